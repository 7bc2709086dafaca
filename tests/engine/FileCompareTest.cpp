#include "tests/support/TempTree.h"

#include "engine/FileCompare.h"

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <sys/stat.h>

using namespace filecompare;

TEST(QuickChecksum, SumsLittleEndianWordsAndAvoidsReservedValues) {
    TTempTree t;
    TCompareBuffers buffers;
    struct TCase {
        std::string bytes;
        int32_t expected;
    } cases[] = {
        {"abc", 0x636261},                                            // a short last word is padded with zeros
        {std::string("\x01\x00\x00\x00\x02\x00\x00\x00\x07", 9), 10}, // so the trailing byte counts
        {std::string("\x00\x00\x00", 3), 1},                          // sum 0 is reported as 1
        {std::string("\xff\xff\xff\xff", 4), 1},                      // -1 is reserved for unreadable
        {std::string("\x01\x00\x00\x00\xff\xff\xff\xff", 8), 1},      // wraps to 0
    };
    for (const TCase& c : cases) EXPECT_EQ(QuickChecksum(buffers, t.Write("f", c.bytes)), c.expected);

    // Only the first 30720 bytes count.
    std::string a = Bytes(40000, 1), b = a;
    b[35000] ^= 1;
    EXPECT_EQ(QuickChecksum(buffers, t.Write("a", a)), QuickChecksum(buffers, t.Write("b", b)));
    b[100] ^= 1;
    EXPECT_NE(QuickChecksum(buffers, t.Write("a", a)), QuickChecksum(buffers, t.Write("b", b)));
}

// The word sum against a byte-by-byte sum, at every tail length around the
// word and lane boundaries and around the 30720-byte cut.
TEST(QuickChecksum, MatchesAPlainByteSumAtEveryLength) {
    TTempTree t;
    TCompareBuffers buffers;
    auto plain = [](const std::string& bytes) {
        const std::size_t n = std::min<std::size_t>(bytes.size(), QuickChecksumBytes);
        uint32_t sum = 0;
        for (std::size_t i = 0; i < n; ++i) sum += uint32_t(static_cast<unsigned char>(bytes[i])) << (8 * (i % 4));
        const auto result = static_cast<int32_t>(sum);
        return (result == 0 || result == -1) ? 1 : result;
    };
    std::vector<std::size_t> sizes;
    for (std::size_t s = 1; s <= 40; ++s) sizes.push_back(s);
    for (std::size_t s : {4093u, 4096u, 4099u, 30703u, 30719u, 30720u, 30721u, 65537u}) sizes.push_back(s);
    for (std::size_t s : sizes) {
        const std::string bytes = Bytes(s, static_cast<uint32_t>(s));
        EXPECT_EQ(QuickChecksum(buffers, t.Write("f", bytes)), plain(bytes)) << s << " bytes";
    }
}

TEST(QuickChecksum, UnreadableInputsGiveMinusOne) {
    TTempTree t;
    TCompareBuffers buffers;
    EXPECT_EQ(QuickChecksum(buffers, t.Path("missing")), -1);
    t.Folder("dir");
    EXPECT_EQ(QuickChecksum(buffers, t.Path("dir")), -1);
    // A FIFO must neither be read nor block the open.
    ASSERT_EQ(::mkfifo(t.Path("fifo").c_str(), 0600), 0);
    EXPECT_EQ(QuickChecksum(buffers, t.Path("fifo")), -1);
    std::filesystem::create_symlink(t.Write("target", "abcd"), t.Path("link"));
    EXPECT_EQ(QuickChecksum(buffers, t.Path("link")), -1);
}

