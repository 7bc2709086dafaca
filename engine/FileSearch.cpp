// The search run, stage by stage (Execute):
//  1. Walk: the base folders into the file list. Names, sizes, times, device and
//     inode come from the folder entries; no file is opened yet.
//  2. OrderList: the certain file first, or the whole list by name. List
//     order is pivot order, and so the order of the blocks and their members.
//     The exact search sorts only the files that share their size with another,
//     and from here reads their quick checksums ahead on a second thread.
//  3. TCandidateIndex::Choose: from the options, the index that yields the
//     later files which can still pass a pivot's cheap tests (same size, same
//     name, name length, size window); the loop visits only those, in order.
//  4. Compare: every file not yet in a block is a pivot; its candidates are
//     tested cheapest first: in a block already, scope, same device and inode
//     as a block member, names, size. Then contents: the exact loop reads a
//     quick checksum of both files before comparing them whole; the similarity
//     loop asks the pixel comparison, else the block (or MP3) similarity.
//     Kept on the record so that nothing is read twice: the quick checksum or
//     the unreadable mark, and the fingerprint id; blockNumber and similarity
//     once a file joins a block.
//  5. BuildBlocks: the blocks move from the file list into the result list.
#include "engine/FileSearch.h"

#include "engine/FileWalk.h"
#include "engine/ImageCompare.h"
#include "engine/ResultList.h"
#include "engine/SearchPhrases.h"
#include "platform/FileSystem.h"
#include "platform/PathUtil.h"
#include "platform/TextUtf.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <numeric>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include <fcntl.h>
#include <unistd.h>

using namespace filecompare;

namespace {

constexpr int PumpEveryCandidates = 16;
// Sizes shared by more files than this have their files grouped by checksum.
constexpr std::size_t ChecksumGroupMin = 16;

bool EndsWithMp3(std::string_view path) {
    if (path.size() < 4) return false;
    std::string_view e = path.substr(path.size() - 4);
    return e[0] == '.' && (e[1] | 0x20) == 'm' && (e[2] | 0x20) == 'p' && e[3] == '3';
}

int BaseNumber(std::string_view path, const std::string& longer, const std::string& shorter) {
    if (!longer.empty() && path.substr(0, longer.size()) == longer) return 1;
    if (!shorter.empty() && path.substr(0, shorter.size()) == shorter) return 2;
    return 0;
}

} // namespace

bool ScopeAccepts(std::string_view path1, std::string_view path2, SearchScope scope, const std::string& base1,
                  const std::string& base2) {
    if (scope == SearchScope::DifferentFolders)
        return platform::PathKey(platform::FolderPart(path1)) != platform::PathKey(platform::FolderPart(path2));
    if (scope == SearchScope::DifferentBaseFolders) {
        const std::string k1 = platform::PathKey(base1), k2 = platform::PathKey(base2);
        const std::string& longer = k1.size() >= k2.size() ? k1 : k2;
        const std::string& shorter = k1.size() >= k2.size() ? k2 : k1;
        return BaseNumber(platform::PathKey(path1), longer, shorter) !=
               BaseNumber(platform::PathKey(path2), longer, shorter);
    }
    return true;
}

// Whether each file's size occurs more than once in the list. Sorted sizes
// cost less memory than a hash table of them in lists of millions.
std::vector<bool> SharesItsSize(const TFileList& list) {
    std::vector<uint64_t> sizes;
    sizes.reserve(list.size());
    for (const TFileItem& item : list) sizes.push_back(item.rec.size);
    std::sort(sizes.begin(), sizes.end());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < sizes.size();) {
        std::size_t j = i + 1;
        while (j < sizes.size() && sizes[j] == sizes[i]) ++j;
        if (j - i >= 2) sizes[kept++] = sizes[i];
        i = j;
    }
    sizes.resize(kept);
    std::vector<bool> shares(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        shares[i] = std::binary_search(sizes.begin(), sizes.end(), list[i].rec.size);
    return shares;
}

