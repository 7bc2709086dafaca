/*
 * Implements the marking rules: blocks are runs of rows with equal block numbers, and each rule
 * walks a block's rows and rewrites rec.mark, either through SetMark or directly. Folder selection
 * looks up each row's folder key in a TFolderSets. The folder dialog's list is built from the
 * rows, coloured, edited with SetFolderStateWithSubfolders and written back into the sets by
 * ApplyFolderItems. Property selection first turns every Delete back into Keep, then scores each
 * block's Keep rows and marks the higher-scored ones Delete. No state is kept between calls;
 * everything lives in the result list and the sets passed in.
 */
#include "engine/BlockSelection.h"

#include "platform/PathUtil.h"

#include <algorithm>
#include <map>
#include <numeric>

std::vector<TBlockRange> ListBlocks(const TResultList& rows) {
    std::vector<TBlockRange> blocks;
    std::size_t i = 0;
    while (i < rows.size()) {
        const int32_t b = rows[i].rec.blockNumber;
        std::size_t end = i + 1;
        while (end < rows.size() && rows[end].rec.blockNumber == b) ++end;
        // A run with a negative number is not listed, but i still advances past it.
        if (b >= 0) blocks.push_back({i, end});
        i = end;
    }
    return blocks;
}

TBlockRange BlockOfRow(const TResultList& rows, std::size_t row) {
    // Out-of-range rows and rows in no block give the empty range {0, 0}.
    if (row >= rows.size() || rows[row].rec.blockNumber < 0) return {};
    const int32_t b = rows[row].rec.blockNumber;
    TBlockRange r{row, row + 1};
    while (r.first > 0 && rows[r.first - 1].rec.blockNumber == b) --r.first;
    while (r.end < rows.size() && rows[r.end].rec.blockNumber == b) ++r.end;
    return r;
}

namespace {

// Reports whether the mark actually changed, so callers can OR the results into their changed
// flag.
bool SetMark(TFileInfoRec& rec, Mark m) {
    if (rec.mark == m) return false;
    rec.mark = m;
    return true;
}

} // namespace

bool KeepOnlyThisFile(TResultList& rows, std::size_t row) {
    if (row >= rows.size() || !IsPresent(rows[row].rec.mark)) return false;
    const TBlockRange block = BlockOfRow(rows, row);
    // A row outside any block has no other files to mark, so only the row itself becomes
    // protected.
    if (block.Empty()) return SetMark(rows[row].rec, Mark::KeepProtected);
    bool changed = false;
    for (std::size_t i = block.first; i < block.end; ++i) {
        TFileInfoRec& rec = rows[i].rec;
        if (i == row) changed |= SetMark(rec, Mark::KeepProtected);
        else if (rec.mark == Mark::Keep) changed |= SetMark(rec, Mark::Delete);
    }
    return changed;
}

bool ClearDeleteMarksFrom(TResultList& rows, std::size_t row) {
    bool changed = false;
    for (std::size_t i = row; i < rows.size(); ++i)
        if (rows[i].rec.mark == Mark::Delete) changed |= SetMark(rows[i].rec, Mark::Keep);
    return changed;
}

std::string FolderKeyOf(std::string_view fullPath) { return platform::PathKey(platform::FolderPart(fullPath)); }

void AddFolderToDelete(TFolderSets& sets, std::string_view fullPath) {
    const std::string key = FolderKeyOf(fullPath);
    // Erasing first means that after either call the folder is in at most one set.
    sets.keepFolders.erase(key);
    sets.deleteFolders.insert(key);
}

void AddFolderToKeep(TFolderSets& sets, std::string_view fullPath) {
    const std::string key = FolderKeyOf(fullPath);
    sets.deleteFolders.erase(key);
    sets.keepFolders.insert(key);
}

namespace {

std::vector<Mark> BlockMarks(const TResultList& rows, TBlockRange block) {
    std::vector<Mark> m;
    for (std::size_t i = block.first; i < block.end; ++i) m.push_back(rows[i].rec.mark);
    return m;
}

} // namespace

