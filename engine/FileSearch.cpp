#include "engine/FileSearch.h"

#include "engine/FileList.h"
#include "engine/ImageCompare.h"
#include "engine/SearchPhrases.h"
#include "platform/FileSystem.h"
#include "platform/PathUtil.h"
#include "platform/SystemFolders.h"
#include "platform/TextUtf.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <unordered_map>

using namespace filecompare;

namespace {

constexpr int PumpEveryCandidates = 16;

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
    if (scope == SearchScope::DifferentFolders) return platform::PathKey(platform::FolderPart(path1)) != platform::PathKey(platform::FolderPart(path2));
    if (scope == SearchScope::DifferentBaseFolders) {
        const std::string k1 = platform::PathKey(base1), k2 = platform::PathKey(base2);
        const std::string& longer = k1.size() >= k2.size() ? k1 : k2;
        const std::string& shorter = k1.size() >= k2.size() ? k2 : k1;
        return BaseNumber(platform::PathKey(path1), longer, shorter) !=
               BaseNumber(platform::PathKey(path2), longer, shorter);
    }
    return true;
}

std::vector<std::string> ProtectedFolders() {
    std::vector<std::string> folders;
    for (const std::string& r : platform::SystemRoots()) folders.push_back(platform::PathKey(r));
    folders.push_back(platform::PathKey(platform::ProgramsFolder()));
    return folders;
}

// The candidates of a pivot that can pass the loop's cheap tests, in list order.
class TFileSearch::Candidates {
public:
    enum class Kind { All, SameSize, SameName, NameLength, SizeWindow };

    Candidates(const TFileList& list, const std::vector<namecompare::TNameParts>& names, Kind kind,
               const TSeekOptionsRec& options)
        : list_(list), names_(names), kind_(kind), options_(options) {
        const std::size_t n = list.size();
        switch (kind) {
        case Kind::All:
            break;
        case Kind::SameSize:
            for (std::size_t i = 0; i < n; ++i) bySize_[list[i].rec.size].push_back(i);
            break;
        case Kind::SameName:
            for (std::size_t i = 0; i < n; ++i) byName_[NameKey(i)].push_back(i);
            break;
        case Kind::NameLength:
            for (std::size_t i = 0; i < n; ++i) byLength_[names[i].stripped.size()].push_back(i);
            break;
        case Kind::SizeWindow:
            sorted_.reserve(n);
            for (std::size_t i = 0; i < n; ++i) sorted_.push_back({list[i].rec.size, i});
            std::sort(sorted_.begin(), sorted_.end());
            break;
        }
    }

    // Fills out with the candidate positions after the pivot, ascending.
    void For(std::size_t pivot, std::vector<std::size_t>& out) const {
        out.clear();
        const std::size_t n = list_.size();
        auto after = [&](const std::vector<std::size_t>& bucket) {
            out.insert(out.end(), std::upper_bound(bucket.begin(), bucket.end(), pivot), bucket.end());
        };
        switch (kind_) {
        case Kind::All:
            for (std::size_t i = pivot + 1; i < n; ++i) out.push_back(i);
            return;
        case Kind::SameSize:
            after(bySize_.at(list_[pivot].rec.size));
            return;
        case Kind::SameName:
            after(byName_.at(NameKey(pivot)));
            return;
        case Kind::NameLength: {
            // Names whose lengths differ by 10 or more are never similar.
            const std::size_t len = names_[pivot].stripped.size();
            for (auto it = byLength_.lower_bound(len >= 9 ? len - 9 : 0);
                 it != byLength_.end() && it->first <= len + 9; ++it)
                after(it->second);
            std::sort(out.begin(), out.end());
            return;
        }
        case Kind::SizeWindow: {
            const uint64_t s = list_[pivot].rec.size;
            const uint64_t min = options_.contentMin;
            if (s < 200 || min == 0) {
                if (min == 0) AllAfter(pivot, out);
                return;
            }
            // SizeSimilarity(s, c) >= min needs min*max <= 100*smaller (within truncation).
            const uint64_t lo = std::max<uint64_t>(200, (min * s + 99) / 100);
            const uint64_t hi = s * 100 / min;
            auto first = std::lower_bound(sorted_.begin(), sorted_.end(), std::pair<uint64_t, std::size_t>{lo, 0});
            for (auto it = first; it != sorted_.end() && it->first <= hi; ++it)
                if (it->second > pivot) out.push_back(it->second);
            std::sort(out.begin(), out.end());
            return;
        }
        }
    }

private:
    void AllAfter(std::size_t pivot, std::vector<std::size_t>& out) const {
        for (std::size_t i = pivot + 1; i < list_.size(); ++i) out.push_back(i);
    }