// Checksums made ahead must be those the caller would have read, whichever
// side gets to a file first; files outside the order are left to the caller.
TEST(ChecksumAhead, HandsOverTheCallersChecksums) {
    TTempTree t;
    TCompareBuffers buffers;
    std::vector<std::string> paths;
    for (int i = 0; i < 200; ++i)
        paths.push_back(t.Write("f" + std::to_string(i), Bytes(static_cast<std::size_t>(i * 37 % 900 + 1), i)));
    paths.push_back(t.Path("missing"));
    ASSERT_EQ(::mkfifo(t.Path("fifo").c_str(), 0600), 0);
    paths.push_back(t.Path("fifo"));
    std::vector<int32_t> expected;
    for (const std::string& p : paths) expected.push_back(QuickChecksum(buffers, p));
    EXPECT_EQ(expected[200], -1);
    EXPECT_EQ(expected[201], -1);

    std::vector<uint32_t> order; // all but every tenth file
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (i % 10 != 3) order.push_back(i);
    struct TPattern {
        const char* label;
        bool reverse;
    } patterns[] = {{"as the helper goes", false}, {"against the helper", true}};
    for (const TPattern& pattern : patterns)
        for (int round = 0; round < 10; ++round) {
            TChecksumAhead ahead(paths, order);
            for (std::size_t k = 0; k < paths.size(); ++k) {
                const std::size_t i = pattern.reverse ? paths.size() - 1 - k : k;
                const std::optional<int32_t> made = ahead.Take(i);
                if (i % 10 == 3) {
                    EXPECT_FALSE(made) << pattern.label << " " << i;
                } else if (made) {
                    EXPECT_EQ(*made, expected[i]) << pattern.label << " " << i;
                }
            }
        }
    // Gone before the helper is through: it stops without reading on.
    { TChecksumAhead early(paths, order); }
}

// Within a group only a file whose first 4 KiB no other file shares may get
// another value than its quick checksum; identical files always get equal
// ones, also when the caller claims some of the group first.
TEST(ChecksumAhead, FilesThatMayBeIdenticalGetTheirQuickChecksums) {
    TTempTree t;
    TCompareBuffers buffers;
    const std::string x = Bytes(10000, 3);
    std::string lateDiff = x, earlyDiff = x;
    lateDiff[6000] ^= 1;
    earlyDiff[10] ^= 1;
    // Group 0: two identical files, one sharing their start, one with its own
    // start, one unreadable. Group 1: other files of 5000 bytes, one pair equal.
    const std::vector<std::string> paths = {
        t.Write("x1", x),
        t.Write("x2", x),
        t.Write("late", lateDiff),
        t.Write("early", earlyDiff),
        t.Path("gone"),
        t.Write("y1", Bytes(5000, 9)),
        t.Write("y2", Bytes(5000, 9)),
        t.Write("z", Bytes(5000, 4)),
    };
    const std::vector<uint32_t> order = {0, 1, 2, 3, 4, 5, 6, 7}, ends = {5, 8};
    const std::vector<std::size_t> mayMatch = {0, 1, 2, 5, 6};
    for (int round = 0; round < 20; ++round) {
        TChecksumAhead ahead(paths, order, ends);
        std::vector<int32_t> got(paths.size(), 0);
        // Odd rounds claim files from the end at once: the caller reads those itself.
        for (std::size_t k = 0; k < paths.size(); ++k) {
            const std::size_t i = round % 2 ? paths.size() - 1 - k : k;
            const std::optional<int32_t> made = ahead.Take(i);
            got[i] = made ? *made : QuickChecksum(buffers, paths[i]);
        }
        for (std::size_t i : mayMatch) EXPECT_EQ(got[i], QuickChecksum(buffers, paths[i])) << round << " " << i;
        EXPECT_EQ(got[4], -1) << round;
        EXPECT_NE(got[3], -1) << round;
        EXPECT_NE(got[7], -1) << round;
    }
}

TEST(IdenticalContents, ComparesWholeFilesInChunks) {
    TTempTree t;
    TCompareBuffers buffers;
    const std::string big = Bytes(300000, 7);
    std::string lateDiff = big;
    lateDiff[299999] ^= 0x40;
    std::string earlyDiff = big;
    earlyDiff[10] ^= 1;
    const std::string a = t.Write("a", big);
    EXPECT_TRUE(IdenticalContents(buffers, a, t.Write("same", big)));
    EXPECT_FALSE(IdenticalContents(buffers, a, t.Write("late", lateDiff)));
    EXPECT_FALSE(IdenticalContents(buffers, a, t.Write("early", earlyDiff)));
    EXPECT_FALSE(IdenticalContents(buffers, a, t.Write("shorter", big.substr(0, 299999))));
    EXPECT_FALSE(IdenticalContents(buffers, a, t.Path("missing")));

    // Cancel between chunks answers "not identical".
    int calls = 0;
    EXPECT_FALSE(IdenticalContents(buffers, a, t.Path("same"), [&] { return ++calls >= 1; }));
    EXPECT_EQ(calls, 1);
    // 300,000 bytes: a first chunk of 30720, then the rest in one chunk — one check between them.
    calls = 0;
    EXPECT_TRUE(IdenticalContents(buffers, a, t.Path("same"), [&] {
        ++calls;
        return false;
    }));
    EXPECT_EQ(calls, 1);
}

