#pragma once
// The mount table stands in for drive letters: the "drive root" of a path is
// the mount point of its file system, and the drive type comes from the mount.
#include <cstdint>
#include <string>

namespace platform {

enum class DriveType : int {
    Unknown = 0,
    NoRootDir = 1,
    Removable = 2,
    Fixed = 3,
    Remote = 4,
    CdRom = 5,
    RamDisk = 6,
};

struct TMountInfo {
    std::string mountPoint; // with trailing "/"
    std::string fsType;
    std::string source;
    unsigned major = 0, minor = 0;
};

// The mount holding the path (made absolute; the longest matching mount point).
// False when the mount table cannot be read.
bool MountOf(const std::string& path, TMountInfo& info);
// Mount point with trailing "/" of the path's file system, or "" if unknown.
std::string DriveRoot(const std::string& path);
DriveType DriveTypeOf(const TMountInfo& info);
// The mount table is read once; this forgets it so that it is read anew.
void ReloadMounts();

bool IsPseudoFsType(const std::string& fsType);

} // namespace platform
