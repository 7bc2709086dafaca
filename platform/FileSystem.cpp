/*
 * Turns Linux file status into TDirEntry records with Windows-style attributes and FILETIME times,
 * and lists folders with raw getdents64 calls on an open descriptor. Folders are opened relative
 * to a parent with a check of device and inode, so a walk can descend without following links or
 * entering a swapped folder. IsPseudoFileSystem lets a walk skip kernel file systems by statfs
 * magic, with the mount table as a second check.
 */
#include "platform/FileSystem.h"

#include "platform/FileHandle.h"
#include "platform/Mounts.h"
#include "platform/PathUtil.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <memory>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace platform {

uint64_t ToFileTime(int64_t seconds, int64_t nanoseconds) {
    int64_t s = seconds + FileTimeEpochOffset;
    // Times before 1601 clamp to 0. Example: the 1970 epoch plus 150 ns gives 11644473600 × 10^7 +
    // 1 = 116444736000000001 ticks.
    if (s < 0) return 0;
    return static_cast<uint64_t>(s) * 10000000ULL + static_cast<uint64_t>(nanoseconds / 100);
}

namespace {

void FillFromStat(const struct stat& st, const char* name, TDirEntry& e) {
    e.name = name;
    e.kind = S_ISREG(st.st_mode) ? EntryKind::Regular : S_ISDIR(st.st_mode) ? EntryKind::Directory : EntryKind::Other;
    e.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    e.lastWrite = ToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    e.device = static_cast<uint64_t>(st.st_dev);
    e.inode = static_cast<uint64_t>(st.st_ino);
    uint32_t a = 0;
    // Example: a regular file "notes.txt" with mode 0444 gets 0x01 | 0x20 = 0x21, and a writable
    // folder ".cache" gets 0x02 | 0x10 = 0x12.
    if (!(st.st_mode & S_IWUSR)) a |= AttrReadOnly;
    if (name[0] == '.') a |= AttrHidden;
    a |= S_ISDIR(st.st_mode) ? AttrDirectory : AttrArchive;
    e.attributes = a;
}

struct TLinuxDirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

} // namespace

bool EnumerateFolder(const std::string& folder, const std::function<bool(const TDirEntry&)>& visit) {
    const TFileHandle handle = OpenFolder(folder);
    return handle && EnumerateFolder(handle.Get(), visit);
}

TFileHandle OpenFolder(const std::string& path) {
    return TFileHandle(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
}

TFileHandle OpenSubfolder(int parentFd, const std::string& name, uint64_t device, uint64_t inode) {
    TFileHandle handle(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    uint64_t d = 0, i = 0;
    // Comparing with the listed identity refuses a folder replaced after the listing, and the
    // handle closes on return.
    if (!handle || !IdentityOf(handle.Get(), d, i) || d != device || i != inode) return {};
    return handle;
}

bool IdentityOf(int fd, uint64_t& device, uint64_t& inode) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    device = static_cast<uint64_t>(st.st_dev);
    inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

bool EnumerateFolder(int folderFd, const std::function<bool(const TDirEntry&)>& visit) {
    // The entries are read straight from the caller's descriptor: a directory
    // stream would need a duplicate of it and several calls per folder more.
    if (::lseek(folderFd, 0, SEEK_SET) != 0) return false;
    alignas(8) char buffer[32768];
    TDirEntry entry;
    bool first = true;
    for (;;) {
        // Each call continues from the rewound position, so the same descriptor can be listed
        // again from its first entry.
        const long got = ::syscall(SYS_getdents64, folderFd, buffer, sizeof buffer);
        // An error on the first call is a failure; an error after entries were delivered still
        // returns true.
        if (got <= 0) return got == 0 || !first;
        first = false;
        for (long at = 0; at < got;) {
            const auto* d = reinterpret_cast<const TLinuxDirent64*>(buffer + at);
            // The position advances before any skip, so a skipped record still moves the loop on.
            at += d->d_reclen;
            const char* n = d->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
            // DT_UNKNOWN comes from file systems that do not fill in the type, so such entries are
            // asked for their status.
            if (d->d_type != DT_REG && d->d_type != DT_DIR && d->d_type != DT_UNKNOWN) {
                // Links, devices, pipes and sockets need no status: they are only named.
                entry = TDirEntry{};
                entry.name = n;
            } else {
                struct stat st {};
                // With AT_SYMLINK_NOFOLLOW a link reached here reports its own mode, and so
                // becomes Other.
                if (::fstatat(folderFd, n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue; // vanished meanwhile
                FillFromStat(st, n, entry);
            }
            if (!visit(entry)) return true;
        }
    }
}

bool StatPath(const std::string& path, TDirEntry& entry) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return false;
    std::string_view name = NamePart(path);
    // When NamePart is empty, the whole path serves as the name.
    FillFromStat(st, std::string(name.empty() ? path : std::string(name)).c_str(), entry);
    return true;
}

bool IsPseudoFileSystem(const std::string& folder) {
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case 0x65735543: // fusectl
    case 0x62656570: // configfs
    case 0x19800202: // mqueue
    case HUGETLBFS_MAGIC:
    case AUTOFS_SUPER_MAGIC:
        return true;
    default:
        break;
    }
    // devtmpfs reports the tmpfs magic; only the mount table tells them apart.
    TMountInfo m;
    // Only the mount point itself matches here, since its stored point must equal the folder plus
    // a trailing delimiter.
    return MountOf(folder, m) && m.mountPoint == IncludeTrailingDelim(folder) && IsPseudoFsType(m.fsType);
}

} // namespace platform