std::u16string SkippedText(const TSkipCounts& counts) {
    std::u16string parts;
    auto add = [&](uint64_t n, int phrase) {
        if (n == 0) return;
        if (!parts.empty()) parts += u", ";
        parts += SearchRunText(phrase, FormatCount(static_cast<int64_t>(n)));
    };
    add(counts.unreadableBases, srSkippedBases);
    add(counts.unreadableFolders, srSkippedFolders);
    add(counts.unreadableFiles, srSkippedFiles);
    add(counts.tooLongPaths, srSkippedLongPaths);
    add(counts.pseudoFileSystems, srSkippedPseudoFs);
    return SearchRunText(srSkipped, parts);
}

TFileSearch::TFileSearch(TSearchRun run, const TFileFilter& filter, TSearchState& state, ISearchHost& host)
    : run_(std::move(run)), filter_(filter), host_(host), control_(state, host) {}

TFileSearch::~TFileSearch() = default;

void TFileSearch::UpdateTitle(int position) {
    int percent = progressMax_ > 0 ? static_cast<int>(int64_t(position) * 100 / progressMax_) : 0;
    percent = std::min(percent, 100);
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    host_.SetTitle(platform::Utf8ToU16(std::to_string(percent)) + u"%  Quillon");
}

// The count of duplicates found, written at most ten times a second (a line
// per duplicate cost more than finding it); Loop writes the last count.
void TFileSearch::WriteStatus(int phrase, bool last) {
    const auto now = std::chrono::steady_clock::now();
    if (!last && statusIndex_ >= 0 && now - statusWritten_ < std::chrono::milliseconds(100)) {
        statusPending_ = true;
        return;
    }
    if (last && !statusPending_) return;
    statusWritten_ = now;
    statusPending_ = false;
    if (statusIndex_ < 0) statusIndex_ = host_.StatusLineCount();
    std::u16string line = FileSearchText(phrase, FormatCount(duplicates_)) + u" (" +
                          SizeText(static_cast<int64_t>(duplicateBytes_ / 1024)) + u")";
    host_.SetStatusLine(statusIndex_, line);
}

int TFileSearch::StatusPhrase(bool similarity) const {
    const TSeekOptionsRec& o = run_.options;
    if (similarity) return fsSimilarFiles;
    if (o.compareContents) return fsDuplicates;
    if (o.nameMin < 100 || o.diffExtsAllowed) return fsSimilarNames;
    return fsSameNames;
}

int TFileSearch::Execute() {
    code_ = ResultCode::Completed;
    list_ = Walk();
    if (!OrderList(true) || !StartCompare()) {
        DropAhead();
        ReportSkipped();
        return 0;
    }
    const bool similarity = run_.options.contentMin < 100;
    const int found = Compare(similarity, TCandidateIndex::Choose(run_.options, similarity));
    EndCompare();
    // A program that is closing shows no results.
    if (code_ != ResultCode::ShuttingDown) BuildBlocks();
    ReportSkipped();
    host_.SetProgress(0);
    return found;
}

void TFileSearch::ReportSkipped() {
    if (skipped_.Any()) host_.AddStatusLine(SkippedText(skipped_));
}

bool TFileSearch::Collect() {
    list_ = Walk();
    return OrderList(false);
}

int TFileSearch::ExactSearch() { return Compare(false, TCandidateIndex::Choose(run_.options, false)); }

int TFileSearch::SimilaritySearch() { return Compare(true, TCandidateIndex::Choose(run_.options, true)); }

