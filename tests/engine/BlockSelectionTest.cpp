/*
 * Tests the block selection rules on hand-made result lists, where a block is a run of rows with
 * equal block numbers and every row carries a mark. MakeRows builds the rows from short specs and
 * Marks reads their marks back in row order, so a whole block can be compared at once. Each rule
 * is called directly on the rows, and the selection cases then check the expected marks and also
 * run ExpectEveryBlockKept. That helper checks that no block holding a present file is left
 * without a kept one.
 */
#include "engine/BlockSelection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A row of a hand-made result list: name, block number and mark; size and
// time for the property rules.
struct TRowSpec {
    // Each row defaults to Keep, size 100 and time 1000, so rows tie on size and age unless a case
    // sets them.
    std::string name;
    int32_t block;
    Mark mark = Mark::Keep;
    uint64_t size = 100;
    uint64_t lastWrite = 1000;
};

// Only the name and the record fields the rules read are set; every other TFileItem field keeps
// its default.
TResultList MakeRows(const std::vector<TRowSpec>& specs) {
    TResultList rows;
    for (const TRowSpec& s : specs) {
        TFileItem item;
        item.name = s.name;
        item.rec.blockNumber = s.block;
        item.rec.mark = s.mark;
        item.rec.size = s.size;
        item.rec.lastWrite = s.lastWrite;
        rows.push_back(item);
    }
    return rows;
}

std::vector<Mark> Marks(const TResultList& rows) {
    std::vector<Mark> m;
    for (const TFileItem& r : rows) m.push_back(r.rec.mark);
    return m;
}

// One-letter aliases let the expected marks line up with the rows of the case tables.
constexpr Mark K = Mark::Keep, P = Mark::KeepProtected, D = Mark::Delete, V = Mark::Virtual, X = Mark::Deleted;

// Every block with a present file still has a kept one.
void ExpectEveryBlockKept(const TResultList& rows) {
    // Each block is a half-open range [first, end). A block whose rows are all virtual or deleted
    // has no present file and passes.
    for (const TBlockRange& b : ListBlocks(rows)) {
        bool present = false, kept = false;
        for (std::size_t i = b.first; i < b.end; ++i) {
            present |= IsPresent(rows[i].rec.mark);
            kept |= IsKept(rows[i].rec.mark);
        }
        EXPECT_TRUE(!present || kept) << "block at row " << b.first;
    }
}

TEST(BlockSelection, BlocksAreRunsOfEqualBlockNumbersOutsideNegativeOnes) {
    // The block numbers 0,0,-1,3,3,3,6 give the blocks [0,2), [3,6) and [6,7). The -1 row is in no
    // block, so BlockOfRow on it, or past the end, gives an empty range.
    TResultList rows = MakeRows({{"a", 0}, {"b", 0}, {"c", -1}, {"d", 3}, {"e", 3}, {"f", 3}, {"g", 6}});
    const auto blocks = ListBlocks(rows);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].first, 0u);
    EXPECT_EQ(blocks[0].end, 2u);
    EXPECT_EQ(blocks[1].first, 3u);
    EXPECT_EQ(blocks[1].end, 6u);
    EXPECT_EQ(blocks[2].Size(), 1u);
    EXPECT_TRUE(BlockOfRow(rows, 2).Empty());
    EXPECT_EQ(BlockOfRow(rows, 4).first, 3u);
    EXPECT_TRUE(BlockOfRow(rows, 99).Empty());
}

TEST(BlockSelection, KeepOnlyThisFileLeavesProtectedAndAbsentRowsAlone) {
    TResultList rows = MakeRows({{"a", 0, K}, {"b", 0, P}, {"c", 0, V}, {"d", 0, X}, {"e", 0, D}, {"f", 5, K}});
    // Row e becomes Protected and the other Keep row of its block becomes Delete. The Protected,
    // Virtual and Deleted rows keep their marks, and row f in block 5 is untouched.
    EXPECT_TRUE(KeepOnlyThisFile(rows, 4));
    EXPECT_EQ(Marks(rows), (std::vector<Mark>{D, P, V, X, P, K}));
    // A virtual row cannot be the only keeper of its block.
    TResultList absent = MakeRows({{"a", 0, K}, {"b", 0, V}});
    EXPECT_FALSE(KeepOnlyThisFile(absent, 1));
    EXPECT_EQ(Marks(absent), (std::vector<Mark>{K, V}));
}

