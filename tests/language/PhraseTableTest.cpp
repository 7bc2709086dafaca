// Numbered phrase tables over the loaded phrase data.
#include "language/PhraseTable.h"
#include "PhraseFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

class PhraseTableTest : public LoadedPhraseSystemTest {};

TEST_F(PhraseTableTest, PhraseTables) {
    TPhraseTable* table = NewPhraseTable();
    table->Add(u"TestUnit", 0);
    table->Add(u"Datei %1 fehlt#13#Zeile zwei", 1);
    table->Add(u"ABGEBROCHEN", 2);
    table->Add(u"Abgebrochen", 3); // equal apart from case: dropped
    table->Add255Obj("Gr\xFC\xDF"
                     "e \x80",
                     4);
    table->Add255Obj(std::string(300, 'x'), 5);
    EXPECT_EQ(table->Phrase(3), u"");
    EXPECT_EQ(table->Phrase(4), u"Grüße €");
    EXPECT_EQ(table->Phrase(5).size(), 255u);
    EXPECT_EQ(table->Phrase(1), u"Datei %1 fehlt\rZeile zwei");
    EXPECT_EQ(table->PhraseWith(1, u"a.txt"), u"Datei a.txt fehlt\rZeile zwei");

    ASSERT_TRUE(SetProgramLanguage("EN"));
    EXPECT_EQ(table->Phrase(2), u"Cancelled");
    // Inserted text is not scanned again, even when it holds "%1" itself.
    EXPECT_EQ(table->PhraseWith(1, u"%1%1"), u"File %1%1 missing\rLine two");
    EXPECT_EQ(table->Phrase(77), u"");

    auto tables = RegisteredPhraseTables();
    EXPECT_NE(std::find(tables.begin(), tables.end(), table), tables.end());
}

TEST(PhraseTable, NumbersStayWithTheirTextsThroughSortedInserts) {
    TPhraseTable table;
    table.Add(u"Zebra", 1);
    table.Add(u"Affe", 2); // sorts first and shifts every entry after it
    table.Add(u"Maus", 3);
    table.Add(u"affe", 9);  // equal apart from case: neither text nor number is added
    table.Add(u"Biene", 3); // a number used twice: the first text in sorted order answers
    std::vector<std::pair<std::u16string, int>> rows;
    for (int i = 0; i < table.Count(); ++i) rows.emplace_back(table.Get(i), table.Number(i));
    EXPECT_EQ(rows,
              (std::vector<std::pair<std::u16string, int>>{{u"Affe", 2}, {u"Biene", 3}, {u"Maus", 3}, {u"Zebra", 1}}));
    EXPECT_EQ(table.Number(-1), 0);
    EXPECT_EQ(table.Number(table.Count()), 0);
    // Without phrase data a text stands for itself.
    EXPECT_EQ(table.Phrase(1), u"Zebra");
    EXPECT_EQ(table.Phrase(3), u"Biene");
    EXPECT_EQ(table.Phrase(9), u"");
}