    // At 100 % names are similar exactly when the (cut) names are equal, and the
    // extensions too unless different extensions are allowed.
    std::u16string NameKey(std::size_t i) const {
        const auto& p = names_[i];
        if (options_.diffExtsAllowed) return p.name;
        return p.name + u'\0' + p.ext;
    }

    const TFileList& list_;
    const std::vector<namecompare::TNameParts>& names_;
    Kind kind_;
    const TSeekOptionsRec& options_;
    std::unordered_map<uint64_t, std::vector<std::size_t>> bySize_;
    std::unordered_map<std::u16string, std::vector<std::size_t>> byName_;
    std::map<std::size_t, std::vector<std::size_t>> byLength_;
    std::vector<std::pair<uint64_t, std::size_t>> sorted_;
};

TFileSearch::TFileSearch(TSearchRun run, const TFileFilter& filter, TSearchState& state, ISearchHost& host)
    : run_(std::move(run)), filter_(filter), state_(state), host_(host) {}

TFileSearch::~TFileSearch() = default;

bool TFileSearch::Stopped() const {
    return state_.Get() == SearchState::CancelRequested || host_.ShuttingDown();
}

void TFileSearch::WaitWhilePaused() {
    while (state_.Get() == SearchState::Paused && !Stopped()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        host_.Pump();
    }
}

void TFileSearch::UpdateTitle(int position) {
    int percent = progressMax_ > 0 ? static_cast<int>(int64_t(position) * 100 / progressMax_) : 0;
    percent = std::min(percent, 100);
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    host_.SetTitle(platform::Utf8ToU16(std::to_string(percent)) + u"%  Quillon");
}