// A file written to while it is compared matches in the bytes read but is no
// longer what was compared: grown, or rewritten in place with a new time.
TEST(IdenticalContents, FileChangedDuringTheComparisonIsNoMatch) {
    struct TCase {
        const char* label;
        std::function<void(const std::string&)> change;
    } cases[] = {
        {"grown by 5 bytes",
         [](const std::string& path) { std::ofstream(path, std::ios::binary | std::ios::app) << "12345"; }},
        {"same size, new time",
         [](const std::string& path) {
             const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        TTempTree t;
        TCompareBuffers buffers;
        const std::string big = Bytes(300000, 3);
        const std::string a = t.Write("a", big), b = t.Write("b", big);
        bool changed = false;
        EXPECT_FALSE(IdenticalContents(buffers, a, b, [&] {
            if (!changed) c.change(b);
            changed = true;
            return false;
        }));
        EXPECT_TRUE(changed);
        EXPECT_TRUE(IdenticalContents(buffers, a, a)); // unchanged files still match
    }
}

// The exact loop keeps its pivot open for all candidates: each test reads it
// from its start again, and a pivot written to since its opening matches nothing.
TEST(IdenticalContents, KeptFileIsReadFromItsStartForEveryTest) {
    TTempTree t;
    TCompareBuffers buffers;
    for (const std::size_t size : {std::size_t{700}, std::size_t{1200000}}) {
        SCOPED_TRACE(size);
        const std::string body = Bytes(size, 5);
        std::string lateDiff = body;
        lateDiff[size - 1] ^= 1;
        const std::string tag = std::to_string(size);
        const std::string pivotPath = t.Write("pivot" + tag, body);
        TComparedFile pivot;
        ASSERT_TRUE(pivot.Open({AT_FDCWD, pivotPath.c_str()}));
        const auto against = [&](const std::string& path) {
            TComparedFile other;
            other.Open({AT_FDCWD, path.c_str()});
            return IdenticalContents(buffers, pivot, other);
        };
        const std::string same = t.Write("same" + tag, body);
        EXPECT_TRUE(against(same));
        EXPECT_FALSE(against(t.Write("late" + tag, lateDiff)));
        EXPECT_TRUE(against(same));
        EXPECT_FALSE(against(t.Path("missing")));
        std::ofstream(pivotPath, std::ios::binary | std::ios::app) << "x";
        EXPECT_FALSE(against(t.Write("grown" + tag, body + "x")));
    }
    TComparedFile folder;
    EXPECT_FALSE(folder.Open({AT_FDCWD, t.Path("").c_str()}));
}

TEST(SizeSimilarity, TruncatesTheRatio) {
    struct TCase {
        uint64_t a, b;
        int expected;
    } cases[] = {{199, 199, 0},   {200, 200, 100},  {200, 400, 50},
                 {999, 1000, 99}, {1000, 3000, 33}, {5000000000ULL, 5000000000ULL, 100},
                 {3, 5000, 0}};
    for (const TCase& c : cases) {
        EXPECT_EQ(SizeSimilarity(c.a, c.b), c.expected) << c.a << " " << c.b;
        EXPECT_EQ(SizeSimilarity(c.b, c.a), c.expected);
    }
}

TEST(PatternSearch, FindsTheFirstOffset) {
    auto find = [](std::string_view p, std::string_view r) {
        return PatternSearch(reinterpret_cast<const unsigned char*>(p.data()), static_cast<int64_t>(p.size()),
                             reinterpret_cast<const unsigned char*>(r.data()), static_cast<int64_t>(r.size()));
    };
    EXPECT_EQ(find("abcd", "xxabcdabcd"), 2);
    EXPECT_EQ(find("ab", "xxab"), 2);
    EXPECT_EQ(find("abcde", "abcd"), -1);
    EXPECT_EQ(find("abcd", "abcabcabd"), -1);
    EXPECT_EQ(find("", "abc"), -1);
    EXPECT_EQ(find("abcd", "abcd"), 0);
    EXPECT_EQ(PatternSearch(nullptr, 3, reinterpret_cast<const unsigned char*>("abc"), 3), -1);
}

TEST(BlockSimilarity, SlicesOfTheSmallerFileInTheLarger) {
    TTempTree t;
    const std::string base = Bytes(4000, 3);
    struct TCase {
        std::string a, b;
        int expected;
    } cases[] = {
        {base.substr(0, 399), base.substr(0, 399), -1}, // below 400 bytes
        {base.substr(0, 2000), base, 50},               // the start of the other: 20 × 100 / 4000
        {base, base, 100},
        {Bytes(4000, 4), base, -1}, // nothing matches: early exit after ten blocks
    };
    for (const TCase& c : cases) {
        TFileBlockReader a, b;
        ASSERT_TRUE(a.Open(t.Write("a", c.a)));
        ASSERT_TRUE(b.Open(t.Write("b", c.b)));
        ErrorSide side;
        EXPECT_EQ(a.BlockSimilarity(b, side), c.expected) << c.a.size() << " " << c.b.size();
        EXPECT_EQ(side, ErrorSide::None);
    }
    // Blocks found out of order still count: halves swapped.
    TFileBlockReader a, b;
    ASSERT_TRUE(a.Open(t.Write("a", base)));
    ASSERT_TRUE(b.Open(t.Write("b", base.substr(2000) + base.substr(0, 2000))));
    ErrorSide side;
    EXPECT_EQ(a.BlockSimilarity(b, side), 100);
}

TEST(BlockReader, LoadStatusesAndReuse) {
    TTempTree t;
    TFileBlockReader r;
    EXPECT_EQ(r.Load(10, 0), LoadStatus::NotOpen);
    EXPECT_FALSE(r.Open(t.Path("missing")));
    ASSERT_TRUE(r.Open(t.Write("f", Bytes(1000, 9))));
    EXPECT_TRUE(r.Open(t.Path("f"))); // same path: nothing happens
    EXPECT_EQ(r.Load(10, 995), LoadStatus::NotOpen);
    EXPECT_EQ(r.Load(-1, 0), LoadStatus::NotOpen);
    EXPECT_EQ(r.LoadAll(), LoadStatus::Done);
    // The whole file is in memory now; parts are served from it even after the file is gone.
    std::filesystem::remove(t.Path("f"));
    LoadStatus st;
    const unsigned char* p = r.Block(10, 990, st);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 10), Bytes(1000, 9).substr(990, 10));
}

