#pragma once
// Folder enumeration and file status in the terms the engine uses: Windows-style
// attribute bits, FILETIME ticks, and the device/inode identity of a file.
#include "platform/FileHandle.h"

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
// following symbolic links (a link is reported as Other, and may carry only
// its name: such entries are not asked for their status). Stops when visit
// returns false. Returns false when the folder cannot be opened.
bool EnumerateFolder(const std::string& folder, const std::function<bool(const TDirEntry&)>& visit);

// The same on an open folder, which stays open for the caller (for openat).
bool EnumerateFolder(int folderFd, const std::function<bool(const TDirEntry&)>& visit);

// Opens a folder for listing, never through a final symbolic link; empty on failure.
TFileHandle OpenFolder(const std::string& path);
// Opens the entry of an open folder as a folder, relative to that folder and
// never through a symbolic link. Empty unless it still is the folder of the
// device and inode that the listing reported: a folder swapped for another or
// for a link in the meantime is not entered.
TFileHandle OpenSubfolder(int parentFd, const std::string& name, uint64_t device, uint64_t inode);
// Device and inode of an open file.
bool IdentityOf(int fd, uint64_t& device, uint64_t& inode);

// Status of a path without following a final symbolic link; false if missing.
bool StatPath(const std::string& path, TDirEntry& entry);

// True when the folder holds a pseudo file system (proc, sysfs, …) that a walk must not enter.
bool IsPseudoFileSystem(const std::string& folder);

} // namespace platform
