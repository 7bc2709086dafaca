#pragma once
// Folder enumeration and file status in the terms the engine uses: Windows-style
// attribute bits, FILETIME ticks, and the device/inode identity of a file.
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Attribute bits with their Windows values.
enum Attr : uint32_t {
    AttrReadOnly = 0x01,
    AttrHidden = 0x02,
    AttrSystem = 0x04, // never set on this system
    AttrDirectory = 0x10,
    AttrArchive = 0x20,
};

enum class EntryKind : uint8_t { Regular, Directory, Other };

struct TDirEntry {
    std::string name; // bare name, native bytes
    EntryKind kind = EntryKind::Other;
    uint64_t size = 0;
    uint32_t attributes = 0;
    uint64_t lastWrite = 0; // FILETIME ticks (100 ns since 1601-01-01 UTC)
    uint64_t device = 0;
    uint64_t inode = 0;
};

// Seconds between 1601-01-01 and 1970-01-01.
inline constexpr int64_t FileTimeEpochOffset = 11644473600LL;
uint64_t ToFileTime(int64_t seconds, int64_t nanoseconds);

// Calls visit for every entry of the folder except "." and "..", without
// following symbolic links (a link is reported as Other). Stops when visit
// returns false. Returns false when the folder cannot be opened.
bool EnumerateFolder(const std::string& folder, const std::function<bool(const TDirEntry&)>& visit);

// Status of a path without following a final symbolic link; false if missing.
bool StatPath(const std::string& path, TDirEntry& entry);

// True when the folder holds a pseudo file system (proc, sysfs, …) that a walk must not enter.
bool IsPseudoFileSystem(const std::string& folder);

} // namespace platform
