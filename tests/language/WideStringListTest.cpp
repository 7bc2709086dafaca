/*
 * Exercises TWideStringList: index checks, sorted inserts under the three duplicate rules, Find
 * and case sensitivity, capacity growth, change events and update blocks, attached objects,
 * sorting, line splitting, the text property and file load and save. SortedList turns sorting and
 * the duplicate rule on before adding, so every Add is a sorted insert and the order of the given
 * texts does not matter. Texts reduces a list to its item texts so that results compare as plain
 * vectors.
 */
#include "language/WideStringList.h"
#include "TestUtil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

std::vector<std::u16string> Texts(const TWideStringList& list) {
    std::vector<std::u16string> texts;
    for (const auto& item : list.Items()) texts.push_back(item.text);
    return texts;
}

TWideStringList SortedList(DuplicatePolicy rule, std::initializer_list<std::u16string_view> texts) {
    TWideStringList list;
    list.SetSorted(true);
    list.SetDuplicates(rule);
    for (auto t : texts) list.Add(t);
    return list;
}

} // namespace

// Out-of-range reads give an empty text or null. Out-of-range writes, moves, exchanges and deletes
// do nothing and fire no OnChange. Insert at Count appends and fires once.
TEST(WideStringList, BadIndexesAreIgnored) {
    TWideStringList list;
    list.Add(u"a");
    list.Add(u"b");
    int changes = 0;
    list.OnChange = [&](TWideStringList&) { ++changes; };
    EXPECT_EQ(list.Get(-1), u"");
    EXPECT_EQ(list.Get(2), u"");
    EXPECT_EQ(list.GetObject(5), nullptr);
    list.Put(2, u"x");
    list.PutObject(-1, &changes);
    list.Delete(2);
    list.Exchange(0, 2);
    list.Insert(3, u"x");
    list.Move(0, 2);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"a", u"b"}));
    list.Insert(2, u"c"); // insertion at count is allowed
    EXPECT_EQ(list.Get(2), u"c");
    EXPECT_EQ(changes, 1);
}

TEST(WideStringList, SortedListRefusesPositionalChanges) {
    TWideStringList list = SortedList(DuplicatePolicy::dupIgnore, {u"b", u"a"});
    list.Put(0, u"z");
    list.Insert(0, u"z");
    list.Move(0, 1);
    EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"a", u"b"}));
}

// With a, b and c in the list, Add of B returns 1 under every rule: the existing b for dupIgnore
// and dupError, and the new item for dupAccept. IndexOf of C then shows whether the list grew: 3
// after an accepted insert, 2 otherwise.
TEST(WideStringList, DuplicateRules) {
    struct Case {
        DuplicatePolicy rule;
        int count;
    } cases[] = {{DuplicatePolicy::dupIgnore, 3}, {DuplicatePolicy::dupError, 3}, {DuplicatePolicy::dupAccept, 4}};
    for (const Case& c : cases) {
        TWideStringList list = SortedList(c.rule, {u"b", u"c", u"a"});
        int index = list.Add(u"B"); // equal apart from case: the list ignores case
        EXPECT_EQ(list.Count(), c.count);
        EXPECT_EQ(index, 1);
        EXPECT_EQ(list.IndexOf(u"C"), c.rule == DuplicatePolicy::dupAccept ? 3 : 2);
    }
}