TEST(BlockSelection, ClearDeleteMarksFromRowToEnd) {
    TResultList rows = MakeRows({{"a", 0, D}, {"b", 0, K}, {"c", 2, D}, {"d", 2, P}, {"e", -1, D}});
    // Only rows from index 1 on are cleared, so row 0 stays Delete, and the row in no block is
    // cleared too. The second call changes nothing and returns false.
    EXPECT_TRUE(ClearDeleteMarksFrom(rows, 1));
    EXPECT_EQ(Marks(rows), (std::vector<Mark>{D, K, K, P, K}));
    EXPECT_FALSE(ClearDeleteMarksFrom(rows, 1));
}

TEST(BlockSelection, FolderContextEntriesMoveTheFolderBetweenSets) {
    TFolderSets sets;
    // The folder of a file is its path up to and including the last slash, and adding a folder to
    // one set takes it out of the other.
    AddFolderToDelete(sets, "/data/Fotos/a.jpg");
    EXPECT_EQ(sets.deleteFolders, (std::set<std::string>{"/data/Fotos/"}));
    AddFolderToKeep(sets, "/data/Fotos/b.jpg");
    EXPECT_TRUE(sets.deleteFolders.empty());
    EXPECT_EQ(sets.keepFolders, (std::set<std::string>{"/data/Fotos/"}));
}

// Row names are relative; ApplyFolderSelection joins them to the base "/b/" before matching them
// against the full folder paths.
struct TFolderCase {
    const char* what;
    std::vector<TRowSpec> rows;
    std::vector<std::string> deleteFolders, keepFolders;
    std::vector<Mark> expected;
};

TEST(BlockSelection, SelectByFoldersCases) {
    const std::vector<TFolderCase> cases = {
        {"all present files in delete folders: the first present one stays",
         {{"v/x", 0, V}, {"d1/x", 0, K}, {"d2/x", 0, K}},
         {"/b/d1/", "/b/d2/"},
         {},
         {V, K, D}},
        {"no other keeper: the last file outside both sets already marked Delete stays",
         {{"o/x", 0, D}, {"p/x", 0, D}, {"d1/x", 0, K}},
         {"/b/d1/"},
         {},
         {D, K, D}},
        {"a folder in both sets is kept", {{"d1/x", 0, D}, {"d2/x", 0, K}}, {"/b/d1/", "/b/d2/"}, {"/b/d1/"}, {P, D}},
        {"a protected file in a delete folder stays protected and is the keeper",
         {{"d1/x", 0, P}, {"d1/y", 0, K}},
         {"/b/d1/"},
         {},
         {P, D}},
        {"files outside the sets keep their marks", {{"o/x", 0, K}, {"d1/x", 0, K}}, {"/b/d1/"}, {}, {K, D}},
        {"a deleted row does not count as keeper", {{"o/x", 0, X}, {"d1/x", 0, K}}, {"/b/d1/"}, {}, {X, K}},
    };
    for (const TFolderCase& c : cases) {
        SCOPED_TRACE(c.what);
        TResultList rows = MakeRows(c.rows);
        TFolderSets sets;
        sets.deleteFolders.insert(c.deleteFolders.begin(), c.deleteFolders.end());
        sets.keepFolders.insert(c.keepFolders.begin(), c.keepFolders.end());
        ApplyFolderSelection(rows, "/b/", sets);
        EXPECT_EQ(Marks(rows), c.expected);
        ExpectEveryBlockKept(rows);
    }
}

