/*
 * Reduces 24-bit bitmaps to fit a box and draws a narrow vertical gradient. FitTarget turns the
 * scale from imagecompare::FitScale into a target size. SampleDown (nearest pixel) and Shrink
 * (picked columns, then rows, averaged across gaps) rebuild the bitmap at that size, and Halve
 * averages 2 x 2 blocks. Fit chains them: it halves while the scale is small, samples down first
 * when it is very small, and ends with Shrink. Each reducer that acts builds a new bitmap and
 * move-assigns it into the argument.
 */
#include "engine/BitmapFit.h"

#include "engine/ImageCompare.h"

#include <algorithm>
#include <cstring>

namespace bitmapfit {

void FitTarget(int32_t width, int32_t height, int32_t a, int32_t b, int32_t& c, int32_t& d) {
    c = width;
    d = height;
    const double s = imagecompare::FitScale(width, height, a, b);
    // A scale of 1 or more means the bitmap already fits, so the original size is returned.
    if (s >= 1.0) return;
    c = static_cast<int32_t>(s * width);
    // Truncation can leave a side one pixel short of the box, and that case snaps to the box side:
    // a product of 199.9 gives 199, which becomes 200 for a box side of 200.
    if (c + 1 == a) c = a;
    d = static_cast<int32_t>(s * height);
    if (d + 1 == b) d = b;
    // A thin picture keeps one pixel across rather than vanishing.
    c = std::max(c, 1);
    d = std::max(d, 1);
}

void SampleDown(TBitmap24& bmp, int32_t a, int32_t b) {
    int32_t c = 0, d = 0;
    FitTarget(bmp.width, bmp.height, a, b, c, d);
    if ((c == bmp.width && d == bmp.height) || c <= 0 || d <= 0) return;
    TBitmap24 out(c, d);
    // Each step is the number of source pixels per output pixel. The accumulated position is
    // truncated to pick a pixel, and min clamps it to the last row or column in case the floating
    // sum reaches the source size.
    const double stepY = double(bmp.height) / d, stepX = double(bmp.width) / c;
    double posY = 0;
    for (int32_t k = 0; k < d; ++k, posY += stepY) {
        const uint8_t* src = bmp.Row(std::min(bmp.height - 1, static_cast<int32_t>(posY)));
        uint8_t* dst = out.Row(k);
        double posX = 0;
        for (int32_t i = 0; i < c; ++i, posX += stepX, dst += 3)
            std::memcpy(dst, src + 3 * std::min(bmp.width - 1, static_cast<int32_t>(posX)), 3);
    }
    bmp = std::move(out);
}

void Shrink(TBitmap24& bmp, int32_t a, int32_t b) {
    int32_t c = 0, d = 0;
    FitTarget(bmp.width, bmp.height, a, b, c, d);
    if ((c == bmp.width && d == bmp.height) || c <= 0 || d <= 0) return;
    const int32_t w = bmp.width, h = bmp.height;
    // Columns first, each row on its own.
    TBitmap24 narrow(c, h);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* src = bmp.Row(y);
        uint8_t* dst = narrow.Row(y);
        int32_t previous = 0;
        for (int32_t i = 0; i < c; ++i, dst += 3) {
            // j is the source column for output column i: w = 10 and c = 4 pick columns 0, 2, 5
            // and 7.
            const int32_t j = static_cast<int32_t>(std::min<int64_t>(w - 1, int64_t(i) * w / c));
            const uint8_t* p = src + 3 * j;
            // When columns were skipped since the last pick, the picked pixel is averaged with its
            // left neighbour. j - 1 is then at least 1, so p - 3 stays inside the row. In the
            // example, output column 1 averages source columns 1 and 2.
            if (previous + 1 < j) {
                for (int ch = 0; ch < 3; ++ch) dst[ch] = static_cast<uint8_t>((p[ch - 3] + p[ch]) >> 1);
            } else {
                std::memcpy(dst, p, 3);
            }
            previous = j;
        }
    }
    // Then the rows.
    TBitmap24 out(c, d);
    int32_t previous = 0;
    for (int32_t k = 0; k < d; ++k) {
        const int32_t j = static_cast<int32_t>(std::min<int64_t>(h - 1, int64_t(k) * h / d));
        uint8_t* dst = out.Row(k);
        const uint8_t* row = narrow.Row(j);
        // The same gap rule as for columns, applied to whole rows over the stride.
        if (previous + 1 < j) {
            const uint8_t* above = narrow.Row(j - 1);
            for (std::size_t n = 0; n < out.Stride(); ++n) dst[n] = static_cast<uint8_t>((above[n] + row[n]) >> 1);
        } else {
            std::memcpy(dst, row, out.Stride());
        }
        previous = j;
    }
    bmp = std::move(out);
}

