#pragma once
// Rules that change the marks of the result list before anything is removed:
// the manual actions of the context menu, the selection by folders and the
// selection by weighted properties. They only change marks; FileRemoval acts
// on them.
//
// Two promises hold for every rule here:
// - no rule leaves a block whose present files are all marked Mark::Delete
//   (a block keeps at least one file), and
// - no rule turns Mark::KeepProtected into Mark::Delete. That mark stands for
//   files kept by hand and for protected system files alike, and the two
//   cannot be told apart; only the per-row keys of the result view (cycle,
//   Delete key) may change it.
// Rows with Mark::Virtual or Mark::Deleted have no file behind them and are
// never changed.
//
// A front end drives the rules like this: the window's context menu calls the
// manual actions with the selected row, the folder dialog fills a TFolderSets
// (FolderItems / ApplyFolderItems help it), and "select by properties" fills a
// TPropertyCriteria; each then calls ApplyFolderSelection or
// ApplyPropertySelection and repaints when they return true. The command line
// fills the same structures from its options.
#include "engine/SearchTypes.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// One block: the rows [first, end) of the result list.
struct TBlockRange {
    std::size_t first = 0;
    std::size_t end = 0;

    bool Empty() const { return first >= end; }
    std::size_t Size() const { return end - first; }
};

// The blocks of the list in order: maximal runs of neighbouring rows with the
// same block number. Rows with a negative block number belong to no block.
std::vector<TBlockRange> ListBlocks(const TResultList& rows);
// The block holding the row; empty when the row is out of range or in no block.
TBlockRange BlockOfRow(const TResultList& rows, std::size_t row);

// A row is a present file when it is kept or marked for deletion.
inline bool IsPresent(Mark m) { return m == Mark::Keep || m == Mark::KeepProtected || m == Mark::Delete; }
inline bool IsKept(Mark m) { return m == Mark::Keep || m == Mark::KeepProtected; }

// ---- Manual actions of the context menu. Each returns whether a mark changed.

// "Keep only this file": the row becomes KeepProtected, the other present
// files of its block Delete (KeepProtected rows stay). Nothing happens when
// the row itself is not a present file, since then the block could be left
// without a keeper.
bool KeepOnlyThisFile(TResultList& rows, std::size_t row);
// "Remove deletion marks from here": from the row to the end of the list
// every Delete becomes Keep.
bool ClearDeleteMarksFrom(TResultList& rows, std::size_t row);

// ---- Selection by folders.

// Folders whose files are to be deleted or kept. Entries are folder keys
// (platform::PathKey of the folder with a trailing "/"). A folder in both sets
// counts as to be kept. The sets live as long as the front end wants them.
struct TFolderSets {
    std::set<std::string> deleteFolders;
    std::set<std::string> keepFolders;
};

// The key of the folder a full path lies in ("/a/b/" for "/a/b/c.txt").
std::string FolderKeyOf(std::string_view fullPath);
// The context-menu entries "files in this folder: delete" / "... do not
// delete": move the folder of the full path into one set and out of the
// other. The caller then runs ApplyFolderSelection (with its dialog).
void AddFolderToDelete(TFolderSets& sets, std::string_view fullPath);
void AddFolderToKeep(TFolderSets& sets, std::string_view fullPath);

// The per-block rule: files in a keep folder become KeepProtected, files in a
// delete folder Delete, others keep their mark. A block left without a kept
// file gets one back: the last file outside both sets that was already marked
// Delete, else its first present file marked Delete, becomes Keep.
// relBase + row name is the full path. Returns whether a mark changed.
bool SelectBlockByFolders(TResultList& rows, TBlockRange block, const std::string& relBase, const TFolderSets& sets);
// Runs SelectBlockByFolders on every block.
bool ApplyFolderSelection(TResultList& rows, const std::string& relBase, const TFolderSets& sets);

// The folder dialog's list: every folder of the result (any mark) once, sorted
// case-insensitively, with its state and hierarchy colour.
enum class FolderState : uint8_t { Default = 2, Keep = 3, Delete = 4 };
struct TFolderItem {
    std::string folder; // with trailing "/", as first met
    FolderState state = FolderState::Default;
    uint32_t colour = 0; // 0x00BBGGRR
};
std::vector<TFolderItem> FolderItems(const TResultList& rows, const std::string& relBase, const TFolderSets& sets);
// Hierarchy colours: a folder and the subfolders listed after it form a run
// that brightens step by step; runs alternate between two schemes.
void ColourFolderItems(std::vector<TFolderItem>& items);
// Sets the state of the item and of every item below it (its subfolders).
void SetFolderStateWithSubfolders(std::vector<TFolderItem>& items, std::size_t index, FolderState state);
// The confirmed dialog replaces both sets by the states of its items.
void ApplyFolderItems(const std::vector<TFolderItem>& items, TFolderSets& sets);

// ---- Selection by properties.

enum class AgeRule : uint8_t { None = 0, DeleteOlder = 1, DeleteYounger = 2 };
enum class SizeRule : uint8_t { None = 0, DeleteSmaller = 1, DeleteLarger = 2 };
enum class DepthRule : uint8_t { None = 0, DeleteUpper = 1, DeleteDeeper = 2 };

// The weighted criteria, points 0 to 10 each. A rule with points 0 still
// orders the files (it decides ties of the later rules' points).
struct TPropertyCriteria {
    AgeRule age = AgeRule::DeleteOlder;
    int agePoints = 5;
    SizeRule size = SizeRule::DeleteSmaller;
    int sizePoints = 3;
    DepthRule depth = DepthRule::None;
    int depthPoints = 1;
    bool copyNames = true;
    int copyNamePoints = 1;

    // At least one criterion with a direction and points above 0: the dialog
    // refuses to close otherwise.
    bool AnyActive() const;
};

// True when the file name of the stored name or path looks like a copy:
// "(1)" to "(9)" at the first "(", "COPY" or "KOPIE" anywhere, or an
// extension "~…", "BAK", "TMP" or "PART".
bool IsCopyName(std::string_view name);

// The per-block rule. Only Keep rows take part. When the block has a
// KeepProtected row and a criterion other than the copy name applies, every
// Keep row becomes Delete (the protected row stays). Otherwise the rows are
// scored; all but the best-kept one with points above 0 become Delete.
// Returns whether a mark changed.
bool SelectBlockByProperties(TResultList& rows, TBlockRange block, const TPropertyCriteria& criteria);
// Every Delete in the list becomes Keep, then SelectBlockByProperties runs on
// every block. Returns whether a mark changed.
bool ApplyPropertySelection(TResultList& rows, const TPropertyCriteria& criteria);