// Stored names are relative to the base folder when there is only one and no
// certain file (which is stored with its full path).
TFileList TFileSearch::Walk() {
    run_.relBase = (run_.base2.empty() && run_.options.certainFile.empty()) ? run_.base1 : std::string();
    TFileList list;
    const std::u16string readPrefix = SearchRunText(srReadFolder) + u" ";
    TWalkContext walk{.list = list,
                      .filter = filter_,
                      .relBase = run_.relBase,
                      .includeSubfolders = run_.includeSubfolders,
                      .protectedFolders = ProtectedFolders(),
                      .control = control_,
                      .readPrefix = readPrefix,
                      .ancestors = {}};
    host_.AddStatusLine(readPrefix + platform::Utf8ToU16(run_.base1));
    host_.SetTitle(SearchRunText(srReadFolder));
    host_.Pump();
    if (!run_.base1.empty()) WalkFolder(walk, run_.base1);
    if (!run_.base2.empty() && !control_.Stopped()) {
        host_.AddStatusLine(readPrefix + platform::Utf8ToU16(run_.base2));
        host_.Pump();
        WalkFolder(walk, run_.base2);
    }
    skipped_ = walk.skipped;
    return list;
}

// Puts the certain file first, or sorts the list by name, and writes the file
// count. False when the run was stopped during the walk; a stopped run is not sorted.
bool TFileSearch::OrderList(bool readAhead) {
    DropAhead();
    sharing_ = 0;
    const std::string& certain = run_.options.certainFile;
    if (!certain.empty() && !PlaceCertainFile(list_, certain, run_.options.compareContents)) list_.clear();
    list_.shrink_to_fit();
    std::u16string counted = SearchRunText(srComparingFiles, FormatCount(static_cast<int64_t>(list_.size())));
    // The size text rounds up to 1 KB, which would give an empty list a size.
    if (!list_.empty()) counted += u" (" + SizeText(static_cast<int64_t>(TotalSize(list_) / 1024)) + u")";
    host_.AddStatusLine(counted);
    if (control_.Stopped()) {
        code_ = ResultCode::Cancelled;
        return false;
    }
    if (!certain.empty()) return true;
    if (run_.options.compareContents && run_.options.contentMin >= 100) {
        // Identical files have equal sizes: a file alone in its size joins no
        // block, so where it stands in pivot order changes nothing. Only the
        // others are sorted; the lone ones follow them as the walk found them.
        const std::vector<bool> shares = SharesItsSize(list_);
        std::vector<uint32_t> sharing; // 32-bit positions, as the sort keeps them
        sharing.reserve(static_cast<std::size_t>(std::count(shares.begin(), shares.end(), true)));
        for (std::size_t i = 0; i < list_.size(); ++i)
            if (shares[i]) sharing.push_back(static_cast<uint32_t>(i));
        sharing_ = sharing.size();
        const TSeekOptionsRec& o = run_.options;
        if (readAhead && !o.compareNames && o.scope == SearchScope::AllFiles) StartChecksumsAhead(sharing);
        std::vector<uint32_t> from;
        SortFileList(list_, ahead_ ? &from : nullptr, &shares);
        // The helper knows the files by their place among the sharing ones,
        // which are in walk order there; the list's first sharing_ are those.
        if (ahead_) from.resize(sharing_);
        for (uint32_t& k : from)
            k = static_cast<uint32_t>(std::lower_bound(sharing.begin(), sharing.end(), k) - sharing.begin());
        aheadIndex_ = std::move(from);
        return true;
    }
    SortFileList(list_);
    return true;
}

void TFileSearch::DropFingerprints() { ownPixels_.reset(); }

IPixelCompare* TFileSearch::PixelCompare() {
    if (pixels_) return pixels_;
    if (!ownPixels_) ownPixels_ = std::make_unique<imagecompare::TImageCompare>();
    return ownPixels_.get();
}

// Clears the last run's results and fingerprints and gets the read buffers of
// the exact loop. False when there is nothing to compare or no memory for them.
bool TFileSearch::StartCompare() {
    results_.clear();
    DropFingerprints();
    outOfMemory_ = false;
    if (list_.empty()) return false;
    if (run_.options.contentMin >= 100 && !buffers_.Obtain()) {
        outOfMemory_ = true;
        host_.AddStatusLine(SearchRunText(srOutOfMemory));
        return false;
    }
    progressMax_ = list_.size() >= 3 ? static_cast<int>(std::min<std::size_t>(list_.size() - 2, INT32_MAX)) : 1;
    host_.SetProgressMax(progressMax_);
    host_.SetProgress(0);
    host_.Pump();
    return true;
}

