#pragma once
// Layout of the data appended to the program file, shared by the build-time
// packer and the reader so the two can never disagree.
//
// A section is: marker of its name, content length (32-bit little endian),
// content. The marker is the name between two delimiter bytes, the name's
// bytes XORed with a key and both delimiters decreased by one, so section
// names never stand as plain text in the file.
#include <cstdint>
#include <string>
#include <string_view>

namespace sections {

inline constexpr uint8_t kDelimiter = 0xF3;
// The key keeps ASCII names clear of the delimiter value (0xF2 ^ 0x5A is not ASCII).
inline constexpr uint8_t kKey = 0x5A;
// Names are stored as a short string between the delimiters.
inline constexpr std::size_t kMaxNameLength = 253;

inline constexpr std::string_view kBeginningMark = "Section:BeginningMark";
inline constexpr std::string_view kPhraseSection = "Section:Quillon.lng";

// The reader passes key and delimiter through a volatile so that no compiler
// folds a finished marker into the program image, where the reader would find
// it before the real one.
inline std::string SectionMarker(std::string_view name, uint8_t delimiter, uint8_t key) {
    if (name.size() > kMaxNameLength) name = name.substr(0, kMaxNameLength);
    std::string marker;
    marker.reserve(name.size() + 2);
    marker += char(uint8_t(delimiter - 1));
    for (char c : name) marker += char(uint8_t(c) ^ key);
    marker += char(uint8_t(delimiter - 1));
    return marker;
}

inline std::string LengthField(uint32_t length) {
    std::string field(4, '\0');
    for (int i = 0; i < 4; ++i) field[std::size_t(i)] = char((length >> (8 * i)) & 0xFF);
    return field;
}

} // namespace sections
