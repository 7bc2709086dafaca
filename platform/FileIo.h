#pragma once
// Whole reads and writes on a file handle, and the one reader of a whole file
// by name.
#include "platform/FileHandle.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace platform {

// Retried after signals and short transfers; false on an error or an early end of file.
bool ReadAll(int fd, void* buffer, std::size_t length);
bool PReadAll(int fd, void* buffer, std::size_t length, uint64_t offset);
bool PWriteAll(int fd, const void* buffer, std::size_t length, uint64_t offset);

enum class ReadFileResult : uint8_t { Done, Missing, Error };

// How much of the file is read.
enum class ReadExtent : uint8_t {
    ToEnd,    // until the end of file, whatever size the file reported (files in /proc report 0)
    StatSize, // the size the open handle reported; an earlier end is an error, growth is not read
};

struct TReadFileOptions {
    // Otherwise a symbolic link is refused (an error), never read through.
    bool followLinks = false;
    ReadExtent extent = ReadExtent::ToEnd;
    // A file whose reported size is 0 is an error.
    bool refuseEmpty = false;
    // 0 = none; a file whose reported size is this or more is an error.
    uint64_t sizeLimit = 0;
    // 0 = all; otherwise only the first readLimit bytes are read.
    uint64_t readLimit = 0;
};

// Opens a regular file for reading; st gets its status. Empty for anything else
// (errno EINVAL) or when the open fails (errno from the open); the open never
// blocks on a FIFO, and a final symbolic link is refused unless followLinks.
// Every reader of files goes through here.
TFileHandle OpenRegularForReading(const std::string& path, bool followLinks, struct stat& st);
// The same for the entry `name` of an open folder (a path relative to it).
TFileHandle OpenRegularForReading(int folder, const char* name, bool followLinks, struct stat& st);

// Reads a regular file whole into bytes (emptied on any failure). A FIFO,
// device or folder is an error, and the open never blocks on a FIFO. Missing
// means the path or one of its folders does not exist.
ReadFileResult ReadFileContents(const std::string& path, const TReadFileOptions& options, std::string& bytes);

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