int TFileSearch::Compare(bool similarity, TCandidateIndex::Kind kind) {
    const int found = Loop(similarity, kind);
    DropAhead();
    skipped_.unreadableFiles = static_cast<uint64_t>(
        std::count_if(list_.begin(), list_.end(), [](const TFileItem& i) { return i.rec.Unreadable(); }));
    if (similarity) {
        pivotReader_.Close();
        candReader_.Close();
        if (run_.options.comparePixels) PixelCompare()->Finish();
    }
    return found;
}

void TFileSearch::EndCompare() {
    buffers_.Release();
    host_.ClearLog();
    host_.SetProgress(progressMax_);
    host_.Pump();
}

void TFileSearch::BuildBlocks() {
    BuildResultList(list_, results_);
    if (results_.empty()) host_.AddStatusLine(SearchRunText(srNoDuplicates));
}

TFileSearch::Verdict TFileSearch::ExactTests(std::size_t pivot, std::size_t cand, uint8_t& value) {
    const TSeekOptionsRec& o = run_.options;
    TFileInfoRec& p = list_[pivot].rec;
    TFileInfoRec& c = list_[cand].rec;
    if (!o.compareNames && !o.compareContents) return Verdict::Skip;
    if (o.compareNames) {
        if (o.identSizeRequired && p.size != c.size) return Verdict::Skip;
        if (!pivotName_->Similar(names_[cand])) return Verdict::Skip;
        value = 1;
    }
    if (o.compareContents) {
        if (p.size != c.size) return Verdict::Skip;
        if (p.quickChecksum == 0) p.quickChecksum = ChecksumOf(pivot);
        if (p.quickChecksum == Unreadable) return Verdict::LeaveCandidates;
        if (c.quickChecksum == 0) c.quickChecksum = ChecksumOf(cand);
        if (c.quickChecksum == Unreadable || c.quickChecksum != p.quickChecksum) return Verdict::Skip;
        // Only pairs that are really read are shown: a line per candidate would
        // cost more than the checksum test itself.
        host_.LogLine(comparePrefix_ + platform::Utf8ToU16(list_[cand].name));
        if (pivotFileOf_ != pivot || !pivotFile_.IsOpen()) {
            pivotFile_.Open(PlaceOf(pivot));
            pivotFileOf_ = pivot;
        }
        filecompare::TComparedFile candFile;
        if (pivotFile_.IsOpen()) candFile.Open(PlaceOf(cand));
        if (!IdenticalContents(buffers_, pivotFile_, candFile, [this] {
                host_.Pump();
                return control_.Stopped();
            })) {
            // A file that went away after its checksum was read (ahead of the
            // loop or not) is unreadable, however the timing fell.
            if (::access(FullPath(list_[pivot]).c_str(), R_OK) != 0) {
                p.quickChecksum = Unreadable;
                return Verdict::LeaveCandidates;
            }
            if (::access(FullPath(list_[cand]).c_str(), R_OK) != 0) c.quickChecksum = Unreadable;
            return Verdict::Skip;
        }
        value = 100;
    }
    return Verdict::Accept;
}

void TFileSearch::DropAhead() {
    pivotFile_.Close();
    pivotFileOf_ = SIZE_MAX;
    ahead_.reset();
    aheadIndex_.clear();
}

// The helper lives from the list's ordering (or the loop's start) to the loop's
// end, while only the sort moves files and the loop changes nothing but records:
// its index, made with the sort, stays true.
std::optional<std::size_t> TFileSearch::AheadIndex(std::size_t i) const {
    if (!ahead_ || i >= aheadIndex_.size()) return std::nullopt;
    return aheadIndex_[i];
}

