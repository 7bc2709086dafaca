#pragma once
// Whole reads and writes on a file handle: retried after signals and short
// transfers, false on an error or an early end of file.
#include <cstddef>
#include <cstdint>

namespace platform {

bool ReadAll(int fd, void* buffer, std::size_t length);
bool PReadAll(int fd, void* buffer, std::size_t length, uint64_t offset);
bool PWriteAll(int fd, const void* buffer, std::size_t length, uint64_t offset);

// Little-endian fields of the program's binary formats.
inline void PutLE16(uint8_t* p, int16_t v) {
    const auto u = static_cast<uint16_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
}
inline void PutLE32(uint8_t* p, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
inline int16_t GetLE16(const uint8_t* p) { return static_cast<int16_t>(uint16_t(p[0]) | uint16_t(p[1]) << 8); }
inline int32_t GetLE32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

} // namespace platform
