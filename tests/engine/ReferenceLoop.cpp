/*
 * ReferenceSearch compares each pivot with every later candidate and marks matches by setting the
 * candidate's blockNumber to the pivot's index and storing its similarity. A minimum of 100 runs
 * the exact mode, which compares names and/or byte contents. Below 100, the similarity mode tries
 * identical bytes first, then pixel fingerprints, then byte or MP3 similarity. Quick checksums and
 * fingerprint ids are cached in the records: 0 means not yet computed and -1 means unreadable or
 * no fingerprint. The count of duplicates is returned, along with MaxReached when the configured
 * limit is hit.
 */
#include "ReferenceLoop.h"

#include "engine/FileCompare.h"
#include "engine/ImageCompare.h"
#include "engine/NameCompare.h"

#include <algorithm>
#include <cstdint>

using namespace filecompare;

namespace {

// Compares the last four characters case-insensitively; a path shorter than four characters gives
// an empty extension and never matches.
bool IsMp3(const std::string& p) {
    std::string e = p.size() >= 4 ? p.substr(p.size() - 4) : "";
    std::transform(e.begin(), e.end(), e.begin(), ::toupper);
    return e == ".MP3";
}

} // namespace

TReferenceOutcome ReferenceSearch(TFileList& list, const TSearchRun& run) {
    const TSeekOptionsRec& o = run.options;
    const bool similarity = o.contentMin < 100;
    TReferenceOutcome out;
    TCompareBuffers buffers;
    TFileBlockReader pivotReader, candReader;
    // Fingerprints computed when first needed, one after the other, into a store of our own.
    imagecompare::TFingerprintStore store;
    imagecompare::TFingerprint pivotPrint;
    // SIZE_MAX means no pivot fingerprint has been loaded yet.
    std::size_t printOf = SIZE_MAX;
    const std::size_t n = list.size();
    if (n < 2) return out;
    auto full = [&](std::size_t i) { return run.relBase + list[i].name; };
    // A device and inode takes part in at most one block: only its first path does.
    auto laterPath = [&](std::size_t i) {
        for (std::size_t k = 0; k < i; ++k)
            if (list[i].rec.inode && list[k].rec.device == list[i].rec.device && list[k].rec.inode == list[i].rec.inode)
                return true;
        return false;
    };
    // With certainFile set, only list[0] serves as pivot; otherwise pivots stop at n - 2, since
    // the last file has no later candidate. n is at least 2 here, so the subtraction cannot wrap.
    const std::size_t last = o.certainFile.empty() ? n - 2 : 0;
    for (std::size_t pivot = 0; pivot <= last; ++pivot) {
        TFileInfoRec& p = list[pivot].rec;
        if (p.blockNumber >= 0 || p.quickChecksum == -1 || laterPath(pivot)) continue;
        for (std::size_t cand = pivot + 1; cand < n; ++cand) {
            TFileInfoRec& c = list[cand].rec;
            if (c.blockNumber >= 0 || laterPath(cand)) continue;
            if (o.scope != SearchScope::AllFiles &&
                !ScopeAccepts(full(pivot), full(cand), o.scope, run.base1, run.base2))
                continue;
            int value = 0;
            if (!similarity) {
                // In exact mode with neither names nor contents chosen, no pair can match.
                if (!o.compareNames && !o.compareContents) continue;
                if (o.compareNames) {
                    if (o.identSizeRequired && p.size != c.size) continue;
                    if (!namecompare::NamesSimilar(list[pivot].name, list[cand].name, o.nameMin, o.nameLength,
                                                   o.diffExtsAllowed))
                        continue;
                    // A name-only match scores 1; a contents check that follows overwrites it with
                    // 100.
                    value = 1;
                }
                if (o.compareContents) {
                    if (p.size != c.size) continue;
                    if (p.quickChecksum == 0) p.quickChecksum = QuickChecksum(buffers, full(pivot));
                    // An unreadable pivot ends its whole candidate loop, while an unreadable
                    // candidate only skips that candidate.
                    if (p.quickChecksum == -1) break;
                    if (c.quickChecksum == 0) c.quickChecksum = QuickChecksum(buffers, full(cand));
                    if (c.quickChecksum == -1 || c.quickChecksum != p.quickChecksum) continue;
                    if (!IdenticalContents(buffers, full(pivot), full(cand))) continue;
                    value = 100;
                }
            } else {
                if (o.compareNames) {
                    if (o.identSizeRequired && p.size != c.size) continue;
                    if (!namecompare::NamesSimilar(list[pivot].name, list[cand].name, o.nameMin, o.nameLength,
                                                   o.diffExtsAllowed))
                        continue;
                }
                // The size prefilter is skipped when pixels are compared, because resized copies
                // of a picture differ in size.
                if (p.size != c.size && !o.comparePixels && SizeSimilarity(p.size, c.size) < o.contentMin) continue;
                if (p.quickChecksum == -1) break;
                if (c.quickChecksum == -1) continue;
                // Identical files score 100, and are left out when identical files are not wanted.
                if (p.size == c.size) {
                    if (p.quickChecksum == 0) p.quickChecksum = QuickChecksum(buffers, full(pivot));
                    if (p.quickChecksum == -1) break;
                    if (c.quickChecksum == 0) c.quickChecksum = QuickChecksum(buffers, full(cand));
                    if (c.quickChecksum == -1) continue;
                    if (c.quickChecksum == p.quickChecksum && IdenticalContents(buffers, full(pivot), full(cand))) {
                        // Identical files that are not wanted are skipped outright rather than
                        // passed on to the pixel or byte comparison.
                        if (!run.includeIdentical) continue;
                        value = 100;
                    }
                }
                if (value == 0 && o.comparePixels) {
                    if (p.fingerprintId == 0) p.fingerprintId = imagecompare::FingerprintOfFile(store, full(pivot));
                    // The pivot's fingerprint is read from the store once per pivot and reused for
                    // all its candidates.
                    if (printOf != pivot) {
                        pivotPrint.clear();
                        if (p.fingerprintId > 0) store.Read(p.fingerprintId, pivotPrint);
                        printOf = pivot;
                    }
                    if (c.fingerprintId == 0) c.fingerprintId = imagecompare::FingerprintOfFile(store, full(cand));
                    // A minimum of 90 passes true (fine), while 85 or 80 passes false.
                    value = imagecompare::PixelSimilarity(store, pivotPrint, c.fingerprintId, o.contentMin > 89);
                    // Zero means the pixels gave no verdict, and the pair falls through to the
                    // byte comparison; a nonzero value below the minimum rejects the pair.
                    if (value != 0 && value < o.contentMin) continue;
                }
                if (value == 0) {
                    // A file that cannot be opened is marked -1; for the pivot, the next candidate
                    // then reaches the check above and breaks.
                    if (!pivotReader.Open(full(pivot))) {
                        p.quickChecksum = -1;
                        continue;
                    }
                    if (!candReader.Open(full(cand))) {
                        c.quickChecksum = -1;
                        continue;
                    }
                    ErrorSide side = ErrorSide::None;
                    if (IsMp3(full(pivot)) && IsMp3(full(cand))) {
                        value = pivotReader.Mp3Similarity(candReader, o.contentMin, side);
                        // When the MP3 comparison yields 0 without an error, the plain block
                        // comparison decides.
                        if (value == 0 && side == ErrorSide::None)
                            value = pivotReader.BlockSimilarity(candReader, side);
                    } else {
                        value = pivotReader.BlockSimilarity(candReader, side);
                    }
                    // The error side tells which of the two files failed, so only that one is
                    // marked unreadable.
                    if (side == ErrorSide::This) p.quickChecksum = -1;
                    if (side == ErrorSide::Other) c.quickChecksum = -1;
                    if (value < o.contentMin) continue;
                }
            }
            ++out.duplicates;
            c.blockNumber = static_cast<int32_t>(pivot);
            c.similarity = static_cast<uint8_t>(value);
            // The pivot joins its own block with 100 at its first match; a later match leaves it
            // unchanged.
            if (p.blockNumber < 0) {
                p.blockNumber = static_cast<int32_t>(pivot);
                p.similarity = 100;
            }
            // A maxDuplicates of 0 or less means no limit.
            if (o.maxDuplicates >= 1 && out.duplicates >= o.maxDuplicates) {
                out.code = ResultCode::MaxReached;
                return out;
            }
        }
    }
    return out;
}