void Halve(TBitmap24& bmp) {
    const int32_t w = bmp.width / 2, h = bmp.height / 2;
    // The bitmap is left unchanged when either side would drop below 2.
    if (w < 2 || h < 2) return;
    const bool oddWidth = bmp.width % 2 == 1, oddHeight = bmp.height % 2 == 1;
    TBitmap24 out(w, h);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* r0 = bmp.Row(2 * y);
        // On an odd height the last output row reads its first source row twice instead of a
        // second row, and an odd width does the same for the last column.
        const uint8_t* r1 = bmp.Row(oddHeight && y == h - 1 ? 2 * y : 2 * y + 1);
        uint8_t* dst = out.Row(y);
        for (int32_t x = 0; x < w; ++x, dst += 3) {
            const int32_t x0 = 2 * x, x1 = oddWidth && x == w - 1 ? 2 * x : 2 * x + 1;
            for (int ch = 0; ch < 3; ++ch) {
                int s = r0[3 * x0 + ch] + r0[3 * x1 + ch] + r1[3 * x0 + ch] + r1[3 * x1 + ch];
                // The sum of four is divided with truncation, except that a remainder of 3 rounds
                // up: 7 gives 2, while 6 gives 1.
                if (s % 4 == 3) ++s;
                dst[ch] = static_cast<uint8_t>(s / 4);
            }
        }
    }
    bmp = std::move(out);
}

bool Fit(TBitmap24& bmp, int32_t a, int32_t b) {
    if (bmp.Empty() || a <= 0 || b <= 0) return false;
    // Fit never enlarges: a bitmap already inside the box is left alone and reports no change.
    if (a >= bmp.width && b >= bmp.height) return false;
    const int32_t width = bmp.width, height = bmp.height;
    auto fits = [&] { return bmp.width <= a && bmp.height <= b; };
    double x = 1.0;
    bool sampled = false;
    for (;;) {
        if (fits()) return true;
        x = imagecompare::FitScale(bmp.width, bmp.height, a, b);
        // Below 0.15 the bitmap is sampled down to twice the box and then halved, which ends the
        // loop and skips the Shrink step below.
        if (x < 0.15) {
            SampleDown(bmp, 2 * a, 2 * b);
            Halve(bmp);
            sampled = true;
            break;
        }
        // Halving repeats only while the scale is at most 0.25 or exactly 0.5. Any other scale
        // leaves the rest to Shrink.
        if (x > 0.25 && x != 0.5) break;
        const int32_t before = bmp.width;
        Halve(bmp);
        // A picture too thin to halve would otherwise be halved forever.
        if (bmp.width == before) break;
    }
    if (!sampled) {
        if (x >= 0.5) {
            Shrink(bmp, a, b);
        } else {
            Shrink(bmp, 2 * a, 2 * b);
            Halve(bmp);
        }
    }
    // Halving stops at pictures less than 4 pixels across, so a thin one can
    // still be too large here: it is shrunk into the box directly.
    if (!fits()) Shrink(bmp, a, b);
    // The result compares against the size on entry, so a loop that halved until the bitmap fitted
    // also reports a change.
    return bmp.width != width || bmp.height != height;
}

TBitmap24 VerticalGradient(int32_t height, uint32_t topColour, uint32_t bottomColour) {
    if (height <= 0) return {};
    TBitmap24 bmp(16, height);
    int32_t top[3], step[3];
    // COLORREF holds red in the low byte; the bitmap stores blue first.
    for (int ch = 0; ch < 3; ++ch) {
        // ch 0 reads bits 16 to 23 (blue) and ch 2 reads bits 0 to 7 (red).
        const int shift = 8 * (2 - ch);
        const auto t = static_cast<int32_t>((topColour >> shift) & 0xFF);
        const auto b = static_cast<int32_t>((bottomColour >> shift) & 0xFF);
        top[ch] = t * 65536;
        // The step is the 16.16 change per row, truncated toward zero. Going from 0 to 255 over
        // 256 rows gives a step of 65280, so row 255 gets 254 and the last row stays just short of
        // the bottom colour.
        step[ch] = (b - t) * 65536 / height;
    }
    for (int32_t k = 0; k < height; ++k) {
        uint8_t* row = bmp.Row(k);
        uint8_t pixel[3];
        for (int ch = 0; ch < 3; ++ch) pixel[ch] = static_cast<uint8_t>((top[ch] + k * step[ch]) >> 16);
        for (int x = 0; x < 16; ++x) std::memcpy(row + 3 * x, pixel, 3);
    }
    return bmp;
}

} // namespace bitmapfit
