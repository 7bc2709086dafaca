#pragma once
// Collecting files into the file list, and putting the list in the order the
// comparison loops walk it.
//
// The walk visits a folder's files first (filtered by size and extension,
// regular files only, symbolic links never followed), then its subfolders in
// case-insensitive name order. Pseudo file systems are not entered, nor is a
// folder that is its own ancestor (bind mounts). Stored names are relative to
// the relative-name base when one is set. What is left out is counted in the
// context's skip counts.
#include "engine/FileFilter.h"
#include "engine/RunControl.h"
#include "engine/SearchTypes.h"

#include <string>
#include <vector>

struct TWalkContext {
    TFileList& list;
    const TFileFilter& filter;
    std::string relBase; // stored names drop this prefix
    bool includeSubfolders = true;
    std::vector<std::string> protectedFolders; // files below these get the protected mark
    const TRunControl& control;
    std::u16string readPrefix; // "lese Ordner " in the current language
    // Identity (device, inode) of the folders on the way down to the current one.
    std::vector<std::pair<uint64_t, uint64_t>> ancestors;
    TSkipCounts skipped{};
    // Files found and not yet in `list`: a growing list would hold its old and
    // its new array at once, so the walk fills chunks and moves them over at
    // the end into a list of the exact size.
    std::vector<TFileList> chunks{};
};

// The folders whose files start out protected (kept, not to be deleted), as path keys.
std::vector<std::string> ProtectedFolders();

// Walks the base folder (ending in "/") and, when asked, its subfolders. Each
// subfolder is opened relative to its parent's open handle and only when it is
// still the folder the listing saw, so a folder swapped for a link during the
// walk never leads it elsewhere.
void WalkFolder(TWalkContext& ctx, const std::string& folder);

// Inserts a record for the certain file at the position. False when the file
// is missing and contents are compared (it cannot stand in the result then).
bool AddCertainFile(TFileList& list, std::size_t position, const std::string& path, bool contentsCompared);
// Puts the certain file first: moved there when the walk found it (the others
// keep their order), else inserted. False when it cannot stand in the result.
bool PlaceCertainFile(TFileList& list, const std::string& path, bool contentsCompared);

// Sorts by stored name with the locale's case-insensitive order (ties by bytes).
// With `from`, also tells where each sorted item stood before: from[new] = old.
// With `chosen`, only the chosen items are sorted and put first; the others
// follow in their order.
void SortFileList(TFileList& list, std::vector<uint32_t>* from = nullptr, const std::vector<bool>* chosen = nullptr);
// Locale-aware, case-insensitive ordering of names; used for the list and for subfolders.
void SortNames(std::vector<std::string>& names);