int32_t TFileSearch::ChecksumOf(std::size_t i) {
    if (const std::optional<std::size_t> k = AheadIndex(i))
        if (const std::optional<int32_t> made = ahead_->Take(*k)) return *made;
    return QuickChecksum(buffers_, PlaceOf(i));
}

filecompare::TFilePlace TFileSearch::PlaceOf(std::size_t i) {
    if (const std::optional<std::size_t> k = AheadIndex(i)) return ahead_->Place(*k, placeName_);
    placeName_ = FullPath(list_[i]);
    return {AT_FDCWD, placeName_.c_str()};
}

// When contents alone decide, every file that shares its size with another
// has its quick checksum read once a pivot reaches its size (hard links aside,
// which are read at most once more). Those checksums are read ahead on a second
// thread from the moment the walk is done, through the sort and the loop, a
// size at a time; the loop takes each when it would have read it. Files that
// may be identical get the checksum the loop would have read, so the result
// cannot change. The list's first `sharing` files are those files. A
// run whose list is collected first and searched later starts them with the loop.
void TFileSearch::StartChecksumsAhead(const std::vector<uint32_t>& files) {
    // Groups of one size, in the order of their first file, each in list order:
    // a counting sort by group number keeps list order within each. One pass in
    // list order; a sort by size would reach into the list at random, which at
    // millions of files costs a cache miss per comparison.
    TSizeGroups groups = GroupBySize(files.size(), [&](std::size_t k) { return list_[files[k]].rec.size; });
    std::vector<uint32_t> fill(groups.count.size()), groupEnds(std::move(groups.count));
    uint32_t total = 0;
    for (std::size_t g = 0; g < groupEnds.size(); ++g) {
        fill[g] = total;
        total += groupEnds[g];
        groupEnds[g] = total;
    }
    std::vector<uint32_t> order(files.size());
    for (std::size_t k = 0; k < files.size(); ++k) order[fill[groups.groupOf[k]]++] = static_cast<uint32_t>(k);
    std::vector<uint32_t>().swap(groups.groupOf);
    // Stored names are relative to relBase when it is set, else whole paths.
    std::vector<std::string_view> names;
    names.reserve(files.size());
    for (const uint32_t i : files) names.emplace_back(list_[i].name);
    ahead_ = std::make_unique<TChecksumAhead>(run_.relBase, names, std::move(order), std::move(groupEnds));
}

bool TFileSearch::NamesPass(std::size_t pivot, std::size_t cand) const {
    const TSeekOptionsRec& o = run_.options;
    if (!o.compareNames) return true;
    if (o.identSizeRequired && list_[pivot].rec.size != list_[cand].rec.size) return false;
    return pivotName_->Similar(names_[cand]); // made for this pivot
}

// Tells the pixel comparison which fingerprints this pivot's sweep will need
// (the pivot's own first), so that it can prepare them ahead. Files that an
// earlier pivot already fingerprinted are not named again.
void TFileSearch::AnnounceFingerprints(std::size_t pivot, const std::string& pivotFull,
                                       std::span<const std::size_t> candidates) {
    const TSeekOptionsRec& o = run_.options;
    std::vector<std::pair<std::size_t, std::string>> files;
    if (list_[pivot].rec.fingerprintId == 0) files.emplace_back(pivot, pivotFull);
    for (std::size_t cand : candidates) {
        const TFileInfoRec& c = list_[cand].rec;
        if (c.fingerprintId != 0 || c.InBlock() || c.Unreadable()) continue;
        std::string path = FullPath(list_[cand]);
        if (o.scope != SearchScope::AllFiles && !ScopeAccepts(pivotFull, path, o.scope, run_.base1, run_.base2))
            continue;
        if (!NamesPass(pivot, cand)) continue;
        files.emplace_back(cand, std::move(path));
    }
    // Nothing to prepare unless some candidate still lacks a fingerprint.
    if (files.size() > (list_[pivot].rec.fingerprintId == 0 ? 1u : 0u)) PixelCompare()->Upcoming(files);
}

