/*
 * Gives fixed system folders and folders found through Qt and /proc, with folders ending in '/'.
 * TempFolder and DocumentsFolder give "" when they have nothing usable. The functions are
 * independent; the root list is built once and shared by every caller.
 */
#include "platform/SystemFolders.h"

#include "platform/PathUtil.h"

#include <QDir>
#include <QStandardPaths>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string WindowsFolder() { return "/usr/"; }

const std::vector<std::string>& SystemRoots() {
    // This function-local static is initialised once, thread-safely, on the first call, so the
    // returned reference stays valid.
    static const std::vector<std::string> roots = {"/usr/", "/etc/",   "/boot/",  "/bin/",    "/sbin/",
                                                   "/lib/", "/lib32/", "/lib64/", "/libx32/", "/var/lib/"};
    return roots;
}

std::string ProgramsFolder() { return "/opt/"; }

std::string TempFolder() {
    // Qt gives "" for a TMPDIR that does not exist; that must not become "/".
    const std::string path = QDir::tempPath().toStdString();
    struct stat st {};
    // The path must be absolute and name an existing folder. stat follows symbolic links, so a
    // link to a folder is accepted.
    if (path.empty() || path.front() != '/' || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    return IncludeTrailingDelim(path);
}

std::string DocumentsFolder() {
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The empty check is needed because IncludeTrailingDelim would turn "" into "/".
    return docs.isEmpty() ? std::string() : IncludeTrailingDelim(docs.toStdString());
}

std::string HomeFolder() { return IncludeTrailingDelim(QDir::homePath().toStdString()); }

std::string ProgramPath() {
    char buf[PATH_MAX];
    // readlink does not add a terminating NUL, so the string is built from the returned length n.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return std::string(buf, static_cast<std::size_t>(n));
}

} // namespace platform
