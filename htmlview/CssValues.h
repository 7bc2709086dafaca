#pragma once
// The values of the small CSS subset: lengths with their units, colours and
// the split of a style attribute into declarations. Widget-free.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class LengthUnit : uint8_t { None = 0, Px = 1, Percent = 2, Pt = 3, Em = 4, Mm = 5, Cm = 6, In = 7 };

struct TLength {
    double value = 0;
    LengthUnit unit = LengthUnit::None; // None: no declared length
    bool Valid() const { return unit != LengthUnit::None; }
    bool operator==(const TLength&) const = default;
};

// The value is trimmed; the unit is what follows the last digit or ".":
// px, %, pt, em, mm, cm, in, or nothing for pixels. An unknown unit, a number
// that is not valid, negative or above 8000 give no value.
std::optional<TLength> ParseLength(std::u16string_view text);

struct TLengthContext {
    double percentBase = 0;  // the inner width (or height) a percentage refers to
    int parentFontSize = 10; // points
    int resolution = 96;     // dots per inch
};

// Pixels, rounded half to even.
int LengthToPixels(const TLength& length, const TLengthContext& context);
// A font size in points from a length; none when outside 1..100. A percentage
// is of the parent's size.
std::optional<int> FontSizeFromLength(const TLength& length, const TLengthContext& context);

// "#RRGGBB" or "RRGGBB" as a Windows colour value (red in the low byte);
// anything else gives none.
std::optional<uint32_t> ParseColor(std::u16string_view text);

// Declarations split at ";", each at its first ":"; the property trimmed and in
// lower case, the value exactly as it follows the colon.
std::vector<std::pair<std::u16string, std::u16string>> SplitDeclarations(std::u16string_view style);
