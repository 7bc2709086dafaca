/*
 * Parses /proc/self/mountinfo into a table shared by all calls, guarded by mountMutex and loaded
 * on the first lookup after start or after ReloadMounts. MountOf canonicalizes the path and picks
 * the longest matching mount point, and DriveRoot returns that point. DriveTypeOf classifies a
 * mount by its file system type and, for block devices, by the removable flag in sysfs.
 */
#include "platform/Mounts.h"

#include "platform/PathUtil.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace platform {

namespace {

std::mutex mountMutex;
std::vector<TMountInfo> mountTable;
// Callers hold mountMutex, and ReloadMounts only clears this flag, so the next lookup rereads the
// table.
bool mountsLoaded = false;

// mountinfo escapes blanks and a few other bytes as \ooo.
std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Example: "/mnt/my\040disk" becomes "/mnt/my disk"; a backslash not followed by three
        // octal digits is copied as it is.
        if (s[i] == '\\' && i + 3 < s.size()) {
            int v = 0;
            bool ok = true;
            for (int k = 1; k <= 3; ++k) {
                char c = s[i + k];
                if (c < '0' || c > '7') ok = false;
                v = v * 8 + (c - '0');
            }
            if (ok) {
                out += static_cast<char>(v);
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

void LoadMounts() {
    if (mountsLoaded) return;
    // The flag is set before reading, so a table that cannot be opened stays empty until
    // ReloadMounts, and MountOf then returns false.
    mountsLoaded = true;
    mountTable.clear();
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        std::istringstream ls(line);
        std::string id, parent, devno, root, point;
        ls >> id >> parent >> devno >> root >> point;
        std::string tok;
        // The optional fields vary in number, so tokens are skipped up to the "-" that precedes
        // the file system type.
        while (ls >> tok && tok != "-") {}
        TMountInfo m;
        ls >> m.fsType >> m.source;
        m.mountPoint = IncludeTrailingDelim(Unescape(point));
        m.source = Unescape(m.source);
        auto colon = devno.find(':');
        if (colon != std::string::npos) {
            m.major = static_cast<unsigned>(std::strtoul(devno.c_str(), nullptr, 10));
            m.minor = static_cast<unsigned>(std::strtoul(devno.c_str() + colon + 1, nullptr, 10));
        }
        mountTable.push_back(std::move(m));
    }
}

bool ReadFlag(const std::string& file) {
    std::ifstream in(file);
    int v = 0;
    // A missing file or a value that is not a number reads as false.
    return (in >> v) && v != 0;
}

} // namespace

void ReloadMounts() {
    std::lock_guard lock(mountMutex);
    mountsLoaded = false;
}

bool MountOf(const std::string& path, TMountInfo& info) {
    std::string abs = CanonicalPath(path);
    // When canonicalizing gives an empty result, the plain absolute form is used.
    if (abs.empty()) abs = AbsolutePath(path);
    // The trailing delimiter makes matching work by whole components: "/mnt/data" matches
    // "/mnt/data/", while "/mnt/database/" does not.
    abs = IncludeTrailingDelim(abs);
    std::lock_guard lock(mountMutex);
    LoadMounts();
    const TMountInfo* best = nullptr;
    // Later entries mount over earlier ones at the same point.
    for (const TMountInfo& m : mountTable) {
        // The >= lets a later entry at the same point win.
        if (abs.compare(0, m.mountPoint.size(), m.mountPoint) == 0 &&
            (!best || m.mountPoint.size() >= best->mountPoint.size()))
            best = &m;
    }
    if (!best) return false;
    info = *best;
    return true;
}

std::string DriveRoot(const std::string& path) {
    TMountInfo m;
    return MountOf(path, m) ? m.mountPoint : std::string();
}

bool IsPseudoFsType(const std::string& t) {
    static const char* const pseudo[] = {"proc",    "sysfs",       "devtmpfs", "devpts",     "cgroup",
                                         "cgroup2", "debugfs",     "tracefs",  "securityfs", "configfs",
                                         "bpf",     "pstore",      "fusectl",  "mqueue",     "hugetlbfs",
                                         "autofs",  "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs"};
    for (const char* p : pseudo)
        if (t == p) return true;
    return false;
}

DriveType DriveTypeOf(const TMountInfo& m) {
    const std::string& t = m.fsType;
    static const char* const remote[] = {"nfs",        "nfs4",        "cifs",  "smb3", "smbfs",     "sshfs",
                                         "fuse.sshfs", "9p",          "afs",   "ceph", "glusterfs", "fuse.glusterfs",
                                         "davfs",      "fuse.rclone", "ncpfs", "coda"};
    for (const char* r : remote)
        if (t == r) return DriveType::Remote;
    if (t == "iso9660" || t == "udf") return DriveType::CdRom;
    if (t == "tmpfs" || t == "ramfs") return DriveType::RamDisk;
    if (IsPseudoFsType(t)) return DriveType::Unknown;
    // Mounts with major 0 skip the sysfs lookup and count as Fixed.
    if (m.major != 0) {
        // Example: a partition 8:1 is checked at /sys/dev/block/8:1/removable and then at the
        // removable file one level up.
        std::string dev = "/sys/dev/block/" + std::to_string(m.major) + ":" + std::to_string(m.minor);
        // A partition carries no flag of its own; its disk does.
        if (ReadFlag(dev + "/removable") || ReadFlag(dev + "/../removable")) return DriveType::Removable;
    }
    return DriveType::Fixed;
}

} // namespace platform
