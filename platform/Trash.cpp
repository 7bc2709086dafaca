#include "platform/Trash.h"

#include "platform/PathUtil.h"

#include <gio/gio.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

struct TObjectUnref {
    void operator()(gpointer p) const { g_object_unref(p); }
};
struct TErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};

} // namespace

TrashResult MoveToTrash(const std::string& path, std::string* error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return TrashResult::Missing;
    // A folder that does not let the name go cannot give the file to the
    // trash either; asking first spares GIO a half-prepared entry (whose
    // failure path leaks memory in some GLib versions).
    const std::string folder(FolderPart(path));
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0) {
        if (error) *error = std::strerror(errno);
        return TrashResult::Failed;
    }
    std::unique_ptr<GFile, TObjectUnref> file(g_file_new_for_path(path.c_str()));
    GError* raw = nullptr;
    const bool ok = g_file_trash(file.get(), nullptr, &raw);
    std::unique_ptr<GError, TErrorFree> err(raw);
    if (ok) return TrashResult::Done;
    // GIO also says "not found" when the home folder it remembered has gone;
    // only a file that really is gone counts as missing.
    if (err && g_error_matches(err.get(), G_IO_ERROR, G_IO_ERROR_NOT_FOUND) && ::lstat(path.c_str(), &st) != 0)
        return TrashResult::Missing;
    if (error) *error = err && err->message ? err->message : "";
    return TrashResult::Failed;
}

} // namespace platform
