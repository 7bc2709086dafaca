// Fingerprints (reduction to grey values) and the pixel similarity of two fingerprints.
#include "tests/support/Pictures.h"

#include "engine/ImageCompare.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace imagecompare;

namespace {

int32_t Field(const TFingerprint& f, int i) {
    int32_t v = 0;
    std::memcpy(&v, f.data() + 4 * i, 4); // little-endian host
    return v;
}

// A fingerprint made directly: header and grey values from a function of (x, y).
template <class F> TFingerprint Print(int32_t w, int32_t h, F grey, int32_t sourceW = 0, int32_t sourceH = 0) {
    TFingerprint f(HeaderSize + static_cast<std::size_t>(w * h));
    const int32_t header[4] = {w, h, sourceW ? sourceW : w, sourceH ? sourceH : h};
    std::memcpy(f.data(), header, 16);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            f[HeaderSize + static_cast<std::size_t>(y * w + x)] = static_cast<uint8_t>(grey(x, y));
    return f;
}

uint8_t Base(int x, int y) { return static_cast<uint8_t>((x * 7 + y * 13) % 200 + 20); }

} // namespace

TEST(Reduce, HeaderAndSize) {
    struct TCase {
        int w, h;
        int32_t c, d; // expected reduced size; 0 = empty fingerprint
    } cases[] = {
        {100, 50, 100, 50},                           // fits: not reduced
        {200, 200, 200, 200},                         // exactly fits
        {400, 300, 200, 150}, {1000, 1005, 200, 200}, // width Trunc(199.0..) raised to 200
        {201, 10, 200, 9},    {10000, 1, 0, 0},       // no row left
        {1, 300, 0, 0},                               // no column left
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const TFingerprint f = Reduce(TBitmap24(c.w, c.h));
        if (c.c == 0) {
            EXPECT_TRUE(f.empty());
            continue;
        }
        ASSERT_EQ(f.size(), HeaderSize + static_cast<std::size_t>(c.c * c.d));
        EXPECT_EQ(Field(f, 0), c.c);
        EXPECT_EQ(Field(f, 1), c.d);
        EXPECT_EQ(Field(f, 2), c.w);
        EXPECT_EQ(Field(f, 3), c.h);
    }
}

TEST(Reduce, GreyValuesOfASmallPicture) {
    // (B + G + R) div 3, row by row from the top.
    const TBitmap24 bmp = MakeBitmap(3, 2, [](int x, int y, uint8_t& b, uint8_t& g, uint8_t& r) {
        const uint8_t px[2][3][3] = {{{10, 20, 31}, {255, 255, 255}, {0, 0, 2}},
                                     {{1, 1, 0}, {90, 0, 0}, {100, 101, 103}}};
        b = px[y][x][0];
        g = px[y][x][1];
        r = px[y][x][2];
    });
    const TFingerprint f = Reduce(bmp);
    const uint8_t header[16] = {3, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0};
    ASSERT_EQ(f.size(), 22u);
    EXPECT_EQ(0, std::memcmp(f.data(), header, 16));
    EXPECT_EQ(TFingerprint(f.begin() + 16, f.end()), (TFingerprint{20, 255, 0, 0, 30, 101}));
}