bool SelectBlockByFolders(TResultList& rows, TBlockRange block, const std::string& relBase, const TFolderSets& sets) {
    // Changed means changed in the end: a keeper taken and given back is no change.
    const std::vector<Mark> before = BlockMarks(rows, block);
    bool hasKeeper = false;
    std::size_t candidate = block.end;
    for (std::size_t i = block.first; i < block.end; ++i) {
        TFileInfoRec& rec = rows[i].rec;
        if (!IsPresent(rec.mark)) continue;
        const std::string key = FolderKeyOf(relBase + rows[i].name);
        // The keep set is tested first, so a folder found in both sets keeps its files.
        if (sets.keepFolders.count(key)) {
            rec.mark = Mark::KeepProtected;
            hasKeeper = true;
        } else if (sets.deleteFolders.count(key) && rec.mark != Mark::KeepProtected) {
            rec.mark = Mark::Delete;
        } else if (IsKept(rec.mark)) {
            hasKeeper = true;
        } else {
            // Reached only by a Delete row whose folder is in neither set; candidate ends at the
            // last such row.
            candidate = i;
        }
    }
    if (!hasKeeper) {
        if (candidate == block.end) {
            // With no such row, the first Delete row of the block is taken back instead; by now
            // every Delete row lies in a delete folder.
            for (std::size_t i = block.first; i < block.end; ++i) {
                if (rows[i].rec.mark == Mark::Delete) {
                    candidate = i;
                    break;
                }
            }
        }
        // A block with no present file has no candidate and stays as it is.
        if (candidate != block.end) rows[candidate].rec.mark = Mark::Keep;
    }
    return BlockMarks(rows, block) != before;
}

bool ApplyFolderSelection(TResultList& rows, const std::string& relBase, const TFolderSets& sets) {
    bool changed = false;
    for (const TBlockRange& b : ListBlocks(rows)) changed |= SelectBlockByFolders(rows, b, relBase, sets);
    return changed;
}

std::vector<TFolderItem> FolderItems(const TResultList& rows, const std::string& relBase, const TFolderSets& sets) {
    // Sorted by the upper-case form, then by the bytes, so that folders that
    // differ only in case (distinct folders here) both appear.
    std::map<std::pair<std::string, std::string>, std::string> byName;
    for (const TFileItem& row : rows) {
        const std::string full = relBase + row.name;
        const std::string folder(platform::FolderPart(full));
        if (folder.empty()) continue;
        // try_emplace keeps the spelling met first for each key. The PathKey half of the key is
        // the one the sets are searched with.
        byName.try_emplace({platform::UpperName(folder), platform::PathKey(folder)}, folder);
    }
    std::vector<TFolderItem> items;
    items.reserve(byName.size());
    for (const auto& [key, folder] : byName) {
        TFolderItem item;
        item.folder = folder;
        // Keep is tested before Delete, as in the per-block folder rule.
        if (sets.keepFolders.count(key.second)) item.state = FolderState::Keep;
        else if (sets.deleteFolders.count(key.second)) item.state = FolderState::Delete;
        items.push_back(std::move(item));
    }
    ColourFolderItems(items);
    return items;
}

void ColourFolderItems(std::vector<TFolderItem>& items) {
    // Each step adds to the packed value and caps it at white. The first scheme runs 0x40F4FF,
    // 0x80F8FF, 0xC0FCFF, and then, because 0xC0FCFF + 0x400400 exceeds 0xFFFFFF, stays white for
    // the rest of the run.
    constexpr uint32_t start[2] = {0x40F4FF, 0xFFF440};
    constexpr uint32_t step[2] = {0x400400, 0x000440};
    int t = 0;
    uint32_t current = start[0];
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            current = std::min<uint32_t>(current + step[t], 0xFFFFFF);
            const std::string& prev = items[i - 1].folder;
            // A folder that does not start, byte for byte, with the previous item's folder ends
            // the run: the scheme flips and its start colour is used. Only the previous item is
            // compared, so a sibling listed after a subfolder (/a/c/ after /a/b/) also starts a
            // new run.
            if (items[i].folder.compare(0, prev.size(), prev) != 0) {
                t = 1 - t;
                current = start[t];
            }
        }
        items[i].colour = current;
    }
}

void SetFolderStateWithSubfolders(std::vector<TFolderItem>& items, std::size_t index, FolderState state) {
    if (index >= items.size()) return;
    // Matching is by prefix of the PathKey, so the item itself and every item whose key starts
    // with its key take the new state.
    const std::string top = platform::PathKey(items[index].folder);
    for (TFolderItem& item : items)
        if (platform::PathKey(item.folder).compare(0, top.size(), top) == 0) item.state = state;
}

void ApplyFolderItems(const std::vector<TFolderItem>& items, TFolderSets& sets) {
    // Both sets are rebuilt from scratch, so Default items end up in neither.
    sets.deleteFolders.clear();
    sets.keepFolders.clear();
    for (const TFolderItem& item : items) {
        const std::string key = platform::PathKey(platform::IncludeTrailingDelim(item.folder));
        if (item.state == FolderState::Keep) sets.keepFolders.insert(key);
        if (item.state == FolderState::Delete) sets.deleteFolders.insert(key);
    }
}

bool TPropertyCriteria::AnyActive() const {
    return (age != AgeRule::None && agePoints > 0) || (size != SizeRule::None && sizePoints > 0) ||
           (depth != DepthRule::None && depthPoints > 0) || (copyNames && copyNamePoints > 0);
}

