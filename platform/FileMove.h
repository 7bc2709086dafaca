#pragma once
// Moving, removing and linking files without ever replacing an existing file
// by accident: the operations the removal of duplicates is built from.
#include <string>

namespace platform {

enum class MoveResult {
    Done,
    SourceMissing,
    TargetExists, // nothing was moved; the existing target is untouched
    CrossDevice,  // source and target lie on different file systems
    Failed,
};

// Moves a file to a new name on the same file system, never replacing an
// existing target: renameat2(RENAME_NOREPLACE), or link + unlink where the
// file system lacks it. Never a plain rename, which would replace the target.
MoveResult MoveNoReplace(const std::string& from, const std::string& to);

// Plain rename that replaces the target: only for putting a freshly made
// temporary name over a file the caller has just verified.
bool RenameOver(const std::string& from, const std::string& to);

enum class RemoveResult { Done, Missing, Failed };
// Removes one name (a file or a symbolic link, never a folder).
RemoveResult RemoveFile(const std::string& path);

// Creates the folder and its missing parents. True when it exists afterwards.
bool MakeFolders(const std::string& folder);

// Where a file moved "to quilloned" goes: <root>quilloned/<rest>, root being
// the home folder when the file lies inside it on the home's own file system,
// else the mount point of the file's file system; rest is the path below the
// root. So the move never leaves the file system. "" when the path is not
// absolute or its root cannot be found.
std::string QuillonedTarget(const std::string& path, const std::string& homeFolder);

enum class LinkResult {
    Done,
    Exists, // a file of that name exists already; it is left alone
    CrossDevice,
    Failed,
};

// A symbolic link at linkPath pointing to target; never replaces anything.
LinkResult MakeSymbolicLink(const std::string& target, const std::string& linkPath);
// A hard link at linkPath to the existing file (not following a final symbolic
// link); never replaces anything; same file system only.
LinkResult MakeHardLink(const std::string& existing, const std::string& linkPath);
// An unused name in the folder of path, hidden and clearly temporary, for
// building a replacement beside the file before renaming it over.
std::string TemporaryNameBeside(const std::string& path);

} // namespace platform
