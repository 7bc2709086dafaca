#pragma once
// Collecting files into the file list, and moving the found blocks into the
// result list at the end of a run.
//
// The walk visits a folder's files first (filtered by size and extension,
// regular files only, symbolic links never followed), then its subfolders in
// case-insensitive name order. Pseudo file systems are not entered. Stored
// names are relative to the relative-name base when one is set.
#include "engine/FileFilter.h"
#include "engine/SearchTypes.h"

#include <functional>
#include <string>
#include <vector>

struct TWalkContext {
    TFileList& list;
    const TFileFilter& filter;
    std::string relBase;             // stored names drop this prefix
    bool includeSubfolders = true;
    std::vector<std::string> protectedFolders; // files below these get the protected mark
    TSearchState& state;
    ISearchHost& host;
    std::u16string readPrefix;       // "lese Ordner " in the current language
    // Identity (device, inode) of the folders on the way down to the current one.
    std::vector<std::pair<uint64_t, uint64_t>> ancestors;

    bool Stopped() const { return state.Get() == SearchState::CancelRequested || host.ShuttingDown(); }
    void WaitWhilePaused() const;
};

// Walks the folder (ending in "/") and, when asked, its subfolders.
void WalkFolder(TWalkContext& ctx, const std::string& folder);

// Inserts a record for the certain file at the position. False when the file
// is missing and contents are compared (it cannot stand in the result then).
bool AddCertainFile(TFileList& list, std::size_t position, const std::string& path, bool contentsCompared);

// Sorts by stored name with the locale's case-insensitive order (ties by bytes).
void SortFileList(TFileList& list);
// Locale-aware, case-insensitive ordering of names; used for the list and for subfolders.
void SortNames(std::vector<std::string>& names);

uint64_t TotalSize(const TFileList& list);
std::size_t FilesInBlocks(const TFileList& list);

// Moves the blocks into the result list in block order (first files first),
// setting first-of-block flags, row-index block numbers and the block colours;
// frees the rest of the file list. Returns the widest name width + 20.
int BuildResultList(TFileList& list, TResultList& results,
                    const std::function<int(const std::string&)>& textWidth = {});
