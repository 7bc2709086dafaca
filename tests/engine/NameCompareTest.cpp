#include <gtest/gtest.h>

#include "engine/NameCompare.h"

using namespace namecompare;

TEST(NamesSimilar, Table) {
    struct TCase {
        const char *a, *b;
        int minimum, length;
        bool diffExts, expected;
    } cases[] = {
        {"report.doc", "REPORT.DOC", 100, 0, false, true},
        {"report.doc", "report.pdf", 100, 0, false, false},
        {"report.doc", "report.pdf", 100, 0, true, true},
        {"report.doc", "report.pdf", 90, 0, false, true},  // same type group
        {"report.doc", "report.txt", 90, 0, false, false}, // no group
        {"a/Copy of report.doc", "b/report.doc", 99, 0, false, true},
        {"Copy of report.doc", "report.doc", 100, 0, false, false},
        {"abcdefghij.txt", "abcdefghix.txt", 90, 0, false, true},
        {"abcdefghij.txt", "abcdefghix.txt", 91, 0, false, false},
        {"abc.txt", "abcdefghijklm.txt", 60, 0, false, false}, // lengths differ by 10
        {"holiday-2010-a.jpg", "holiday-2010-b.jpg", 100, 8, false, true},
        {"holiday-2010-a.jpg", "holiday-2010-b.jpg", 100, 0, false, false},
        {"README", "readme", 100, 0, false, true},
        {"straße.txt", "STRASSE.txt", 100, 0, false, true}, // the locale's upper case
        {"report (2).doc", "report.doc", 90, 0, false, true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(NamesSimilar(c.a, c.b, c.minimum, c.length, c.diffExts), c.expected)
            << c.a << " / " << c.b << " @" << c.minimum;
}

TEST(NamesSimilar, BytesThatAreNoTextStayDistinct) {
    EXPECT_FALSE(NamesSimilar("a\xff.txt", "a\xfe.txt", 100, 0, false));
    EXPECT_TRUE(NamesSimilar("a\xff.txt", "A\xff.TXT", 100, 0, false));
}

TEST(StripCopyMarkers, Examples) {
    struct TCase {
        std::u16string in, out;
        bool removed;
    } cases[] = {
        {u"COPY OF REPORT", u"REPORT", true},
        {u"COPY (2) OF REPORT", u"REPORT", true},
        {u"KOPIE VON KOPIE VON BRIEF", u"BRIEF", true},
        {u"REPORT (2)", u"REPORT", true},
        {u"REPORT (7)", u"REPORT (7)", false},
        {u"COPY OFREPORT", u"COPY OFREPORT", false},
        {u"  COPY OF X", u"X", true},
        {u"COPY OF", u"COPY OF", false}, // shorter than 9 characters
    };
    for (const TCase& c : cases) {
        std::u16string s = c.in;
        EXPECT_EQ(StripCopyMarkers(s), c.removed);
        EXPECT_EQ(s, c.out);
    }
}

TEST(DistancePercent, Table) {
    EXPECT_EQ(DistancePercent(u"", u""), 0);
    EXPECT_EQ(DistancePercent(u"", u"A"), 100);
    EXPECT_EQ(DistancePercent(u"KITTEN", u"SITTING"), 42); // 3 × 100 div 7
    EXPECT_EQ(DistancePercent(u"ABC", u"ABCDEFGHIJKLM"), 100);
    EXPECT_EQ(DistancePercent(u"ABCDEFGHIJ", u"ABCDEFGHIX"), 10);
}

TEST(TypeGroup, Groups) {
    EXPECT_EQ(TypeGroup(u"PDF"), 1);
    EXPECT_EQ(TypeGroup(u"JPEG"), 2);
    EXPECT_EQ(TypeGroup(u"WAV"), 3);
    EXPECT_EQ(TypeGroup(u"M4V"), 4);
    EXPECT_EQ(TypeGroup(u"ISO"), 5);
    EXPECT_EQ(TypeGroup(u"TXT"), 0);
    EXPECT_EQ(TypeGroup(u"JP"), 0); // part of an entry is no entry
    EXPECT_EQ(TypeGroup(u""), 0);
}
