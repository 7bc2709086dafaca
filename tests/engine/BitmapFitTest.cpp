// Bitmap fitting for display and the vertical gradient.
#include "tests/support/Pictures.h"

#include "engine/BitmapFit.h"

#include <gtest/gtest.h>

using namespace bitmapfit;

namespace {

// A bitmap whose three channels all carry value(x, y).
template <class F> TBitmap24 Grey(int w, int h, F value) {
    return MakeBitmap(
        w, h, [&](int x, int y, uint8_t& b, uint8_t& g, uint8_t& r) { b = g = r = static_cast<uint8_t>(value(x, y)); });
}

std::vector<int> Channel0(const TBitmap24& bmp) {
    std::vector<int> v;
    for (int y = 0; y < bmp.height; ++y)
        for (int x = 0; x < bmp.width; ++x) v.push_back(bmp.Pixel(x, y)[0]);
    return v;
}

} // namespace

TEST(BitmapFit, HalveRoundsOnlyAThreeRemainderUp) {
    // 2 x 2 blocks with sums 3, 2, 5, 11: (s + 1) div 4 when s mod 4 = 3, else s div 4.
    const int px[4][4] = {{0, 1, 0, 0}, {1, 1, 0, 2}, {1, 1, 3, 3}, {1, 2, 3, 2}};
    TBitmap24 bmp = Grey(4, 4, [&](int x, int y) { return px[y][x]; });
    Halve(bmp);
    ASSERT_EQ(bmp.width, 2);
    ASSERT_EQ(bmp.height, 2);
    EXPECT_EQ(Channel0(bmp), (std::vector<int>{1, 0, 1, 3}));
}

TEST(BitmapFit, HalveOddSidesAndTooSmall) {
    // Width 5: the last output column takes column 2 twice; column 3 and 4 are not used.
    TBitmap24 bmp = Grey(5, 4, [](int x, int) { return std::vector<int>{0, 4, 8, 200, 100}[x]; });
    Halve(bmp);
    ASSERT_EQ(bmp.width, 2);
    EXPECT_EQ(Channel0(bmp), (std::vector<int>{2, 8, 2, 8}));
    // Height 5 likewise: the last output row takes row 2 twice.
    bmp = Grey(4, 5, [](int, int y) { return std::vector<int>{0, 4, 8, 200, 100}[y]; });
    Halve(bmp);
    EXPECT_EQ(Channel0(bmp), (std::vector<int>{2, 2, 8, 8}));
    // A side below 2 after halving: nothing happens.
    bmp = Grey(5, 3, [](int x, int) { return x; });
    Halve(bmp);
    EXPECT_EQ(bmp.width, 5);
    EXPECT_EQ(bmp.height, 3);
}

TEST(BitmapFit, SampleDownAndShrink) {
    TBitmap24 bmp = Grey(10, 10, [](int x, int y) { return 10 * y + x; });
    SampleDown(bmp, 5, 5);
    ASSERT_EQ(bmp.width, 5);
    ASSERT_EQ(bmp.height, 5);
    EXPECT_EQ(bmp.Pixel(1, 0)[0], 2);
    EXPECT_EQ(bmp.Pixel(4, 4)[0], 88);

    // 10 columns to 4: columns 0, 2, 5, 7; a skipped column is averaged in (sum >> 1).
    bmp = Grey(10, 1, [](int x, int) { return 10 * x + 1; });
    Shrink(bmp, 4, 1);
    ASSERT_EQ(bmp.width, 4);
    ASSERT_EQ(bmp.height, 1);
    EXPECT_EQ(Channel0(bmp), (std::vector<int>{1, (11 + 21) >> 1, (41 + 51) >> 1, (61 + 71) >> 1}));
    // Rows likewise, after the columns.
    bmp = Grey(1, 10, [](int, int y) { return 10 * y + 1; });
    Shrink(bmp, 1, 4);
    EXPECT_EQ(Channel0(bmp), (std::vector<int>{1, 16, 46, 66}));
}

