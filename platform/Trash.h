#pragma once
// The desktop's shared trash through GIO, the
// implementation the desktop's own file manager uses: the home trash under
// $XDG_DATA_HOME/Trash for files on its file system, "$topdir/.Trash-$uid" on
// other mounts, each with a ".trashinfo" that lets the file manager restore
// the file.
#include <string>

namespace platform {

enum class TrashResult {
    Done,    // the file is in the trash
    Missing, // there was no such file
    Failed,  // no trash could take it; the file is where it was
};

// Moves the file (not following a final symbolic link) to the trash. On
// failure, error receives the system's explanation when given.
TrashResult MoveToTrash(const std::string& path, std::string* error = nullptr);

} // namespace platform
