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

// The length field at `at` (4 bytes must follow).
inline uint32_t ReadLengthField(std::string_view bytes, std::size_t at) {
    uint32_t length = 0;
    for (std::size_t i = 0; i < 4; ++i) length |= uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return length;
}

// Walks the chain of sections from the start of bytes: where it ends (at the
// first byte that begins no section), and whether every section met is whole.
// A cut-off section ends the walk at the end of the bytes.
struct TChainWalk {
    std::size_t end;
    bool whole;
};
inline TChainWalk WalkChain(std::string_view bytes) {
    const char delimiter = char(uint8_t(kDelimiter - 1));
    std::size_t at = 0;
    while (at < bytes.size() && bytes[at] == delimiter) {
        const std::size_t close = bytes.find(delimiter, at + 1);
        if (close == std::string_view::npos || close + 5 > bytes.size()) return {bytes.size(), false};
        const uint32_t length = ReadLengthField(bytes, close + 1);
        if (length > bytes.size() - (close + 5)) return {bytes.size(), false};
        at = close + 5 + length;
    }
    return {at, true};
}

} // namespace sections
