#pragma once
// Conversions between UTF-8 byte strings and UTF-16 text.
#include <string>
#include <string_view>

namespace platform {

// Invalid UTF-8 sequences become U+FFFD.
std::u16string Utf8ToU16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string U16ToUtf8(std::u16string_view text);

} // namespace platform