// Sorted, the list is a, x, x, x, x, z. Find gives the first x, at 1. On a miss it gives the
// insertion point: 1 for m, before the run of x, and 5 for y, before z.
TEST(WideStringList, FindReportsFirstOfEqualItemsWhenAccepting) {
    TWideStringList list = SortedList(DuplicatePolicy::dupAccept, {u"x", u"x", u"x", u"x", u"a", u"z"});
    int index = -1;
    EXPECT_TRUE(list.Find(u"x", index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(list.Find(u"m", index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(list.Find(u"y", index));
    EXPECT_EQ(index, 5);
}

// Ignoring case, a and A sort before b and B, so IndexOf of b is 2. Turning case sensitivity on
// resorts the list under the new comparison and makes IndexOf match exact case.
TEST(WideStringList, CaseSensitivityChangeResorts) {
    TWideStringList list = SortedList(DuplicatePolicy::dupAccept, {u"b", u"B", u"a", u"A"});
    EXPECT_EQ(list.IndexOf(u"b"), 2);
    list.SetCaseSensitive(true);
    auto texts = Texts(list);
    for (std::size_t i = 1; i < texts.size(); ++i) EXPECT_LE(list.CompareStrings(texts[i - 1], texts[i]), 0);
    EXPECT_EQ(list.Get(list.IndexOf(u"B")), u"B");
    EXPECT_EQ(list.Get(list.IndexOf(u"b")), u"b");
}

// The capacity grows by 4 while it is at most 8 (4, 8, 12), by 16 while it is at most 64 (28
// through 76), and then by a quarter of itself: 76 + 19 = 95 and 95 + 23 = 118.
TEST(WideStringList, GrowthRule) {
    TWideStringList list;
    std::vector<int> capacities;
    for (int i = 0; i < 100; ++i) {
        list.Add(u"x");
        if (capacities.empty() || capacities.back() != list.Capacity()) capacities.push_back(list.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
}

// OnChanging sees the count before a change and OnChange sees it after. Between BeginUpdate and
// EndUpdate neither event fires, not even at EndUpdate. Clearing the single item gives one pair of
// events, and clearing the empty list gives none.
TEST(WideStringList, EventsAndUpdates) {
    TWideStringList list;
    std::vector<std::string> log;
    list.OnChanging = [&](TWideStringList& l) { log.push_back("changing " + std::to_string(l.Count())); };
    list.OnChange = [&](TWideStringList& l) { log.push_back("changed " + std::to_string(l.Count())); };
    list.Add(u"a");
    EXPECT_EQ(log, (std::vector<std::string>{"changing 0", "changed 1"}));
    log.clear();
    list.BeginUpdate();
    list.Add(u"b");
    list.Delete(0);
    list.EndUpdate();
    EXPECT_TRUE(log.empty());
    list.Clear();
    list.Clear(); // empty: no events
    EXPECT_EQ(log.size(), 2u);
}

// Objects travel with their texts. Move(0, 2) takes a to the end with o1, and Exchange brings it
// back to 0. Adding the same strings twice to a dupIgnore list adds each text once, with its
// object.
TEST(WideStringList, MoveExchangeAndAddStringsKeepObjects) {
    int o1 = 0, o2 = 0;
    TWideStringList list;
    list.AddObject(u"a", &o1);
    list.AddObject(u"b", &o2);
    list.Add(u"c");
    list.Move(0, 2);
    EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"b", u"c", u"a"}));
    EXPECT_EQ(list.GetObject(2), &o1);
    list.Exchange(0, 2);
    EXPECT_EQ(list.GetObject(0), &o1);

    TWideStringList sorted = SortedList(DuplicatePolicy::dupIgnore, {});
    sorted.AddStrings(list);
    sorted.AddStrings(list);
    EXPECT_EQ(Texts(sorted), (std::vector<std::u16string>{u"a", u"b", u"c"}));
    EXPECT_EQ(sorted.GetObject(0), &o1);
    EXPECT_EQ(sorted.GetObject(1), &o2);
}

// CustomSort applies the comparer as given, here reversed, and keeps the duplicate b. Turning
// Sorted on then resorts the list ascending.
TEST(WideStringList, SortAndCustomSortOnlyWhenUnsorted) {
    TWideStringList list;
    for (auto t : {u"d", u"b", u"a", u"c", u"b"}) list.Add(t);
    list.CustomSort([](const TWideStringItem& a, const TWideStringItem& b) { return b.text.compare(a.text); });
    EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"d", u"c", u"b", u"b", u"a"}));
    list.SetSorted(true);
    EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"a", u"b", u"b", u"c", u"d"}));
}

