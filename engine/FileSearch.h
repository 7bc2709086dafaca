#pragma once
// The search run: collect the files of the base folders, sort them, pair them
// in one of two comparison loops, and move the found blocks into the result list.
//
// Both loops follow one frame: every file not yet in a block is a pivot in
// list order, and every later file not yet in a block is a candidate; a
// candidate that passes the method tests joins the pivot's block. The cheap
// tests come first (scope, names, size), then the quick checksum, then whole
// reads; checksums and unreadable marks stay on the records so no file is
// read twice for them. Candidates are taken from an index (by size, by name,
// by size window) that yields exactly the files the plain loop would not
// reject at once, in the same order, so the result is the same.
#include "engine/FileCompare.h"
#include "engine/FileFilter.h"
#include "engine/NameCompare.h"
#include "engine/SearchTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A run as settled by the input check.
struct TSearchRun {
    TSeekOptionsRec options;
    std::string base1;  // canonical, ending in "/"
    std::string base2;  // the same, or empty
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

// Scope test on two full paths; base folders as given to the run.
bool ScopeAccepts(std::string_view path1, std::string_view path2, SearchScope scope, const std::string& base1,
                  const std::string& base2);

// The folders whose files start out protected (kept, not to be deleted).
std::vector<std::string> ProtectedFolders();

class TFileSearch {
public:
    TFileSearch(TSearchRun run, const TFileFilter& filter, TSearchState& state, ISearchHost& host);
    ~TFileSearch();

    // Collect, then compare and build the result list. Returns the number of duplicates.
    int Execute();
    // Walks the base folders, places the certain file and writes the file count.
    // False when the run was stopped during the walk (result code 2).
    bool Collect();
    // Clears the results, runs the comparison loop the options call for, builds the result list.
    int RunDriver();
    int ExactSearch();
    int SimilaritySearch();

    ResultCode Code() const { return code_; }
    bool OutOfMemory() const { return outOfMemory_; }
    TFileList& List() { return list_; }
    TResultList& Results() { return results_; }
    int ResultWidth() const { return resultWidth_; }
    const TSearchRun& Run() const { return run_; }
    std::string FullPath(const TFileItem& item) const { return run_.relBase + item.name; }

    // Replaces the built-in pixel comparison (which keeps the run's fingerprint store).
    void SetPixelCompare(IPixelCompare* pixels) { pixels_ = pixels; }
    // Closes and deletes the fingerprint store of the last run.
    void DropFingerprints();
    void SetTextWidth(std::function<int(const std::string&)> width) { textWidth_ = std::move(width); }

private:
    class Candidates;
    enum class Verdict { Skip, Accept, LeaveCandidates };

    int Loop(bool similarity);
    IPixelCompare* PixelCompare();
    bool NamesPass(std::size_t pivot, std::size_t cand) const;
    void AnnounceFingerprints(std::size_t pivot, const std::string& pivotFull, const std::vector<std::size_t>& candidates);
    Verdict ExactTests(std::size_t pivot, std::size_t cand, uint8_t& value);
    Verdict SimilarityTests(std::size_t pivot, std::size_t cand, uint8_t& value);
    bool Stopped() const;
    void WaitWhilePaused();
    void UpdateTitle(int position);
    void WriteStatus(int phrase);
    int StatusPhrase(bool similarity) const;

    TSearchRun run_;
    const TFileFilter& filter_;
    TSearchState& state_;
    ISearchHost& host_;
    IPixelCompare* pixels_ = nullptr;
    std::unique_ptr<IPixelCompare> ownPixels_;
    std::function<int(const std::string&)> textWidth_;

    TFileList list_;
    TResultList results_;
    int resultWidth_ = 0;
    ResultCode code_ = ResultCode::Completed;
    bool outOfMemory_ = false;

    filecompare::TCompareBuffers buffers_;
    filecompare::TFileBlockReader pivotReader_, candReader_;
    std::vector<namecompare::TNameParts> names_;
    std::u16string comparePrefix_;
    int duplicates_ = 0;
    uint64_t duplicateBytes_ = 0;
    int statusIndex_ = -1;
    int progressMax_ = 1;
    int lastPercent_ = -1;
};