TFileSearch::Verdict TFileSearch::SimilarityTests(std::size_t pivot, std::size_t cand, uint8_t& value) {
    const TSeekOptionsRec& o = run_.options;
    TFileInfoRec& p = list_[pivot].rec;
    TFileInfoRec& c = list_[cand].rec;
    if (!NamesPass(pivot, cand)) return Verdict::Skip;
    const bool sameSize = p.size == c.size;
    if (!sameSize && !o.comparePixels && SizeSimilarity(p.size, c.size) < o.contentMin) return Verdict::Skip;
    if (p.Unreadable()) return Verdict::LeaveCandidates;
    if (c.Unreadable()) return Verdict::Skip;
    host_.LogLine(comparePrefix_ + platform::Utf8ToU16(list_[cand].name));
    host_.Pump();
    if (control_.Stopped()) return Verdict::LeaveCandidates;
    const std::string pivotPath = FullPath(list_[pivot]);
    const std::string candPath = FullPath(list_[cand]);
    int v = 0;
    // Identical files are 100 % alike whatever the slices or pictures would say.
    if (sameSize) {
        if (p.quickChecksum == 0) p.quickChecksum = QuickChecksum(buffers_, pivotPath);
        if (p.quickChecksum == Unreadable) return Verdict::LeaveCandidates;
        if (c.quickChecksum == 0) c.quickChecksum = QuickChecksum(buffers_, candPath);
        if (c.quickChecksum == Unreadable) return Verdict::Skip;
        if (c.quickChecksum == p.quickChecksum && IdenticalContents(buffers_, pivotPath, candPath, [this] {
                host_.Pump();
                return control_.Stopped();
            })) {
            if (!run_.includeIdentical) return Verdict::Skip;
            v = 100;
        }
        if (control_.Stopped()) return Verdict::LeaveCandidates;
    }
    if (v == 0 && o.comparePixels) {
        v = PixelCompare()->Similarity(list_, pivot, cand, pivotPath, candPath, o.contentMin > 89);
        if (v != 0 && v < o.contentMin) return Verdict::Skip;
    }
    if (v == 0) {
        if (!pivotReader_.Open(pivotPath)) {
            p.quickChecksum = Unreadable;
            return Verdict::Skip;
        }
        if (!candReader_.Open(candPath)) {
            c.quickChecksum = Unreadable;
            return Verdict::Skip;
        }
        ErrorSide side = ErrorSide::None;
        if (EndsWithMp3(pivotPath) && EndsWithMp3(candPath)) {
            v = pivotReader_.Mp3Similarity(candReader_, o.contentMin, side);
            if (v == 0 && side == ErrorSide::None) v = pivotReader_.BlockSimilarity(candReader_, side);
        } else {
            v = pivotReader_.BlockSimilarity(candReader_, side);
        }
        if (side == ErrorSide::This) p.quickChecksum = Unreadable;
        if (side == ErrorSide::Other) c.quickChecksum = Unreadable;
        if (v < o.contentMin) return Verdict::Skip;
    }
    value = static_cast<uint8_t>(std::clamp(v, 0, 100));
    host_.LogLine(platform::Utf8ToU16(std::to_string(value)) + u"% " + FileSearchText(fsMatch) + u": " +
                  platform::Utf8ToU16(pivotPath));
    host_.LogLine(u"            " + platform::Utf8ToU16(candPath));
    return Verdict::Accept;
}