// The two splitters differ in two places. LF CR is one break for SplitLinesUnicode but has an
// empty line between for SplitLinesSimple. A NUL stays inside a line for the first and ends the
// text for the second. Neither adds a line for a final break.
TEST(LineSplitting, Table) {
    struct Case {
        std::u16string text;
        std::vector<std::u16string> unicode; // line splitter
        std::vector<std::u16string> simple;  // simple splitting
    } cases[] = {
        {u"A\r\n\r\nB", {u"A", u"", u"B"}, {u"A", u"", u"B"}},
        {u"A\r\rB", {u"A", u"", u"B"}, {u"A", u"", u"B"}},
        {u"A\r\n", {u"A"}, {u"A"}},
        {u"A\n\rB", {u"A", u"B"}, {u"A", u"", u"B"}},
        {u"A\n\nB\n", {u"A", u"", u"B"}, {u"A", u"", u"B"}},
        {u"\r\nA", {u"", u"A"}, {u"", u"A"}},
        {std::u16string(u"A\0B\nC", 5), {std::u16string(u"A\0B", 3), u"C"}, {u"A"}},
        {u"", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> u, s;
        SplitLinesUnicode(c.text, u);
        SplitLinesSimple(c.text, s);
        EXPECT_EQ(u, c.unicode);
        EXPECT_EQ(s, c.simple);
    }
}

// GetText adds a mark only when asked and the list has lines, and it ends every line with CR LF.
// Both setters drop a leading U+FEFF, and LF CR counts as one break.
TEST(WideStringList, TextProperty) {
    TWideStringList list;
    EXPECT_EQ(list.GetText(true), u""); // no mark for an empty list
    list.SetTextStr(u"\xFEFF"
                    u"a\n\rb");
    EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(list.GetText(true), u"\xFEFF"
                                  u"a\r\nb\r\n");
    list.SetTextFromUnicode(u"\xFEFF"
                            u"x\ry");
    EXPECT_EQ(list.GetText(false), u"x\r\ny\r\n");
}

// A marked save writes the UTF-16LE mark and CR LF lines, and loading reads them back. Unmarked
// bytes are read as UTF-8. A UTF-8 mark, a big-endian mark or an empty file fail; old is added
// first to show the list ends up holding only the expected lines.
TEST(WideStringList, FileRoundTripAndMarks) {
    TTempFolder dir;
    TWideStringList list;
    list.Add(u"Grüße");
    list.Add(u"中文");
    std::string path = dir.Path("lines.txt");
    ASSERT_TRUE(list.SaveToFile(path, true));
    EXPECT_EQ(ReadBytes(path), "\xFF\xFE" + Le(u"Grüße\r\n中文\r\n"));
    TWideStringList back;
    EXPECT_TRUE(back.LoadFromFile(path));
    EXPECT_EQ(Texts(back), Texts(list));

    struct Case {
        std::string bytes;
        bool ok;
        std::vector<std::u16string> lines;
    } cases[] = {
        {"plain\r\nGr\xC3\xBC\xC3\x9F"
         "e",
         true,
         {u"plain", u"Grüße"}},
        {"\xEF\xBB\xBFutf8 with mark", false, {}},
        {"\xFE\xFF\0a", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        back.Add(u"old");
        EXPECT_EQ(back.LoadFromFile(dir.Write("in.txt", c.bytes)), c.ok);
        EXPECT_EQ(Texts(back), c.lines);
    }
    EXPECT_FALSE(back.LoadFromFile(dir.Path("missing.txt")));
}

// A read-only file is replaced, and an unmarked save writes bare UTF-16LE. A missing folder makes
// the save return false.
TEST(WideStringList, SaveReplacesReadOnlyFileAndFailsCleanly) {
    TTempFolder dir;
    std::string path = dir.Write("ro.txt", "old");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    TWideStringList list;
    list.Add(u"new");
    EXPECT_TRUE(list.SaveToFile(path, false));
    EXPECT_EQ(ReadBytes(path), Le(u"new\r\n"));
    EXPECT_FALSE(list.SaveToFile(dir.Path("no/such/folder/x.txt"), false));
}

// The split is at the first separator and the rest keeps any later ones. With no separator
// everything goes to head; a leading separator leaves head empty.
TEST(SplitOff, Table) {
    std::u16string head, rest;
    SplitOffAt(u"a=b=c", u'=', head, rest);
    EXPECT_EQ(head, u"a");
    EXPECT_EQ(rest, u"b=c");
    SplitOffAtSemicolon(u"abc", head, rest);
    EXPECT_EQ(head, u"abc");
    EXPECT_EQ(rest, u"");
    std::string h8, r8;
    SplitOffAtSemicolon(std::string_view(";x"), h8, r8);
    EXPECT_EQ(h8, "");
    EXPECT_EQ(r8, "x");
}