bool IsCopyName(std::string_view name) {
    const std::string_view file = platform::NamePart(name);
    const std::size_t open = file.find('(');
    // Only the first "(" is examined: "a(b)(2).txt" does not match here, and neither does "(10)".
    if (open != std::string_view::npos && open + 2 < file.size() && file[open + 2] == ')' && file[open + 1] >= '1' &&
        file[open + 1] <= '9')
        return true;
    const std::string upper = platform::UpperName(file);
    if (upper.find("COPY") != std::string::npos || upper.find("KOPIE") != std::string::npos) return true;
    const std::string_view ext = platform::ExtensionPart(file);
    // An extension shorter than two characters cannot match. Otherwise its first character is
    // dropped before the comparison.
    if (ext.size() < 2) return false;
    const std::string e = platform::UpperName(ext.substr(1));
    return e[0] == '~' || e == "BAK" || e == "TMP" || e == "PART";
}

namespace {

std::size_t Depth(std::string_view name) {
    return static_cast<std::size_t>(std::count(name.begin(), name.end(), platform::PathDelim));
}

} // namespace

bool SelectBlockByProperties(TResultList& rows, TBlockRange block, const TPropertyCriteria& c) {
    // The working list holds row indices; scores travel with them.
    std::vector<std::size_t> work;
    bool hasProtected = false;
    for (std::size_t i = block.first; i < block.end; ++i) {
        // Only plain Keep rows are scored. Delete rows are left as they are, and a KeepProtected
        // row is only noted.
        if (rows[i].rec.mark == Mark::Keep) work.push_back(i);
        else if (rows[i].rec.mark == Mark::KeepProtected) hasProtected = true;
    }
    const bool othersApply =
        !c.copyNames || c.age != AgeRule::None || c.size != SizeRule::None || c.depth != DepthRule::None;
    bool changed = false;
    // A protected row already keeps the block, so every Keep row can become Delete.
    if (hasProtected && othersApply) {
        for (std::size_t i : work) changed |= SetMark(rows[i].rec, Mark::Delete);
        return changed;
    }
    // A block with one Keep row, or none, has nothing to compete with, so nothing changes.
    if (work.size() < 2) return false;

    std::map<std::size_t, int> points;
    // Stable sorts: equal rows keep their order from the previous step.
    auto sortBy = [&](auto key) {
        std::stable_sort(work.begin(), work.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
    };
    // Points to every row but the last one in the current order, or but the first.
    auto addAllBut = [&](bool butLast, int p) {
        for (std::size_t k = 0; k < work.size(); ++k)
            if (butLast ? k + 1 < work.size() : k > 0) points[work[k]] += p;
    };
    if (c.age != AgeRule::None) {
        sortBy([&](std::size_t i) { return rows[i].rec.lastWrite; });
        // DeleteOlder sorts oldest first and gives points to all but the newest, while
        // DeleteYounger spares the oldest. The size and depth rules below follow the same pattern.
        addAllBut(c.age == AgeRule::DeleteOlder, c.agePoints);
    }
    if (c.size != SizeRule::None) {
        sortBy([&](std::size_t i) { return rows[i].rec.size; });
        addAllBut(c.size == SizeRule::DeleteSmaller, c.sizePoints);
    }
    if (c.depth != DepthRule::None) {
        sortBy([&](std::size_t i) { return Depth(rows[i].name); });
        addAllBut(c.depth == DepthRule::DeleteUpper, c.depthPoints);
    }
    if (c.copyNames)
        for (std::size_t i : work)
            if (IsCopyName(rows[i].name)) points[i] += c.copyNamePoints;
    // Highest points come first, and ties keep the order left by the last rule applied.
    sortBy([&](std::size_t i) { return -points[i]; });
    // The last row in that order, the one with the fewest points, always stays Keep; the others
    // become Delete only with points above 0. Example: X is older and larger, Y newer and smaller,
    // with age 5 and size 3. X gets 5 and Y gets 3, so X becomes Delete and Y stays.
    for (std::size_t k = 0; k + 1 < work.size(); ++k)
        if (points[work[k]] > 0) changed |= SetMark(rows[work[k]].rec, Mark::Delete);
    return changed;
}

bool ApplyPropertySelection(TResultList& rows, const TPropertyCriteria& criteria) {
    // Clearing first makes every run start from plain Keep marks, so earlier selections do not
    // pile up.
    bool changed = ClearDeleteMarksFrom(rows, 0);
    for (const TBlockRange& b : ListBlocks(rows)) changed |= SelectBlockByProperties(rows, b, criteria);
    return changed;
}
