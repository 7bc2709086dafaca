#pragma once
// Bitmap fitting for display (preview thumbnails, pictures in the HTML view)
// and the vertical gradient behind the legend window and dialogs. Plain
// functions on TBitmap24; no widgets.
#include "engine/Bitmap24.h"

#include <cstdint>

namespace bitmapfit {

// The size that sampling down or shrinking to fit a x b gives (unchanged when it fits).
void FitTarget(int32_t width, int32_t height, int32_t a, int32_t b, int32_t& c, int32_t& d);

// Nearest-pixel reduction to fit a x b.
void SampleDown(TBitmap24& bmp, int32_t a, int32_t b);
// Reduction to fit a x b that averages a skipped column or row with its neighbour.
void Shrink(TBitmap24& bmp, int32_t a, int32_t b);
// Halves both sides by 2 x 2 averages; nothing happens when a side would drop below 2.
void Halve(TBitmap24& bmp);

// Shrinks the bitmap so that it fits a x b, never enlarging it. True when it changed.
bool Fit(TBitmap24& bmp, int32_t a, int32_t b);

// A 16-pixel-wide picture of the given height running from the top colour to the
// bottom colour (COLORREF values 0x00BBGGRR), each channel linear in 16.16 fixed point.
TBitmap24 VerticalGradient(int32_t height, uint32_t topColour, uint32_t bottomColour);

} // namespace bitmapfit
