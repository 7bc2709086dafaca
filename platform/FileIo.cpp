#include "platform/FileIo.h"

#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {

// Runs the transfer until all bytes moved; offset < 0 means the file position.
template <typename Transfer>
bool Loop(std::size_t length, Transfer transfer) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = transfer(done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool ReadAll(int fd, void* buffer, std::size_t length) {
    auto* p = static_cast<char*>(buffer);
    return Loop(length, [&](std::size_t done) { return ::read(fd, p + done, length - done); });
}

bool PReadAll(int fd, void* buffer, std::size_t length, uint64_t offset) {
    auto* p = static_cast<char*>(buffer);
    return Loop(length, [&](std::size_t done) {
        return ::pread(fd, p + done, length - done, static_cast<off_t>(offset + done));
    });
}

bool PWriteAll(int fd, const void* buffer, std::size_t length, uint64_t offset) {
    const auto* p = static_cast<const char*>(buffer);
    return Loop(length, [&](std::size_t done) {
        return ::pwrite(fd, p + done, length - done, static_cast<off_t>(offset + done));
    });
}

} // namespace platform