TEST(Mp3Similarity, IgnoresTagsAtBothEnds) {
    TTempTree t;
    const std::string audio = Bytes(1200000, 11);
    // Same audio, different tags of equal size at start and end.
    const std::string a = Bytes(51200, 1) + audio + Bytes(51200, 2);
    const std::string b = Bytes(51200, 3) + audio + Bytes(51200, 4);
    TFileBlockReader ra, rb;
    ASSERT_TRUE(ra.Open(t.Write("a.mp3", a)));
    ASSERT_TRUE(rb.Open(t.Write("b.mp3", b)));
    ErrorSide side;
    EXPECT_EQ(ra.Mp3Similarity(rb, 80, side), static_cast<int>((b.size() - 102400) * 100 / a.size()));

    TFileBlockReader small1, small2;
    ASSERT_TRUE(small1.Open(t.Write("c.mp3", Bytes(900000, 5))));
    ASSERT_TRUE(small2.Open(t.Write("d.mp3", Bytes(900000, 5))));
    EXPECT_EQ(small1.Mp3Similarity(small2, 80, side), -1);

    TFileBlockReader other;
    ASSERT_TRUE(other.Open(t.Write("e.mp3", Bytes(a.size(), 6))));
    EXPECT_EQ(ra.Mp3Similarity(other, 80, side), 0); // same size, different audio
}
