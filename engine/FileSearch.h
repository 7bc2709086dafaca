#pragma once
// The search run: walk the base folders, order the file list, compare in one
// of two loops with candidates from an index, and move the found blocks into
// the result list. FileSearch.cpp describes the stages.
#include "engine/CandidateIndex.h"
#include "engine/FileCompare.h"
#include "engine/FileFilter.h"
#include "engine/NameCompare.h"
#include "engine/RunControl.h"
#include "engine/SearchTypes.h"

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A run as settled by the input check.
struct TSearchRun {
    TSeekOptionsRec options;
    std::string base1;   // canonical, ending in "/"
    std::string base2;   // the same, or empty
    std::string relBase; // base1 with one base folder and no certain file, else empty
    bool includeSubfolders = true;
    bool includeIdentical = true; // identical files stay in a similarity search
};

// Pixel similarity of two files for the similarity search; 0 when it has no value
// (not an image, no fingerprint), so that the byte comparison decides.
class IPixelCompare {
public:
    virtual ~IPixelCompare() = default;
    virtual int Similarity(TFileList& list, std::size_t pivot, std::size_t candidate, const std::string& pivotPath,
                           const std::string& candidatePath, bool fine) = 0;
    // The files whose fingerprints the loop is about to ask for, in that order.
    // Only a hint for preparing them ahead: answers must not depend on it.
    virtual void Upcoming(const std::vector<std::pair<std::size_t, std::string>>& /*files*/) {}
    // Called after the similarity search; releases decoder memory.
    virtual void Finish() {}
};

// The skip counts as one status line, e.g. "Übersprungen: 3 nicht lesbare Dateien".
std::u16string SkippedText(const TSkipCounts& counts);

// Scope test on two full paths; base folders as given to the run.
bool ScopeAccepts(std::string_view path1, std::string_view path2, SearchScope scope, const std::string& base1,
                  const std::string& base2);

class TFileSearch {
public:
    TFileSearch(TSearchRun run, const TFileFilter& filter, TSearchState& state, ISearchHost& host);
    ~TFileSearch();

    // The whole run: walk, order, compare, build the result list. Returns the number of duplicates.
    int Execute();
    // The first half of a run: walks the base folders and orders the list.
    // False when the run was stopped during the walk (result code Cancelled).
    bool Collect();
    // The comparison loops on the collected list, without building the result list.
    int ExactSearch();
    int SimilaritySearch();

    ResultCode Code() const { return code_; }
    // What the last run's walk and comparison left out, and why.
    const TSkipCounts& Skipped() const { return skipped_; }
    bool OutOfMemory() const { return outOfMemory_; }
    TFileList& List() { return list_; }
    TResultList& Results() { return results_; }
    const TSearchRun& Run() const { return run_; }
    std::string FullPath(const TFileItem& item) const { return run_.relBase + item.name; }

    // Replaces the built-in pixel comparison (which keeps the run's fingerprint store).
    void SetPixelCompare(IPixelCompare* pixels) { pixels_ = pixels; }
    // Closes and deletes the fingerprint store of the last run.
    void DropFingerprints();

private:
    enum class Verdict { Skip, Accept, LeaveCandidates };

    // The stages, in the order Execute calls them.
    TFileList Walk();
    bool OrderList(bool readAhead);
    bool StartCompare();
    int Compare(bool similarity, TCandidateIndex::Kind kind);
    void EndCompare();
    void BuildBlocks();

    int Loop(bool similarity, TCandidateIndex::Kind kind);
    void MarkLaterPaths();
    void ReportSkipped();
    bool SweepCandidates(const TCandidateIndex& index, std::size_t pivot, bool similarity, int phrase);
    IPixelCompare* PixelCompare();
    bool NamesPass(std::size_t pivot, std::size_t cand) const;
    void AnnounceFingerprints(std::size_t pivot, const std::string& pivotFull, std::span<const std::size_t> candidates);
    Verdict ExactTests(std::size_t pivot, std::size_t cand, uint8_t& value);
    void StartChecksumsAhead(const std::vector<uint32_t>& files);
    void DropAhead();
    // file i's index in ahead_, when the helper knows it.
    std::optional<std::size_t> AheadIndex(std::size_t i) const;
    int32_t ChecksumOf(std::size_t i);
    // Where file i is opened: in a folder the helper keeps open where it can.
    filecompare::TFilePlace PlaceOf(std::size_t i);
    Verdict SimilarityTests(std::size_t pivot, std::size_t cand, uint8_t& value);
    void UpdateTitle(int position);
    void WriteStatus(int phrase, bool last = false);
    int StatusPhrase(bool similarity) const;

    TSearchRun run_;
    const TFileFilter& filter_;
    ISearchHost& host_;
    TRunControl control_;
    IPixelCompare* pixels_ = nullptr;
    std::unique_ptr<IPixelCompare> ownPixels_;

    TFileList list_;
    TResultList results_;
    ResultCode code_ = ResultCode::Completed;
    bool outOfMemory_ = false;

    filecompare::TCompareBuffers buffers_;
    filecompare::TFileBlockReader pivotReader_, candReader_;
    std::vector<namecompare::TNameParts> names_;
    std::optional<namecompare::TNameMatcher> pivotName_; // the current pivot's, when names are compared
    std::vector<std::size_t> scratch_;                   // candidates gathered for one pivot
    std::span<const std::size_t> candidates_;            // of the current pivot
    // True for a path whose device and inode an earlier path already stands for.
    std::vector<bool> laterPath_;
    std::unique_ptr<TChecksumGroups> checksums_;         // exact search only
    std::unique_ptr<filecompare::TChecksumAhead> ahead_; // exact search of contents alone
    std::vector<uint32_t> aheadIndex_;                   // ahead_'s index of a list position
    // The exact loop's pivot stays open for all its candidates.
    filecompare::TComparedFile pivotFile_;
    std::size_t pivotFileOf_ = SIZE_MAX;
    std::string placeName_;   // a file's name while it is opened
    std::size_t sharing_ = 0; // leading files of the list that share their size with another
    TSkipCounts skipped_;
    std::u16string comparePrefix_;
    int duplicates_ = 0;
    uint64_t duplicateBytes_ = 0;
    int statusIndex_ = -1;
    bool statusPending_ = false; // a count not yet written
    std::chrono::steady_clock::time_point statusWritten_{};
    int progressMax_ = 1;
    int lastPercent_ = -1;
};