TEST(BlockSelection, FolderItemsListEachFolderOnceWithStateAndHierarchyColours) {
    // Folder a/ appears twice in the rows but is listed once, so six rows give five folders.
    TResultList rows = MakeRows({{"a/x", 0}, {"a/sub/x", 0}, {"b/x", 2}, {"a/y", 2}, {"A/x", 4}, {"a/sub/deep/x", 4}});
    TFolderSets sets;
    sets.keepFolders.insert("/r/b/");
    sets.deleteFolders.insert("/r/a/sub/");
    auto items = FolderItems(rows, "/r/", sets);
    ASSERT_EQ(items.size(), 5u);
    std::vector<std::string> names;
    for (const auto& i : items) names.push_back(i.folder);
    // Case-insensitive order; folders differing only in case are distinct here.
    EXPECT_EQ(names, (std::vector<std::string>{"/r/A/", "/r/a/", "/r/a/sub/", "/r/a/sub/deep/", "/r/b/"}));
    EXPECT_EQ(items[2].state, FolderState::Delete);
    EXPECT_EQ(items[4].state, FolderState::Keep);
    EXPECT_EQ(items[0].colour, 0x40F4FFu);
    // /r/a/ does not start with /r/A/, so its colour switches scheme, and /r/b/ later switches
    // back to the first one.
    EXPECT_EQ(items[1].colour, 0xFFF440u); // "/r/A/" is no prefix: the other scheme
    EXPECT_EQ(items[2].colour, 0xFFF880u); // a subfolder brightens by the step
    EXPECT_EQ(items[3].colour, 0xFFFCC0u);
    EXPECT_EQ(items[4].colour, 0x40F4FFu);

    // Item 1 is /r/a/; its subfolders at items 2 and 3 take its state, while /r/A/, which differs
    // only in case, stays Default.
    SetFolderStateWithSubfolders(items, 1, FolderState::Delete);
    EXPECT_EQ(items[0].state, FolderState::Default);
    EXPECT_EQ(items[3].state, FolderState::Delete);
    // The item states are written back into both sets; /r/b/ keeps its Keep state.
    ApplyFolderItems(items, sets);
    EXPECT_EQ(sets.deleteFolders, (std::set<std::string>{"/r/a/", "/r/a/sub/", "/r/a/sub/deep/"}));
    EXPECT_EQ(sets.keepFolders, (std::set<std::string>{"/r/b/"}));
}

TEST(BlockSelection, HierarchyColourStopsAtWhite) {
    std::vector<TFolderItem> items;
    std::string f = "/";
    // Eight nested levels, each one a step brighter, so the colour has to stop at white instead of
    // going past it.
    for (int i = 0; i < 8; ++i) items.push_back({f += "s/"});
    ColourFolderItems(items);
    EXPECT_EQ(items.back().colour, 0xFFFFFFu);
}

TEST(BlockSelection, CopyNames) {
    struct {
        const char* name;
        bool copy;
    } const cases[] = {
        {"dir/Foto (1).jpg", true},
        {"Foto (9).jpg", true},
        {"Foto (0).jpg", false},
        {"Foto (10).jpg", false},
        {"(x).txt", false},
        {"a (2) (x).txt", true},
        {"a (x) (2).txt", false},
        {"Bericht - Kopie.doc", true},
        {"copy of a.txt", true},
        {"a.txt.bak", true},
        {"a.~doc", true},
        {"a.part", true},
        {"a.tmp", true},
        {"makefile", false},
        {"a.txt", false},
        {"copy/a.txt", false},
        {"a.Tmp2", false},
        {"scopy.txt", true},
    };
    // A single digit 1 to 9 in the last parenthesis marks a copy, as do " - Kopie", "copy" inside
    // the file name and endings such as .bak, .~doc, .part and .tmp. "copy/a.txt" is not a copy,
    // because "copy" there is only in the folder part.
    for (const auto& c : cases) EXPECT_EQ(IsCopyName(c.name), c.copy) << c.name;
}

struct TPropertyCase {
    const char* what;
    TPropertyCriteria criteria;
    std::vector<TRowSpec> rows;
    std::vector<Mark> expected;
};

// The arguments follow the aggregate order of TPropertyCriteria: each rule with its points, then
// the copy-name flag with its points.
TPropertyCriteria Only(AgeRule a, int ap, SizeRule s, int sp, DepthRule d, int dp, bool copy, int cp) {
    return {a, ap, s, sp, d, dp, copy, cp};
}

