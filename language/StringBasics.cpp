/*
 * Implements each helper once as a template over the character type and exposes it in an 8-bit and
 * a char16_t form. Positions are 1-based, and out-of-range positions or counts give empty results
 * or code 0 instead of failing. Integer parsing shares one routine, and the wrappers differ only
 * in what they return when it fails.
 */
#include "language/StringBasics.h"

#include <cstdint>

namespace {

// Accepts leading spaces, one sign, then "$" or "0x"/"0X" for hexadecimal, then at least one digit
// and nothing more, so trailing blanks make it fail.
template <typename Ch> bool ParseInt(std::basic_string_view<Ch> text, int& value) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == Ch(' ')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == Ch('-') || text[i] == Ch('+'))) negative = text[i++] == Ch('-');
    unsigned base = 10;
    if (i < text.size() && text[i] == Ch('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == Ch('0') && (text[i + 1] == Ch('x') || text[i + 1] == Ch('X'))) {
        base = 16;
        i += 2;
    }
    if (i >= text.size()) return false;
    uint64_t v = 0;
    for (; i < text.size(); ++i) {
        Ch c = text[i];
        unsigned d;
        if (c >= Ch('0') && c <= Ch('9')) d = unsigned(c - Ch('0'));
        else if (base == 16 && c >= Ch('a') && c <= Ch('f')) d = unsigned(c - Ch('a') + 10);
        else if (base == 16 && c >= Ch('A') && c <= Ch('F')) d = unsigned(c - Ch('A') + 10);
        else return false;
        v = v * base + d;
        // Checked after every digit, so v stays below 0xFFFFFFFF * 16 + 16 and the 64-bit
        // accumulator cannot wrap.
        if (v > 0xFFFFFFFFull) return false;
    }
    if (base == 10) {
        // Decimal range is -2147483648 to 2147483647: "-2147483648" parses, "2147483648" fails.
        if (v > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return false;
        value = negative ? int(-int64_t(v)) : int(v);
    } else {
        // Hexadecimal literals cover the whole 32-bit pattern.
        auto bits = static_cast<uint32_t>(v);
        // Example: "$FFFFFFFF" gives -1 and "-$FFFFFFFF" gives 1.
        value = negative ? int(-int64_t(int32_t(bits))) : int(int32_t(bits));
    }
    return true;
}

template <typename Ch> std::basic_string<Ch> Left(std::basic_string_view<Ch> text, int n) {
    if (n <= 0) return {};
    return std::basic_string<Ch>(text.substr(0, std::size_t(n)));
}

template <typename Ch> std::basic_string<Ch> Rest(std::basic_string_view<Ch> text, int n) {
    if (n <= 0) return std::basic_string<Ch>(text);
    if (std::size_t(n) >= text.size()) return {};
    return std::basic_string<Ch>(text.substr(std::size_t(n)));
}

template <typename Ch> std::basic_string<Ch> TrimImpl(std::basic_string_view<Ch> text) {
    std::size_t b = 0, e = text.size();
    while (b < e && unsigned(text[b]) <= 32) ++b;
    while (e > b && unsigned(text[e - 1]) <= 32) --e;
    return std::basic_string<Ch>(text.substr(b, e - b));
}

} // namespace

bool TryStrToInt(std::u16string_view text, int& value) { return ParseInt(text, value); }

int StrToIntDef0(std::string_view text) {
    int v = 0;
    return ParseInt(text, v) ? v : 0;
}
int StrToIntDef0(std::u16string_view text) {
    int v = 0;
    return ParseInt(text, v) ? v : 0;
}
// The text "-1" and unparsable text both give -1.
int StrToIntDefMinus1(std::string_view text) {
    int v = 0;
    return ParseInt(text, v) ? v : -1;
}
int StrToIntDefMinus1(std::u16string_view text) {
    int v = 0;
    return ParseInt(text, v) ? v : -1;
}

char CharAt(std::string_view text, int position) {
    return position < 1 || std::size_t(position) > text.size() ? '\0' : text[std::size_t(position - 1)];
}
char16_t CharAt(std::u16string_view text, int position) {
    return position < 1 || std::size_t(position) > text.size() ? u'\0' : text[std::size_t(position - 1)];
}
char FirstChar(std::string_view text) { return text.empty() ? '\0' : text.front(); }
char16_t FirstChar(std::u16string_view text) { return text.empty() ? u'\0' : text.front(); }
std::string LeftPart(std::string_view text, int n) { return Left(text, n); }
std::u16string LeftPart(std::u16string_view text, int n) { return Left(text, n); }
std::string RestAfter(std::string_view text, int n) { return Rest(text, n); }
std::u16string RestAfter(std::u16string_view text, int n) { return Rest(text, n); }
// Example: CopyFrom("abc", 2) gives "bc"; positions up to 1 give the whole text.
std::string CopyFrom(std::string_view text, int position) { return Rest(text, position - 1); }
std::u16string CopyFrom(std::u16string_view text, int position) { return Rest(text, position - 1); }
std::string DropFirstChar(std::string_view text) { return Rest(text, 1); }
std::u16string DropFirstChar(std::u16string_view text) { return Rest(text, 1); }

// Returns the 1-based position of sub at or after start, or 0 when sub is empty, start lies past
// the end, or nothing is found.
int PosFrom(std::string_view sub, std::string_view text, int start) {
    if (sub.empty()) return 0;
    std::size_t from = start <= 1 ? 0 : std::size_t(start - 1);
    if (from > text.size()) return 0;
    std::size_t pos = text.find(sub, from);
    return pos == std::string_view::npos ? 0 : int(pos) + 1;
}

std::u16string TrimU(std::u16string_view text) { return TrimImpl(text); }
std::string Trim8(std::string_view text) { return TrimImpl(text); }

void ReplaceAll(std::u16string& text, std::u16string_view what, std::u16string_view with) {
    std::size_t pos = 0;
    while ((pos = text.find(what, pos)) != std::u16string::npos) {
        text.replace(pos, what.size(), with);
        pos += with.size();
    }
}
