/*
 * Parses the values of the small CSS subset from UTF-16 text and turns lengths into pixels or font
 * points. ParseLength yields a TLength, which LengthToPixels and FontSizeFromLength resolve
 * against a TLengthContext; out-of-range results are clamped or rejected. ParseColor and
 * SplitDeclarations are separate helpers that only read their input.
 */
#include "htmlview/CssValues.h"

#include <charconv>
#include <cmath>

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Every code unit at or below the space character counts as blank, control characters included.
std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && text.front() <= u' ') text.remove_prefix(1);
    while (!text.empty() && text.back() <= u' ') text.remove_suffix(1);
    return text;
}

// Only ASCII letters are lowered; every other code unit is kept as it is.
std::u16string Lower(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    return out;
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// nearbyint in the default rounding mode rounds halves to even: 2.5 gives 2 and 3.5 gives 4. NaN
// and infinities give 0, and the result is clamped to ±1e9 so the int conversion cannot overflow.
int RoundHalfEven(double value) {
    if (!std::isfinite(value)) return 0;
    const double r = std::nearbyint(value);
    if (r > 1e9) return 1000000000;
    if (r < -1e9) return -1000000000;
    return int(r);
}

} // namespace

std::optional<TLength> ParseLength(std::u16string_view text) {
    text = Trim(text);
    std::size_t numberEnd = 0;
    // numberEnd ends after the last digit or "." anywhere in the text: "12px" gives 2 with unit
    // "px", while "1e3" gives 3 with an empty unit, and from_chars then reads 1000 px.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (IsDigit(text[i]) || text[i] == u'.') numberEnd = i + 1;
    if (numberEnd == 0) return std::nullopt;
    const std::u16string unitText = Lower(Trim(text.substr(numberEnd)));
    TLength length;
    if (unitText.empty() || unitText == u"px") length.unit = LengthUnit::Px;
    else if (unitText == u"%") length.unit = LengthUnit::Percent;
    else if (unitText == u"pt") length.unit = LengthUnit::Pt;
    else if (unitText == u"em") length.unit = LengthUnit::Em;
    else if (unitText == u"mm") length.unit = LengthUnit::Mm;
    else if (unitText == u"cm") length.unit = LengthUnit::Cm;
    else if (unitText == u"in") length.unit = LengthUnit::In;
    else return std::nullopt;
    std::string number;
    // from_chars reads only chars, so any non-ASCII code unit in the number part rejects the
    // value.
    for (char16_t c : text.substr(0, numberEnd)) {
        if (c > 127) return std::nullopt;
        number += char(c);
    }
    double value = 0;
    // The whole string must be consumed: "1.2.3" stops at the second dot and is rejected, and so
    // is "+5", because from_chars takes no leading plus.
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    // "-5" parses but is rejected as negative; "1e5" gives 100000 and is rejected as above 8000.
    if (!std::isfinite(value) || value < 0 || value > 8000) return std::nullopt;
    length.value = value;
    return length;
}

int LengthToPixels(const TLength& length, const TLengthContext& context) {
    switch (length.unit) {
    case LengthUnit::Px:
        return RoundHalfEven(length.value);
    case LengthUnit::Percent:
        // Percent of the given base: 50% of 300 gives 150.
        return RoundHalfEven(length.value * context.percentBase / 100.0);
    case LengthUnit::Pt:
        // A fixed factor of two: 12 pt gives 24 pixels.
        return RoundHalfEven(length.value * 2);
    case LengthUnit::Em:
        // 1.5 em with a parent size of 10 gives 1.5 * 10 * 2 = 30 pixels.
        return RoundHalfEven(length.value * context.parentFontSize * 2);
    case LengthUnit::Mm:
        // 10 mm at 96 dpi gives 10 * 96 / 25.4 = 37.8, rounded to 38.
        return RoundHalfEven(length.value * context.resolution / 25.4);
    case LengthUnit::Cm:
        return RoundHalfEven(length.value * context.resolution / 2.54);
    case LengthUnit::In:
        return RoundHalfEven(length.value * context.resolution);
    case LengthUnit::None:
        break;
    }
    return 0;
}

std::optional<int> FontSizeFromLength(const TLength& length, const TLengthContext& context) {
    int size = 0;
    // Points and em give points directly (1.5 em with a parent size of 10 gives 15); every other
    // unit goes through LengthToPixels and that number is used as points, so 16px gives 16.
    if (length.unit == LengthUnit::Pt) size = RoundHalfEven(length.value);
    else if (length.unit == LengthUnit::Em) size = RoundHalfEven(context.parentFontSize * length.value);
    // A percentage of a width means nothing for a font: it is taken of the parent's size.
    else if (length.unit == LengthUnit::Percent) size = RoundHalfEven(context.parentFontSize * length.value / 100.0);
    else size = LengthToPixels(length, context);
    // Values are rejected after rounding, so 0.4 pt gives 0 and no size.
    if (size < 1 || size > 100) return std::nullopt;
    return size;
}

std::optional<uint32_t> ParseColor(std::u16string_view text) {
    if (!text.empty() && text.front() == u'#') text.remove_prefix(1);
    // Exactly six digits after an optional "#": the short form "#fff" is rejected.
    if (text.size() != 6) return std::nullopt;
    uint32_t rgb[3];
    for (int i = 0; i < 3; ++i) {
        const int hi = HexDigit(text[std::size_t(2 * i)]), lo = HexDigit(text[std::size_t(2 * i + 1)]);
        if (hi < 0 || lo < 0) return std::nullopt;
        rgb[i] = uint32_t(hi * 16 + lo);
    }
    // Red ends up in the low byte: "#FF8000" gives 0x0080FF.
    return rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
}

std::vector<std::pair<std::u16string, std::u16string>> SplitDeclarations(std::u16string_view style) {
    std::vector<std::pair<std::u16string, std::u16string>> out;
    while (!style.empty()) {
        // Declarations without a colon are dropped: "a:b;;c" yields only ("a", "b"). Only the
        // first colon splits, so "background:url(x:y)" keeps "url(x:y)" together with its blanks.
        const std::size_t semicolon = style.find(u';');
        const std::u16string_view declaration = style.substr(0, semicolon);
        style = semicolon == std::u16string_view::npos ? std::u16string_view() : style.substr(semicolon + 1);
        const std::size_t colon = declaration.find(u':');
        if (colon == std::u16string_view::npos) continue;
        out.emplace_back(Lower(Trim(declaration.substr(0, colon))), std::u16string(declaration.substr(colon + 1)));
    }
    return out;
}