TEST(BlockSelection, SelectByPropertiesCases) {
    const TPropertyCriteria ageOnly = Only(AgeRule::DeleteOlder, 5, SizeRule::None, 0, DepthRule::None, 0, false, 0);
    const TPropertyCriteria copyOnly = Only(AgeRule::None, 0, SizeRule::None, 0, DepthRule::None, 0, true, 1);
    const std::vector<TPropertyCase> cases = {
        {"older deleted, youngest kept",
         ageOnly,
         {{"a", 0, K, 1, 30}, {"b", 0, K, 1, 10}, {"c", 0, K, 1, 20}},
         {K, D, D}},
        {"younger deleted, oldest kept",
         Only(AgeRule::DeleteYounger, 5, SizeRule::None, 0, DepthRule::None, 0, false, 0),
         {{"a", 0, K, 1, 30}, {"b", 0, K, 1, 10}, {"c", 0, K, 1, 20}},
         {D, K, D}},
        {"ties keep list order: the later of equal files stays",
         Only(AgeRule::DeleteOlder, 5, SizeRule::DeleteSmaller, 3, DepthRule::None, 0, false, 0),
         {{"a", 0, K, 7, 10}, {"b", 0, K, 7, 10}},
         {D, K}},
        {"sizes above 4 GiB compare as 64-bit",
         Only(AgeRule::None, 0, SizeRule::DeleteSmaller, 3, DepthRule::None, 0, false, 0),
         {{"a", 0, K, (1ull << 32) + 1}, {"b", 0, K, 2}},
         {K, D}},
        {"larger deleted",
         Only(AgeRule::None, 0, SizeRule::DeleteLarger, 3, DepthRule::None, 0, false, 0),
         {{"a", 0, K, 5}, {"b", 0, K, 9}},
         {K, D}},
        {"upper levels deleted, deepest kept",
         Only(AgeRule::None, 0, SizeRule::None, 0, DepthRule::DeleteUpper, 1, false, 0),
         {{"x/y/a", 0}, {"a", 0}, {"x/a", 0}},
         {K, D, D}},
        {"deeper levels deleted",
         Only(AgeRule::None, 0, SizeRule::None, 0, DepthRule::DeleteDeeper, 1, false, 0),
         {{"x/y/a", 0}, {"a", 0}, {"x/a", 0}},
         {D, K, D}},
        {"copy names only: a copy is deleted, a non-copy has no points",
         copyOnly,
         {{"Foto (1).jpg", 0}, {"Foto.jpg", 0}, {"Foto - Kopie.jpg", 0}},
         {D, K, D}},
        {"only copies: the last in points order stays", copyOnly, {{"a (1).jpg", 0}, {"a (2).jpg", 0}}, {D, K}},
        {"a criterion with 0 points still orders: the size ties are broken by age",
         Only(AgeRule::DeleteOlder, 0, SizeRule::DeleteSmaller, 3, DepthRule::None, 0, false, 0),
         {{"a", 0, K, 5, 20}, {"b", 0, K, 5, 10}},
         {K, D}},
        {"protected row and another criterion: every Keep row goes",
         ageOnly,
         {{"a", 0, P}, {"b", 0, K}, {"c", 0, K}},
         {P, D, D}},
        {"protected row and only the copy name: scored normally",
         copyOnly,
         {{"a", 0, P}, {"b (1)", 0, K}, {"c", 0, K}},
         {P, D, K}},
        {"earlier Delete marks are cleared first, virtual and deleted rows untouched",
         ageOnly,
         {{"a", 0, D, 1, 30}, {"b", 0, X, 1, 10}, {"c", 0, V, 1, 5}, {"d", 0, K, 1, 20}},
         {K, X, V, D}},
        {"a single Keep row stays", ageOnly, {{"a", 0, K}, {"b", 0, X}}, {K, X}},
    };
    // Each case runs the property rules on a single block and checks both the expected marks and
    // the kept-file rule.
    for (const TPropertyCase& c : cases) {
        SCOPED_TRACE(c.what);
        TResultList rows = MakeRows(c.rows);
        ApplyPropertySelection(rows, c.criteria);
        EXPECT_EQ(Marks(rows), c.expected);
        ExpectEveryBlockKept(rows);
    }
}

TEST(BlockSelection, PropertyDefaultsAreActiveAndAllZeroIsNot) {
    EXPECT_TRUE(TPropertyCriteria{}.AnyActive());
    // Neither a rule with 0 points nor points without a rule counts as active.
    EXPECT_FALSE(Only(AgeRule::DeleteOlder, 0, SizeRule::None, 5, DepthRule::None, 5, false, 5).AnyActive());
}

// Both rules are checked for idempotence: the second folder selection returns false and leaves the
// marks as they were, and a second property run with the default criteria also changes nothing.
TEST(BlockSelection, SecondRunOfEitherRuleChangesNothing) {
    TResultList rows = MakeRows({{"d1/a", 0, K, 1, 30}, {"d2/a", 0, K, 1, 10}, {"d1/b", 2, K}, {"d1/c", 2, K}});
    TFolderSets sets;
    sets.deleteFolders.insert("/b/d1/");
    EXPECT_TRUE(ApplyFolderSelection(rows, "/b/", sets));
    const auto once = Marks(rows);
    EXPECT_FALSE(ApplyFolderSelection(rows, "/b/", sets));
    EXPECT_EQ(Marks(rows), once);
    ApplyPropertySelection(rows, TPropertyCriteria{});
    const auto props = Marks(rows);
    ApplyPropertySelection(rows, TPropertyCriteria{});
    EXPECT_EQ(Marks(rows), props);
}

} // namespace