void TFileSearch::WriteStatus(int phrase) {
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

bool TFileSearch::Collect() {
    const bool hasCertain = !run_.options.certainFile.empty();
    run_.relBase = (run_.base2.empty() && !hasCertain) ? run_.base1 : std::string();
    list_.clear();
    list_.reserve(FileListCapacity);
    const std::u16string readPrefix = SearchRunText(srReadFolder) + u" ";
    TWalkContext walk{list_, filter_, run_.relBase, run_.includeSubfolders, ProtectedFolders(), state_, host_,
                      readPrefix, {}};
    host_.AddStatusLine(readPrefix + platform::Utf8ToU16(run_.base1));
    host_.SetTitle(SearchRunText(srReadFolder));
    host_.Pump();
    if (!run_.base1.empty() && !platform::IsPseudoFileSystem(run_.base1)) WalkFolder(walk, run_.base1);
    if (!run_.base2.empty() && !Stopped()) {
        host_.AddStatusLine(readPrefix + platform::Utf8ToU16(run_.base2));
        host_.Pump();
        if (!platform::IsPseudoFileSystem(run_.base2)) WalkFolder(walk, run_.base2);
    }
    if (hasCertain) {
        const std::string key = platform::PathKey(run_.options.certainFile);
        auto it = std::find_if(list_.begin(), list_.end(),
                               [&](const TFileItem& i) { return platform::PathKey(i.name) == key; });
        if (it != list_.end()) {
            std::rotate(list_.begin(), it, it + 1);
        } else if (!AddCertainFile(list_, 0, run_.options.certainFile, run_.options.compareContents)) {
            list_.clear();
        }
    }
    list_.shrink_to_fit();
    host_.AddStatusLine(SearchRunText(srComparingFiles, FormatCount(static_cast<int64_t>(list_.size()))) + u" (" +
                        SizeText(static_cast<int64_t>(TotalSize(list_) / 1024)) + u")");
    if (Stopped()) {
        code_ = ResultCode::Cancelled;
        return false;
    }
    if (!hasCertain) SortFileList(list_);
    return true;
}

int TFileSearch::Execute() {
    code_ = ResultCode::Completed;
    if (!Collect()) return 0;
    return RunDriver();
}

void TFileSearch::DropFingerprints() { ownPixels_.reset(); }

IPixelCompare* TFileSearch::PixelCompare() {
    if (pixels_) return pixels_;
    if (!ownPixels_) ownPixels_ = std::make_unique<imagecompare::TImageCompare>();
    return ownPixels_.get();
}

int TFileSearch::RunDriver() {
    results_.clear();
    DropFingerprints();
    outOfMemory_ = false;
    if (list_.empty()) return 0;
    if (run_.options.contentMin >= 100 && !buffers_.Obtain()) {
        outOfMemory_ = true;
        host_.AddStatusLine(SearchRunText(srOutOfMemory));
        return 0;
    }
    progressMax_ = list_.size() >= 3 ? static_cast<int>(std::min<std::size_t>(list_.size() - 2, INT32_MAX)) : 1;
    host_.SetProgressMax(progressMax_);
    host_.SetProgress(0);
    host_.Pump();
    const int found = run_.options.contentMin >= 100 ? ExactSearch() : SimilaritySearch();
    buffers_.Release();
    host_.ClearLog();
    host_.SetProgress(progressMax_);
    host_.Pump();
    if (code_ != ResultCode::ShuttingDown) {
        resultWidth_ = BuildResultList(list_, results_, textWidth_);
        if (results_.empty()) host_.AddStatusLine(SearchRunText(srNoDuplicates));
    }
    host_.SetProgress(0);
    return found;
}

int TFileSearch::ExactSearch() { return Loop(false); }

int TFileSearch::SimilaritySearch() {
    int found = Loop(true);
    pivotReader_.Close();
    candReader_.Close();
    if (run_.options.comparePixels) PixelCompare()->Finish();
    return found;
}

TFileSearch::Verdict TFileSearch::ExactTests(std::size_t pivot, std::size_t cand, uint8_t& value) {
    const TSeekOptionsRec& o = run_.options;
    TFileInfoRec& p = list_[pivot].rec;
    TFileInfoRec& c = list_[cand].rec;
    if (!o.compareNames && !o.compareContents) return Verdict::Skip;
    if (o.compareNames) {
        if (o.identSizeRequired && p.size != c.size) return Verdict::Skip;
        if (!namecompare::NamesSimilar(names_[pivot], names_[cand], o.nameMin, o.diffExtsAllowed))
            return Verdict::Skip;
        value = 1;
    }
    if (o.compareContents) {
        if (p.size != c.size) return Verdict::Skip;
        host_.LogLine(comparePrefix_ + platform::Utf8ToU16(list_[cand].name));
        host_.Pump();
        if (Stopped()) return Verdict::LeaveCandidates;
        if (p.quickChecksum == 0) p.quickChecksum = QuickChecksum(buffers_, FullPath(list_[pivot]));
        if (p.quickChecksum == Unreadable) return Verdict::LeaveCandidates;
        if (c.quickChecksum == 0) c.quickChecksum = QuickChecksum(buffers_, FullPath(list_[cand]));
        if (c.quickChecksum == Unreadable || c.quickChecksum != p.quickChecksum) return Verdict::Skip;
        if (!IdenticalContents(buffers_, FullPath(list_[pivot]), FullPath(list_[cand]), [this] {
                host_.Pump();
                return Stopped();
            }))
            return Verdict::Skip;
        value = 100;
    }
    return Verdict::Accept;
}

bool TFileSearch::NamesPass(std::size_t pivot, std::size_t cand) const {
    const TSeekOptionsRec& o = run_.options;
    if (!o.compareNames) return true;
    if (o.identSizeRequired && list_[pivot].rec.size != list_[cand].rec.size) return false;
    return namecompare::NamesSimilar(names_[pivot], names_[cand], o.nameMin, o.diffExtsAllowed);
}

// Tells the pixel comparison which fingerprints this pivot's sweep will need
// (the pivot's own first), so that it can prepare them ahead. Files that an
// earlier pivot already fingerprinted are not named again.
void TFileSearch::AnnounceFingerprints(std::size_t pivot, const std::string& pivotFull,
                                       const std::vector<std::size_t>& candidates) {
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
    if (!o.comparePixels && SizeSimilarity(p.size, c.size) < o.contentMin) return Verdict::Skip;
    if (p.Unreadable()) return Verdict::LeaveCandidates;
    if (c.Unreadable()) return Verdict::Skip;
    host_.LogLine(comparePrefix_ + platform::Utf8ToU16(list_[cand].name));
    host_.Pump();
    if (Stopped()) return Verdict::LeaveCandidates;
    const std::string pivotPath = FullPath(list_[pivot]);
    const std::string candPath = FullPath(list_[cand]);
    int v = 0;
    if (o.comparePixels) {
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
    if (v == 100 && p.size == c.size && !run_.includeIdentical) {
        if (!buffers_.Obtain()) return Verdict::Skip;
        if (IdenticalContents(buffers_, pivotPath, candPath, [this] {
                host_.Pump();
                return Stopped();
            }))
            return Verdict::Skip;
    }
    value = static_cast<uint8_t>(std::clamp(v, 0, 100));
    host_.LogLine(platform::Utf8ToU16(std::to_string(value)) + u"% " + FileSearchText(fsMatch) + u": " +
                  platform::Utf8ToU16(pivotPath));
    host_.LogLine(u"            " + platform::Utf8ToU16(candPath));
    return Verdict::Accept;
}

int TFileSearch::Loop(bool similarity) {
    const TSeekOptionsRec& o = run_.options;
    duplicates_ = 0;
    duplicateBytes_ = 0;
    statusIndex_ = -1;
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
    using Kind = Candidates::Kind;
    Kind kind = Kind::All;
    if (!similarity) {
        if (o.compareContents) kind = Kind::SameSize;
        else if (o.compareNames) kind = o.nameMin >= 100 ? Kind::SameName : (o.nameMin > 0 ? Kind::NameLength : Kind::All);
    } else if (!o.comparePixels) {
        kind = Kind::SizeWindow;
    } else if (o.compareNames && o.nameMin > 0) {
        kind = o.nameMin >= 100 ? Kind::SameName : Kind::NameLength;
    }
    const Candidates index(list_, names_, kind, o);
    const bool pureNameSearch = !similarity && o.compareNames && !o.compareContents && !o.identSizeRequired;
    const int phrase = StatusPhrase(similarity);
    const std::size_t lastPivot = o.certainFile.empty() ? n - 2 : 0;

    std::vector<std::size_t> candidates;
    // Identity (device, inode) of the files in the current pivot's block.
    std::vector<std::pair<uint64_t, uint64_t>> members;
    for (std::size_t pivot = 0; pivot <= lastPivot; ++pivot) {
        host_.SetProgress(static_cast<int>(std::min<std::size_t>(pivot, INT32_MAX)));
        UpdateTitle(static_cast<int>(std::min<std::size_t>(pivot, INT32_MAX)));
        host_.Pump();
        if (host_.ShuttingDown()) {
            code_ = ResultCode::ShuttingDown;
            break;
        }
        if (state_.Get() == SearchState::CancelRequested) {
            code_ = ResultCode::Cancelled;
            break;
        }
        TFileInfoRec& p = list_[pivot].rec;
        if (p.InBlock() || p.Unreadable()) continue;
        if (pureNameSearch) host_.LogLine(comparePrefix_ + platform::Utf8ToU16(list_[pivot].name));
        members.clear();
        if (p.inode != 0) members.emplace_back(p.device, p.inode);
        index.For(pivot, candidates);
        const std::string pivotFull = FullPath(list_[pivot]);
        if (similarity && o.comparePixels) AnnounceFingerprints(pivot, pivotFull, candidates);
        int visited = 0;
        bool stop = false;
        for (std::size_t cand : candidates) {
            if (++visited % PumpEveryCandidates == 0) {
                host_.Pump();
                if (Stopped()) break;
            }
            WaitWhilePaused();
            if (Stopped()) break;
            TFileInfoRec& c = list_[cand].rec;
            if (c.InBlock()) continue;
            if (o.scope != SearchScope::AllFiles &&
                !ScopeAccepts(pivotFull, FullPath(list_[cand]), o.scope, run_.base1, run_.base2))
                continue;
            // A file reached by two paths is never its own duplicate.
            if (c.inode != 0 && std::find(members.begin(), members.end(), std::make_pair(c.device, c.inode)) !=
                                    members.end())
                continue;
            uint8_t value = 0;
            Verdict verdict = similarity ? SimilarityTests(pivot, cand, value) : ExactTests(pivot, cand, value);
            if (verdict == Verdict::LeaveCandidates) break;
            if (verdict == Verdict::Skip) continue;
            ++duplicates_;
            c.blockNumber = static_cast<int32_t>(pivot);
            c.similarity = value;
            if (!p.InBlock()) {
                p.blockNumber = static_cast<int32_t>(pivot);
                p.similarity = 100;
            }
            if (c.inode != 0) members.emplace_back(c.device, c.inode);
            duplicateBytes_ += c.size;
            WriteStatus(phrase);
            if (o.maxDuplicates >= 1 && duplicates_ >= o.maxDuplicates) {
                code_ = ResultCode::MaxReached;
                stop = true;
                break;
            }
        }
        if (stop) break;
        // A stop inside the last pivot's candidates must not read as a completed run.
        if (Stopped()) {
            code_ = host_.ShuttingDown() ? ResultCode::ShuttingDown : ResultCode::Cancelled;
            break;
        }
    }
    return duplicates_;
}
