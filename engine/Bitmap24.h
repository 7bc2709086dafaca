#pragma once
// A 24-bit bitmap of our own: rows from the top, three bytes per pixel in the
// order blue, green, red, rows packed without padding. The decoder fills it;
// fingerprints, the preview and the window work on it.
#include <cstddef>
#include <cstdint>
#include <vector>

struct TBitmap24 {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bytes;

    TBitmap24() = default;
    TBitmap24(int32_t w, int32_t h)
        : width(w > 0 && h > 0 ? w : 0), height(w > 0 && h > 0 ? h : 0),
          bytes(static_cast<std::size_t>(width) * 3 * static_cast<std::size_t>(height)) {}

    bool Empty() const { return width <= 0 || height <= 0; }
    std::size_t Stride() const { return static_cast<std::size_t>(width) * 3; }
    uint8_t* Row(int32_t y) { return bytes.data() + Stride() * static_cast<std::size_t>(y); }
    const uint8_t* Row(int32_t y) const { return bytes.data() + Stride() * static_cast<std::size_t>(y); }
    uint8_t* Pixel(int32_t x, int32_t y) { return Row(y) + 3 * static_cast<std::size_t>(x); }
    const uint8_t* Pixel(int32_t x, int32_t y) const { return Row(y) + 3 * static_cast<std::size_t>(x); }
};