int TFileSearch::Loop(bool similarity, TCandidateIndex::Kind kind) {
    const TSeekOptionsRec& o = run_.options;
    duplicates_ = 0;
    duplicateBytes_ = 0;
    statusIndex_ = -1;
    statusPending_ = false;
    lastPercent_ = -1;
    code_ = ResultCode::Completed;
    const std::size_t n = list_.size();
    if (n < 2) return 0;
    comparePrefix_ = SearchRunText(srCompare) + u": ";

    names_.clear();
    if (o.compareNames) {
        names_.reserve(n);
        for (const TFileItem& item : list_) names_.push_back(namecompare::PrepareName(item.name, o.nameLength));
    }
    const TCandidateIndex index(list_, names_, kind, o);
    MarkLaterPaths();
    const bool byChecksum = !similarity && o.compareContents && kind == TCandidateIndex::Kind::SameSize;
    checksums_.reset(byChecksum ? new TChecksumGroups(list_, ChecksumGroupMin) : nullptr);
    // The checksums read ahead are those of the exact loop on contents alone.
    if (!byChecksum || o.compareNames || o.scope != SearchScope::AllFiles || !o.certainFile.empty()) DropAhead();
    else if (!ahead_ && sharing_ >= 2 && sharing_ <= n && sharing_ < UINT32_MAX) {
        std::vector<uint32_t> leading(sharing_);
        std::iota(leading.begin(), leading.end(), uint32_t{0});
        StartChecksumsAhead(leading);
        aheadIndex_.resize(sharing_);
        std::iota(aheadIndex_.begin(), aheadIndex_.end(), uint32_t{0});
    }
    const bool pureNameSearch = !similarity && o.compareNames && !o.compareContents && !o.identSizeRequired;
    const int phrase = StatusPhrase(similarity);
    const std::size_t lastPivot = o.certainFile.empty() ? n - 2 : 0;

    for (std::size_t pivot = 0; pivot <= lastPivot; ++pivot) {
        const int position = static_cast<int>(std::min<std::size_t>(pivot, INT32_MAX));
        host_.SetProgress(position);
        UpdateTitle(position);
        host_.Pump();
        if (control_.Stopped()) {
            code_ = control_.StopCode();
            break;
        }
        const TFileInfoRec& p = list_[pivot].rec;
        if (p.InBlock() || p.Unreadable() || laterPath_[pivot]) continue;
        if (pureNameSearch) host_.LogLine(comparePrefix_ + platform::Utf8ToU16(list_[pivot].name));
        if (SweepCandidates(index, pivot, similarity, phrase)) {
            code_ = ResultCode::MaxReached;
            break;
        }
        // A stop inside the last pivot's candidates must not read as a completed run.
        if (control_.Stopped()) {
            code_ = control_.StopCode();
            break;
        }
    }
    WriteStatus(phrase, true);
    // What only the loop needed goes before the results are built.
    checksums_.reset();
    candidates_ = {};
    decltype(laterPath_)().swap(laterPath_);
    decltype(names_)().swap(names_);
    decltype(scratch_)().swap(scratch_);
    return duplicates_;
}

// A device and inode takes part in at most one block: the first path to it in
// list order stands for it, later paths (hard links, bind mounts, overlapping
// base folders) stay out, so no file is ever shown as its own duplicate.
void TFileSearch::MarkLaterPaths() {
    laterPath_.assign(list_.size(), false);
    // Sorted (identity hash, position) pairs: a third of a hash set's memory in
    // lists of millions. Equal hashes are few; their identities are compared.
    std::vector<std::pair<uint64_t, uint32_t>> byIdentity;
    byIdentity.reserve(list_.size());
    for (std::size_t i = 0; i < list_.size(); ++i) {
        const TFileInfoRec& r = list_[i].rec;
        if (r.inode != 0) byIdentity.emplace_back(r.device * 0x9E3779B97F4A7C15ULL ^ r.inode, static_cast<uint32_t>(i));
    }
    std::sort(byIdentity.begin(), byIdentity.end());
    for (std::size_t a = 0; a < byIdentity.size();) {
        std::size_t b = a + 1;
        while (b < byIdentity.size() && byIdentity[b].first == byIdentity[a].first) ++b;
        if (b - a > 1) {
            // By identity, then position: every file after the first of its identity is a later path.
            const auto identity = [&](const std::pair<uint64_t, uint32_t>& e) {
                const TFileInfoRec& r = list_[e.second].rec;
                return std::make_tuple(r.device, r.inode, e.second);
            };
            const auto first = byIdentity.begin() + static_cast<std::ptrdiff_t>(a);
            const auto last = byIdentity.begin() + static_cast<std::ptrdiff_t>(b);
            std::sort(first, last, [&](const auto& x, const auto& y) { return identity(x) < identity(y); });
            for (auto it = first + 1; it != last; ++it) {
                const TFileInfoRec& r = list_[it->second].rec;
                const TFileInfoRec& before = list_[(it - 1)->second].rec;
                if (r.device == before.device && r.inode == before.inode) laterPath_[it->second] = true;
            }
        }
        a = b;
    }
}

