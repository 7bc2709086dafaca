/*
 * Checks the name comparison routines against fixed cases and against a plain reference.
 * NamesSimilar is tried on pairs of paths with a minimum percent, a length argument and a flag for
 * differing extensions. StripCopyMarkers, DistancePercent and TypeGroup each get tables of inputs
 * and expected results. The largest test builds random UTF-16 names and edited copies of them. It
 * then requires TNameMatcher::Similar to agree with 100 minus DistancePercent at every minimum
 * from 0 to 100, and BoundedDistance to agree with a full-table Levenshtein distance.
 */
#include <gtest/gtest.h>

#include "engine/NameCompare.h"

#include <algorithm>
#include <random>
#include <vector>

using namespace namecompare;

// Each row holds the two names, the minimum percent, the fourth argument, whether differing
// extensions are allowed, and the expected verdict.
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
    // The message names the pair and the minimum, so a failing row can be told apart from the
    // rest.
    for (const TCase& c : cases)
        EXPECT_EQ(NamesSimilar(c.a, c.b, c.minimum, c.length, c.diffExts), c.expected)
            << c.a << " / " << c.b << " @" << c.minimum;
}

// \xff and \xfe are no valid UTF-8, so they must not match each other, while the same byte in both
// names still matches as the case of the letters around it changes.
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
    // StripCopyMarkers changes its argument in place, so each row works on a copy and checks both
    // the returned flag and the text left behind.
    for (const TCase& c : cases) {
        std::u16string s = c.in;
        EXPECT_EQ(StripCopyMarkers(s), c.removed);
        EXPECT_EQ(s, c.out);
    }
}

TEST(DistancePercent, Table) {
    EXPECT_EQ(DistancePercent(u"", u""), 0);
    // Against an empty name every character is an edit: 1 × 100 div 1 gives 100.
    EXPECT_EQ(DistancePercent(u"", u"A"), 100);
    EXPECT_EQ(DistancePercent(u"KITTEN", u"SITTING"), 42); // 3 × 100 div 7
    EXPECT_EQ(DistancePercent(u"ABC", u"ABCDEFGHIJKLM"), 100);
    EXPECT_EQ(DistancePercent(u"ABCDEFGHIJ", u"ABCDEFGHIX"), 10);
}

// The matcher's early-exit distances against the full table, over random names
// and their edited copies, at every minimum. The alphabet mixes ASCII, letters
// beyond it, surrogate pairs and the lone surrogates that stand for bytes that
// are no UTF-8; lengths cross the 64 characters of the bit-parallel word.
TEST(NameMatcher, DecidesAsTheFullTableAtEveryMinimum) {
    const std::u16string alphabet = u"AB C.-1\u00c4\u00df\u4e2d\xdcff\xd83d\xde00";
    // A fixed seed gives the same pairs on every run, so a failure can be reproduced.
    std::mt19937 rng(7);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    // d[i][j] is the fewest inserts, deletes and replacements that turn the first i characters of
    // a into the first j of b; the first row and column count only inserts or deletes.
    auto plainDistance = [](std::u16string_view a, std::u16string_view b) {
        std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
        for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = static_cast<int>(i);
        for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = static_cast<int>(j);
        for (std::size_t i = 1; i <= a.size(); ++i)
            for (std::size_t j = 1; j <= b.size(); ++j)
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
        return d[a.size()][b.size()];
    };
    // Edge pairs come first: empty names, exactly 64 characters, one past it, and lone surrogates.
    std::vector<std::pair<std::u16string, std::u16string>> pairs = {
        {u"", u""},
        {u"", u"A"},
        {u"A", u""},
        {u"KITTEN", u"SITTING"},
        {u"ABC", u"ABCDEFGHIJKLM"},
        {std::u16string(64, u'A'), std::u16string(64, u'A')},
        {std::u16string(64, u'A'), std::u16string(63, u'A') + u'B'},
        {std::u16string(65, u'A'), std::u16string(60, u'A')},
        {std::u16string(70, u'\xdcff'), std::u16string(69, u'\xdcff') + u'\xdcfe'},
    };
    for (int k = 0; k < 1500; ++k) {
        std::u16string a;
        // Every fifth name is 55 to 74 long, so it crosses the 64-character word; the others are 0
        // to 23 long.
        const std::size_t length = k % 5 == 0 ? 55 + pick(20) : pick(24);
        for (std::size_t i = 0; i < length; ++i) a += alphabet[pick(alphabet.size())];
        std::u16string b = a;
        // Up to five random edits, so the distance from a to b is at most that count.
        for (std::size_t e = pick(6); e > 0; --e) {
            // On an empty b the position is 0, so an insert still works; erase and replace are
            // skipped.
            const std::size_t at = b.empty() ? 0 : pick(b.size());
            const char16_t c = alphabet[pick(alphabet.size())];
            switch (pick(3)) {
            case 0:
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), c);
                break;
            case 1:
                if (!b.empty()) b.erase(at, 1);
                break;
            default:
                if (!b.empty()) b[at] = c;
                break;
            }
        }
        pairs.emplace_back(std::move(a), std::move(b));
    }
    for (const auto& [a, b] : pairs) {
        const int percent = DistancePercent(a, b);
        const int distance = plainDistance(a, b);
        TNameParts pa, pb;
        pa.name = pa.stripped = a;
        pb.name = pb.stripped = b;
        // For KITTEN and SITTING the percent is 42, so Similar must hold for minimums up to 58 and
        // fail from 59 on.
        for (int minimum = 0; minimum <= 100; ++minimum)
            ASSERT_EQ(TNameMatcher(pa, minimum, false).Similar(pb), 100 - percent >= minimum)
                << "minimum " << minimum << ", lengths " << a.size() << " and " << b.size();
        // Within the limit the bounded distance must be exact; above it, any value over the limit
        // passes, which leaves the function free to stop early.
        for (int limit = 0; limit <= 12; ++limit) {
            const int bounded = BoundedDistance(a, b, limit);
            if (distance <= limit) ASSERT_EQ(bounded, distance) << "limit " << limit;
            else ASSERT_GT(bounded, limit) << "limit " << limit;
        }
    }
}

// Extensions go in upper case without a dot, and anything outside every group gives 0.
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