TEST(Reduce, AreaAveragesFollowTheSourceAreas) {
    // A grey value is its area's B + G + R sum div (3 x pixels). The widths give
    // areas of 5, 6, 10 and 32 pixels across (15 to 96 bytes of a row) and one
    // uneven split, so sums of whole and partial 16-byte pieces are all met.
    const struct { int w, h; } sizes[] = {{1000, 1005}, {1200, 210}, {2000, 333}, {6400, 200}, {2003, 419}};
    for (const auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        auto channel = [](int x, int y, int c) {
            return static_cast<uint8_t>((x * 37 + y * 101 + c * 59) * 2654435761u >> 24);
        };
        const TBitmap24 bmp = MakeBitmap(w, h, [&](int x, int y, uint8_t& b, uint8_t& g, uint8_t& r) {
            b = channel(x, y, 0);
            g = channel(x, y, 1);
            r = channel(x, y, 2);
        });
        const TFingerprint f = Reduce(bmp);
        const int c = Field(f, 0), d = Field(f, 1);
        ASSERT_EQ(c, 200);
        // Area edges: truncated running sums of the exact steps.
        auto edges = [](int from, int to) {
            std::vector<int> e;
            double at = 0;
            for (int i = 0; i <= to; ++i, at += double(from) / to) e.push_back(std::min(static_cast<int>(at), from));
            return e;
        };
        const std::vector<int> xs = edges(w, c), ys = edges(h, d);
        int wrong = 0;
        for (int oy = 0; oy < d; ++oy)
            for (int ox = 0; ox < c; ++ox) {
                uint64_t sum = 0, n = 0;
                for (int y = ys[oy]; y < ys[oy + 1]; ++y)
                    for (int x = xs[ox]; x < xs[ox + 1]; ++x, ++n)
                        sum += channel(x, y, 0) + channel(x, y, 1) + channel(x, y, 2);
                if (f[HeaderSize + static_cast<std::size_t>(oy * c + ox)] != static_cast<uint8_t>(sum / (3 * n)))
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PixelSimilarity, Cases) {
    auto same = [](int x, int y) { return Base(x, y); };
    // 6 of every 100 columns differ by 15 inside the coarse band (rows 28..71 of 100).
    auto band6 = [](int x, int y) { return Base(x, y) + ((y >= 28 && y <= 71 && x % 100 < 6) ? 15 : 0); };
    // Only the top margin differs strongly: coarse sees 100, the fine re-check does not.
    auto topMargin = [](int x, int y) { return y < 28 ? (Base(x, y) + 100) % 256 : Base(x, y); };
    // Below 100 rows the coarse margins are 28 % of the rows: 16 of 60.
    auto rows16to27 = [](int x, int y) { return y >= 16 && y < 28 ? (Base(x, y) + 100) % 256 : Base(x, y); };
    // 100 x 60: rows 28..31 equal. Fine pass 1 over the 30 even rows: rows 28 and 30
    // equal, and 970 more equal pixels out of 2800 elsewhere (rows 0..16 and 70 of
    // row 18): 2 x (200 + 970) good of 6000 = 39 %. Coarse pass 1 over the even
    // rows 16..42: 2 x (100 + 70 + 200) good of 2800 = 26 %.
    int equalLeft = 970;
    TFingerprint pass39a = Print(100, 60, [](int x, int y) { return Base(x, y); });
    TFingerprint pass39b = pass39a;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) {
            if (y >= 28 && y <= 31) continue;
            uint8_t& v = pass39b[HeaderSize + static_cast<std::size_t>(y * 100 + x)];
            if (y % 2 == 0 && equalLeft > 0) {
                --equalLeft;
                continue;
            }
            v = static_cast<uint8_t>(v + 50);
        }
    struct TCase {
        const char* label;
        TFingerprint a, b;
        int fine, coarse;
    } cases[] = {
        {"identical", Print(100, 100, same), Print(100, 100, same), 100, 100},
        {"heights 150 and 160", Print(100, 150, same), Print(100, 160, same), 0, 0},
        {"heights 100 and 105 (95 %)", Print(100, 100, same), Print(100, 105, same), 100, 100},
        {"heights 100 and 106 (94 %)", Print(100, 100, same), Print(100, 106, same), 0, 0},
        {"widths differ: the common columns count", Print(100, 100, same), Print(98, 100, same), 100, 100},
        {"widths 100 and 105 (95 %)", Print(100, 100, same), Print(105, 100, same), 100, 100},
        {"widths 100 and 106 (94 %)", Print(100, 100, same), Print(106, 100, same), 0, 0},
        {"a left-quarter crop is no match", Print(120, 200, same), Print(30, 200, same), 0, 0},
        {"coarse 97 reported as 95", Print(100, 100, same), Print(100, 100, band6), 99, 95},
        {"coarse 100, fine re-check with floor 95", Print(100, 100, same), Print(100, 100, topMargin), 72, 95},
        {"pass 1 below 40 is the result", pass39a, pass39b, 39, 26},
        {"small picture: coarse sees rows 16..27 of 60", Print(100, 60, same), Print(100, 60, rows16to27), 80, 57},
        {"clearly different", Print(100, 100, same), Print(100, 100, [](int x, int y) { return Base(x, y) + 60; }), 1,
         1},
        {"tiny identical pictures", Print(40, 30, same), Print(40, 30, same), 100, 100},
        {"header only", TFingerprint(16, 0), Print(10, 10, same), 0, 0},
        {"header promises more pixels than it has", Print(10, 10, same),
         [] {
             TFingerprint f = Print(10, 10, [](int, int) { return 0; });
             f.resize(60);
             return f;
         }(),
         0, 0},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(PixelSimilarity(c.a, c.b, true), c.fine) << c.label;
        EXPECT_EQ(PixelSimilarity(c.a, c.b, false), c.coarse) << c.label;
        EXPECT_EQ(PixelSimilarity(c.b, c.a, true), c.fine) << c.label << " (swapped)";
    }
}

TEST(PixelSimilarity, IdenticalPicturesScore100AtEveryHeight) {
    // Pictures as they come (heights 1..64, where the coarse margins meet in the
    // middle) and pictures reduced to such heights from much taller sources.
    struct TShape {
        int w, h;
    };
    std::vector<TShape> shapes;
    for (int h = 1; h <= 64; ++h) shapes.push_back({40, h});
    for (int h : {10, 20, 40, 290, 570, 600, 1200}) shapes.push_back({2000, h}); // 200 x 1 .. 200 x 120
    for (const TShape& s : shapes) {
        const TBitmap24 bmp =
            MakeBitmap(s.w, s.h, [](int x, int y, uint8_t& b, uint8_t& g, uint8_t& r) { b = g = r = Base(x, y); });
        const TFingerprint f = Reduce(bmp);
        ASSERT_GT(f.size(), HeaderSize) << s.w << " x " << s.h;
        EXPECT_EQ(PixelSimilarity(f, f, true), 100) << s.w << " x " << s.h << " fine";
        EXPECT_EQ(PixelSimilarity(f, f, false), 100) << s.w << " x " << s.h << " coarse";
    }
}

TEST(PixelSimilarity, CropOfAPortraitIsNoMatch) {
    // Real files: a 600 x 1000 portrait and its 150 x 1000 left quarter.
    TTempTree tree;
    const QImage portrait = PhotoLike(600, 1000, 4);
    const auto whole = ComputeFingerprint(tree.Write("whole.png", Encoded(portrait, "png")));
    const auto crop = ComputeFingerprint(tree.Write("crop.png", Encoded(portrait.copy(0, 0, 150, 1000), "png")));
    const auto smaller = ComputeFingerprint(tree.Write("small.jpg", Encoded(Resized(portrait, 300, 500), "jpeg", 85)));
    ASSERT_TRUE(whole && crop && smaller);
    for (bool fine : {true, false}) {
        EXPECT_EQ(PixelSimilarity(*whole, *crop, fine), 0) << fine;
        EXPECT_EQ(PixelSimilarity(*crop, *whole, fine), 0) << fine;
        EXPECT_GE(PixelSimilarity(*whole, *smaller, fine), 95) << fine; // the whole picture, smaller, still matches
    }
}

TEST(FingerprintStore, RecordsNamesAndDeletion) {
    TTempTree tree;
    const std::string folder = tree.Folder("tmp");
    const std::string png = tree.Write("a.png", Encoded(PhotoLike(400, 320, 1), "png"));
    const std::string text = tree.Write("b.png", "not a picture");
    TFingerprintStore store(folder);
    EXPECT_FALSE(store.IsOpen());
    // Nothing is opened for a file that is no picture.
    EXPECT_EQ(FingerprintOfFile(store, text), -1);
    EXPECT_FALSE(store.IsOpen());
    EXPECT_EQ(FingerprintOfFile(store, png), 1);
    EXPECT_EQ(FingerprintOfFile(store, png), 2);
    ASSERT_TRUE(store.IsOpen());
    const std::string base = store.BaseName();
    const std::string name = std::filesystem::path(base).filename().string();
    ASSERT_EQ(name.substr(0, 8), "Quillon ");
    EXPECT_LE(name.size() - 8, 15u);
    EXPECT_TRUE(std::filesystem::exists(base + ".hbi"));
    EXPECT_TRUE(std::filesystem::exists(base + ".hbd"));
    EXPECT_EQ(std::filesystem::file_size(base + ".hbd"), 2 * (16 + 200u * 160));

    TFingerprint pivot;
    ASSERT_TRUE(store.Read(1, pivot));
    EXPECT_EQ(PixelSimilarity(store, pivot, 2, true), 100);
    EXPECT_EQ(PixelSimilarity(store, pivot, 0, true), 0);
    EXPECT_EQ(PixelSimilarity(store, pivot, 3, true), 0); // no such record
    EXPECT_EQ(PixelSimilarity(store, TFingerprint(16, 0), 2, true), 0);

    // A second store at the same moment gets a name of its own.
    TFingerprintStore other(folder);
    ASSERT_TRUE(other.EnsureOpen());
    EXPECT_NE(other.BaseName(), base);

    store.CloseAndDelete();
    EXPECT_FALSE(std::filesystem::exists(base + ".hbi"));
    EXPECT_FALSE(std::filesystem::exists(base + ".hbd"));
    EXPECT_EQ(PixelSimilarity(store, pivot, 2, true), 0); // closed
}

TEST(FingerprintStore, FilesGoAtOnceOnTheWayOut) {
    // What a second Ctrl+C does before the program ends: no store file stays behind.
    TTempTree tree;
    const std::string folder = tree.Folder("tmp");
    TFingerprintStore store(folder);
    ASSERT_GT(store.Add(TFingerprint(40, 7)), 0);
    ASSERT_EQ(store.Mode(), StoreMode::OnDisk);
    ASSERT_FALSE(std::filesystem::is_empty(folder));
    RemoveStoreFilesNow();
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    store.CloseAndDelete(); // and the normal way out after it is harmless
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}
