#include "export/FileReplace.h"

#include "platform/FileHandle.h"
#include "platform/FileIo.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

bool ReplaceFileWhole(const std::string& fileName, std::string_view bytes) {
    if (fileName.empty()) return false;
    std::string target = fileName;
    struct stat st {};
    if (::lstat(fileName.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // A dangling link is written through too: the new file appears where it points.
        char* real = ::realpath(fileName.c_str(), nullptr);
        if (real) {
            target = real;
            std::free(real);
        } else {
            char buf[4096];
            const ssize_t n = ::readlink(fileName.c_str(), buf, sizeof buf - 1);
            if (n <= 0) return false;
            std::string link(buf, static_cast<std::size_t>(n));
            if (link.front() != '/') {
                const std::size_t slash = fileName.rfind('/');
                if (slash != std::string::npos) link = fileName.substr(0, slash + 1) + link;
            }
            target = link;
        }
    }
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return false;

    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    static std::atomic<unsigned> counter{0};
    std::string temp;
    platform::TFileHandle file;
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        // A short name of its own: the target's name may already be as long as a name can be.
        temp = folder + ".~quillon" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".tmp";
        file.Reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!file && errno != EEXIST) break;
    }
    // No new file in that folder means the old one could not be removed either: refused.
    if (!file) return false;
    if (exists) ::fchmod(file.Get(), st.st_mode & 07777);
    bool ok = platform::PWriteAll(file.Get(), bytes.data(), bytes.size(), 0) && ::fsync(file.Get()) == 0;
    ok = file.Close() && ok;
    if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}
