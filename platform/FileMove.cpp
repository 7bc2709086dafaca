/*
 * Builds move, remove and link operations on POSIX calls and maps their failures to result enums,
 * so a caller can tell a taken target or a missing source from other failures. MoveNoReplace
 * prefers renameat2 with RENAME_NOREPLACE and falls back to LinkThenUnlink, since link also
 * refuses to replace. QuillonedTarget and TemporaryNameBeside only compute names, the first with
 * help from the mount table.
 */
#include "platform/FileMove.h"

#include "platform/Mounts.h"
#include "platform/PathUtil.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

MoveResult LinkThenUnlink(const std::string& from, const std::string& to) {
    // link never replaces an existing name, so EEXIST reports the target as taken with nothing
    // changed.
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) return MoveResult::TargetExists;
        if (errno == EXDEV) return MoveResult::CrossDevice;
        if (errno == ENOENT) return MoveResult::SourceMissing;
        return MoveResult::Failed;
    }
    if (::unlink(from.c_str()) != 0) {
        // Two names for one file: take the new one back so nothing has moved.
        ::unlink(to.c_str());
        return MoveResult::Failed;
    }
    return MoveResult::Done;
}

} // namespace

MoveResult MoveNoReplace(const std::string& from, const std::string& to) {
    struct stat st {};
    // The status taken here is kept, because the file type decides the fallback below.
    if (::lstat(from.c_str(), &st) != 0) return MoveResult::SourceMissing;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return MoveResult::Done;
    switch (errno) {
    case EEXIST:
        return MoveResult::TargetExists;
    case EXDEV:
        return MoveResult::CrossDevice;
    case ENOENT:
        // ENOENT can mean either the source or the target's folder is missing; a second lstat
        // tells the two apart.
        return ::lstat(from.c_str(), &st) != 0 ? MoveResult::SourceMissing : MoveResult::Failed;
    case EINVAL:
    case ENOSYS:
    case EOPNOTSUPP:
        // The file system has no no-replace rename; a hard link cannot replace either.
        if (!S_ISDIR(st.st_mode)) return LinkThenUnlink(from, to);
        // The system refuses hard links to folders, so a folder has no fallback.
        return MoveResult::Failed;
    default:
        return MoveResult::Failed;
    }
}

bool RenameOver(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

RemoveResult RemoveFile(const std::string& path) {
    if (::unlink(path.c_str()) == 0) return RemoveResult::Done;
    return errno == ENOENT ? RemoveResult::Missing : RemoveResult::Failed;
}

bool MakeFolders(const std::string& folder) {
    if (folder.empty()) return false;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    std::string path = folder;
    while (path.size() > 1 && path.back() == PathDelim) path.pop_back();
    // With the trailing delimiters dropped above, "/a/b/" is handled as "/a/b", so its last
    // component is b.
    const std::string parent(FolderPart(path));
    // Parents are made first, and the recursion ends at a folder that exists or at an empty
    // parent.
    if (!parent.empty() && !MakeFolders(parent)) return false;
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    // EEXIST is accepted only if a folder now stands there, as when another process made it in the
    // meantime.
    return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string QuillonedTarget(const std::string& path, const std::string& homeFolder) {
    if (path.empty() || path[0] != PathDelim || NamePart(path).empty()) return {};
    std::string root;
    const std::string home = homeFolder.empty() ? std::string() : IncludeTrailingDelim(homeFolder);
    if (!home.empty() && path.size() > home.size() && path.compare(0, home.size(), home) == 0) {
        TMountInfo fileMount, homeMount;
        // Both the mount point and the device numbers must match, so a separate mount below the
        // home falls back to that mount's own root.
        if (MountOf(path, fileMount) && MountOf(home, homeMount) && fileMount.mountPoint == homeMount.mountPoint &&
            fileMount.major == homeMount.major && fileMount.minor == homeMount.minor)
            root = home;
    }
    if (root.empty()) root = DriveRoot(path);
    // A root the path does not begin with (a symbolic link on the way) gives no sound target.
    if (root.empty() || path.size() <= root.size() || path.compare(0, root.size(), root) != 0) return {};
    // Example: "/home/u/docs/a.txt" with home "/home/u" on one file system gives
    // "/home/u/quilloned/docs/a.txt".
    return root + "quilloned/" + path.substr(root.size());
}

LinkResult MakeSymbolicLink(const std::string& target, const std::string& linkPath) {
    if (::symlink(target.c_str(), linkPath.c_str()) == 0) return LinkResult::Done;
    return errno == EEXIST ? LinkResult::Exists : LinkResult::Failed;
}

LinkResult MakeHardLink(const std::string& existing, const std::string& linkPath) {
    if (::link(existing.c_str(), linkPath.c_str()) == 0) return LinkResult::Done;
    if (errno == EEXIST) return LinkResult::Exists;
    return errno == EXDEV ? LinkResult::CrossDevice : LinkResult::Failed;
}

std::string TemporaryNameBeside(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    const std::string folder(FolderPart(path));
    // Short enough that the temporary name stays within the name limit.
    const std::string name(NamePart(path).substr(0, 200));
    std::string candidate;
    // Example: the name "f" in process 42 with counter 0 gives the name part ".f.quillon-42-0";
    // the shared atomic counter keeps threads apart.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        candidate =
            folder + "." + name + ".quillon-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) != 0) break;
    }
    return candidate;
}

} // namespace platform