TEST(BitmapFit, FitTakesTheDocumentedRoute) {
    struct TCase {
        int w, h, a, b;
        bool changed;
        int outW, outH;
    } cases[] = {
        {100, 80, 100, 100, false, 100, 80},  // fits already
        {1000, 800, 100, 100, true, 100, 80}, // scale 0.1: sample down to 200 x 160, then halve
        {400, 400, 100, 100, true, 100, 100}, // scale 0.25: halve, then 0.5: halve
        {300, 300, 100, 100, true, 100, 100}, // scale 0.33: shrink to 200 x 200, then halve
        {150, 100, 100, 100, true, 100, 66},  // scale 0.67: shrink
        {3, 500, 100, 100, true, 1, 100},     // too thin to halve: shrunk into the box at the end
        {374, 3, 50, 101, true, 50, 1},       // sampled down to 100 x 1, which cannot be halved
        {5, 1, 1, 1, true, 1, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        TBitmap24 bmp(c.w, c.h);
        const bool changed = Fit(bmp, c.a, c.b);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(bmp.width, c.outW);
        EXPECT_EQ(bmp.height, c.outH);
    }
    TBitmap24 empty;
    EXPECT_FALSE(Fit(empty, 10, 10));
}

TEST(BitmapFit, EveryPictureEndsInsideTheBox) {
    // Thin, flat, tiny and ordinary pictures into boxes of many shapes: the
    // result fits, keeps at least one pixel per side and is never enlarged.
    const int sizes[][2] = {{3, 500}, {374, 3},   {1, 1000},  {1000, 1},  {2, 3},     {5, 1}, {10000, 2},
                            {2, 999}, {640, 480}, {401, 399}, {97, 1500}, {1500, 97}, {7, 7}};
    const int boxes[][2] = {{100, 100}, {50, 101}, {1, 1}, {7, 3}, {3, 7}, {300, 200}, {2, 1000}, {1000, 2}};
    for (const auto& s : sizes)
        for (const auto& box : boxes) {
            SCOPED_TRACE(std::to_string(s[0]) + " x " + std::to_string(s[1]) + " into " + std::to_string(box[0]) +
                         " x " + std::to_string(box[1]));
            TBitmap24 bmp(s[0], s[1]);
            const bool fits = s[0] <= box[0] && s[1] <= box[1];
            EXPECT_EQ(Fit(bmp, box[0], box[1]), !fits);
            EXPECT_GE(bmp.width, 1);
            EXPECT_GE(bmp.height, 1);
            EXPECT_LE(bmp.width, std::min(s[0], box[0]));
            EXPECT_LE(bmp.height, std::min(s[1], box[1]));
            EXPECT_EQ(bmp.bytes.size(), bmp.Stride() * static_cast<std::size_t>(bmp.height));
        }
}

TEST(BitmapFit, VerticalGradient) {
    // Black to red (COLORREF keeps red in the low byte): red rises by (255 << 16) div 4 per row.
    TBitmap24 g = VerticalGradient(4, 0x000000, 0x0000FF);
    ASSERT_EQ(g.width, 16);
    ASSERT_EQ(g.height, 4);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(g.Pixel(0, y)[2], std::vector<int>({0, 63, 127, 191})[static_cast<std::size_t>(y)]);
        EXPECT_EQ(g.Pixel(15, y)[2], g.Pixel(0, y)[2]);
        EXPECT_EQ(g.Pixel(0, y)[0], 0);
    }
    // Falling: white to black over 3 rows, blue channel.
    g = VerticalGradient(3, 0xFFFFFF, 0x000000);
    EXPECT_EQ(g.Pixel(0, 0)[0], 255);
    EXPECT_EQ(g.Pixel(0, 1)[0], (255 * 65536 - 255 * 65536 / 3) >> 16);
    EXPECT_TRUE(VerticalGradient(0, 0, 0xFFFFFF).Empty());
}
