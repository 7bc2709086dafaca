#include "platform/SystemFolders.h"

#include "platform/PathUtil.h"

#include <QDir>
#include <QStandardPaths>

#include <climits>
#include <unistd.h>

namespace platform {

std::string WindowsFolder() { return "/usr/"; }

const std::vector<std::string>& SystemRoots() {
    static const std::vector<std::string> roots = {"/usr/", "/etc/",   "/boot/",  "/bin/",    "/sbin/",
                                                   "/lib/", "/lib32/", "/lib64/", "/libx32/", "/var/lib/"};
    return roots;
}

std::string ProgramsFolder() { return "/opt/"; }

std::string TempFolder() { return IncludeTrailingDelim(QDir::tempPath().toStdString()); }

std::string DocumentsFolder() {
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return docs.isEmpty() ? std::string() : IncludeTrailingDelim(docs.toStdString());
}

std::string HomeFolder() { return IncludeTrailingDelim(QDir::homePath().toStdString()); }

std::string ProgramPath() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return std::string(buf, static_cast<std::size_t>(n));
}

} // namespace platform
