#pragma once
// The records every part of the search shares: the options of a run, the file
// record, the file and result lists, the search state and the result codes,
// and the host interface through which the engine talks to its front end.
#include "engine/ItemName.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Which pairs count: all, only files from different folders, or only files
// from different base folders.
enum class SearchScope : uint8_t { AllFiles = 0, DifferentFolders = 1, DifferentBaseFolders = 2 };

// Options of one search run; copied when a run starts and read-only afterwards.
struct TSeekOptionsRec {
    bool compareContents = true;
    bool comparePixels = false;
    uint8_t contentMin = 100;
    bool compareNames = false;
    uint8_t nameMin = 80;
    bool diffExtsAllowed = false;
    bool identSizeRequired = false;
    uint8_t nameLength = 0; // compared name length, 0 = whole name
    SearchScope scope = SearchScope::AllFiles;
    std::string certainFile;
    int32_t maxDuplicates = 1000; // below 1 = no limit
};

// What a run left out and why, for the report at its end.
struct TSkipCounts {
    uint64_t unreadableFiles = 0;   // could not be read for the comparison
    uint64_t unreadableFolders = 0; // could not be listed, or replaced while the walk was under way
    uint64_t unreadableBases = 0;   // base folders that could not be listed
    uint64_t tooLongPaths = 0;      // files and folders whose path exceeds the length limit
    uint64_t pseudoFileSystems = 0; // proc, sysfs and the like, not entered

    bool Any() const {
        return unreadableFiles + unreadableFolders + unreadableBases + tooLongPaths + pseudoFileSystems > 0;
    }
};

enum class Mark : uint8_t { Virtual = 0, Deleted = 1, Keep = 2, KeepProtected = 3, Delete = 4 };

// One file. Sizes are 64-bit: files of 4 GiB and more are real duplicates too.
struct TFileInfoRec {
    // Wide fields first, then narrow ones: no padding, as lists hold millions.
    uint64_t size = 0;
    uint64_t lastWrite = 0; // FILETIME ticks
    uint64_t device = 0;    // identity of the file: a file is never paired with itself
    uint64_t inode = 0;
    uint32_t attributes = 0;
    int32_t quickChecksum = 0; // 0 not computed, -1 unreadable
    int32_t fingerprintId = 0; // 0 not computed, -1 none
    int32_t blockNumber = -1;  // -1 in no block
    uint32_t blockColour = 0;  // COLORREF 0x00BBGGRR
    uint8_t similarity = 0;
    Mark mark = Mark::Keep;
    uint8_t firstOfBlock = 0;

    bool Unreadable() const { return quickChecksum == -1; }
    bool InBlock() const { return blockNumber >= 0; }
};

inline constexpr int32_t Unreadable = -1;

// A stored name with its record: relative to the relative-name base, or a full path.
struct TFileItem {
    TItemName name;
    TFileInfoRec rec;
};
static_assert(sizeof(TFileInfoRec) == 56);

using TFileList = std::vector<TFileItem>;
using TResultList = std::vector<TFileItem>;

// Background colours of the blocks, cycling with the block's ordinal.
inline constexpr uint32_t BlockColours[6] = {0xFFFFFF, 0xD0FFD0, 0xFFFFFF, 0xD0D0FF, 0xFFFFFF, 0xE0E0E0};

enum class SearchState : uint8_t { Checking = 0, CancelRequested = 1, Idle = 2, Running = 3, Paused = 4 };

enum class ResultCode : uint8_t { Completed = 0, MaxReached = 1, Cancelled = 2, ShuttingDown = 3 };

// The search state byte shared between the front end's buttons and the engine.
class TSearchState {
public:
    SearchState Get() const { return static_cast<SearchState>(value_.load(std::memory_order_acquire)); }
    void Set(SearchState s) { value_.store(static_cast<uint8_t>(s), std::memory_order_release); }

private:
    std::atomic<uint8_t> value_{static_cast<uint8_t>(SearchState::Idle)};
};

// What the engine needs from its front end. Called on the search thread.
class ISearchHost {
public:
    virtual ~ISearchHost() = default;
    // A point where the front end may catch up (and a GUI stay alive).
    virtual void Pump() {}
    // True once the application is shutting down.
    virtual bool ShuttingDown() const { return false; }
    virtual void LogLine(const std::u16string& /*text*/) {}
    virtual void ClearLog() {}
    // Number of lines in the status memo.
    virtual int StatusLineCount() const { return 0; }
    // Writes a status line at the index; index == StatusLineCount() appends.
    virtual void SetStatusLine(int /*index*/, const std::u16string& /*text*/) {}
    virtual void AddStatusLine(const std::u16string& text) { SetStatusLine(StatusLineCount(), text); }
    virtual void SetProgressMax(int /*maximum*/) {}
    virtual void SetProgress(int /*position*/) {}
    virtual void SetTitle(const std::u16string& /*title*/) {}
};