// Tests the pivot against its candidates and puts those that pass into its
// block. True when the duplicate limit is reached.
//
// In the exact search, once the pivot's quick checksum is known only the
// candidates that can still match are visited: those with the same checksum
// and those whose checksum nobody has needed yet. The others would fail the
// checksum test without reading anything, so leaving them out changes nothing
// but the time.
bool TFileSearch::SweepCandidates(const TCandidateIndex& index, std::size_t pivot, bool similarity, int phrase) {
    const TSeekOptionsRec& o = run_.options;
    TFileInfoRec& p = list_[pivot].rec;
    const bool pixels = similarity && o.comparePixels;
    // Made only where needed: at millions of pivots a path each is a cost of its own.
    const std::string pivotFull = o.scope != SearchScope::AllFiles || pixels ? FullPath(list_[pivot]) : std::string();
    if (o.compareNames) pivotName_.emplace(names_[pivot], o.nameMin, o.diffExtsAllowed);
    // Gathered when first needed: a pivot whose checksum is known sweeps its
    // checksum group instead.
    bool gathered = false;
    const auto candidates = [&] {
        if (!gathered) candidates_ = index.For(pivot, scratch_);
        gathered = true;
        return candidates_;
    };
    if (pixels) AnnounceFingerprints(pivot, pivotFull, candidates());
    int visited = 0;
    std::size_t next = 0; // into candidates_
    std::size_t cursor = pivot;
    for (;;) {
        std::size_t cand = 0;
        if (checksums_ && p.quickChecksum != 0 && checksums_->Tracks(pivot)) {
            if (!checksums_->Next(p.size, p.quickChecksum, cursor, cand)) break;
        } else {
            candidates();
            while (next < candidates_.size() && candidates_[next] <= cursor) ++next;
            if (next == candidates_.size()) break;
            cand = candidates_[next++];
        }
        cursor = cand;
        if (++visited % PumpEveryCandidates == 0) {
            host_.Pump();
            if (control_.Stopped()) break;
        }
        control_.WaitWhilePaused();
        if (control_.Stopped()) break;
        TFileInfoRec& c = list_[cand].rec;
        if (c.InBlock() || laterPath_[cand]) continue;
        if (o.scope != SearchScope::AllFiles &&
            !ScopeAccepts(pivotFull, FullPath(list_[cand]), o.scope, run_.base1, run_.base2))
            continue;
        uint8_t value = 0;
        const bool pivotKnown = p.quickChecksum != 0, candKnown = c.quickChecksum != 0;
        const Verdict verdict = similarity ? SimilarityTests(pivot, cand, value) : ExactTests(pivot, cand, value);
        if (checksums_) {
            if (!pivotKnown && p.quickChecksum != 0) checksums_->Known(pivot);
            if (!candKnown && c.quickChecksum != 0) checksums_->Known(cand);
        }
        if (verdict == Verdict::LeaveCandidates) break;
        if (verdict == Verdict::Skip) continue;
        ++duplicates_;
        c.blockNumber = static_cast<int32_t>(pivot);
        c.similarity = value;
        if (!p.InBlock()) {
            p.blockNumber = static_cast<int32_t>(pivot);
            p.similarity = 100;
        }
        duplicateBytes_ += c.size;
        WriteStatus(phrase);
        if (o.maxDuplicates >= 1 && duplicates_ >= o.maxDuplicates) return true;
    }
    return false;
}
