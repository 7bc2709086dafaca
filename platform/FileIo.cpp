/*
 * Repeats the read, pread and pwrite calls until a whole buffer has moved, and reads a named
 * regular file whole. ReadFileContents opens the file through OpenRegularForReading, which checks
 * the type on the open handle. It applies the size checks to the status of that same handle, then
 * reads either to end of file or exactly the reported size. The handle closes when it leaves
 * scope.
 */
#include "platform/FileIo.h"

#include "platform/FileHandle.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {

// Runs the transfer until all bytes moved; offset < 0 means the file position.
template <typename Transfer> bool Loop(std::size_t length, Transfer transfer) {
    std::size_t done = 0;
    while (done < length) {
        // The lambda gets the bytes moved so far, so each retry resumes mid-buffer: for 100 bytes,
        // a first call moving 60 makes the next call ask for 40 at position 60.
        const ssize_t n = transfer(done);
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 is an end of file or a write that moved nothing; retrying it could loop
        // forever, so it counts as failure.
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

namespace {

bool ReadToEnd(int fd, uint64_t limit, std::string& bytes) {
    char buffer[65536];
    for (;;) {
        std::size_t want = sizeof buffer;
        if (limit > 0) {
            // Example: with readLimit 100000 the reads ask for 65536 and then 34464, and the next
            // pass stops here without reading.
            if (bytes.size() >= limit) return true;
            if (limit - bytes.size() < want) want = static_cast<std::size_t>(limit - bytes.size());
        }
        const ssize_t r = ::read(fd, buffer, want);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) return true;
        bytes.append(buffer, static_cast<std::size_t>(r));
    }
}

bool ReadStatSize(int fd, uint64_t size, uint64_t limit, std::string& bytes) {
    if (limit > 0 && limit < size) size = limit;
    try {
        // A reported size too large to hold throws bad_alloc, which becomes a plain read error.
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return ReadAll(fd, bytes.data(), bytes.size());
}

} // namespace

TFileHandle OpenRegularForReading(const std::string& path, bool followLinks, struct stat& st) {
    return OpenRegularForReading(AT_FDCWD, path.c_str(), followLinks, st);
}

TFileHandle OpenRegularForReading(int folder, const char* name, bool followLinks, struct stat& st) {
    // O_NONBLOCK keeps a FIFO from blocking the open; the type is checked on the handle.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW);
    TFileHandle file(::openat(folder, name, flags));
    if (!file) return file;
    // Checking the open handle rather than the path means the file tested is the file read, even
    // if the name is swapped meanwhile.
    if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return {};
    }
    return file;
}

ReadFileResult ReadFileContents(const std::string& path, const TReadFileOptions& options, std::string& bytes) {
    bytes.clear();
    struct stat st {};
    const TFileHandle file = OpenRegularForReading(path, options.followLinks, st);
    // errno is read right after the failed open, before anything else can overwrite it.
    if (!file) return errno == ENOENT || errno == ENOTDIR ? ReadFileResult::Missing : ReadFileResult::Error;
    const auto size = static_cast<uint64_t>(st.st_size);
    if ((options.refuseEmpty && size == 0) || (options.sizeLimit > 0 && size >= options.sizeLimit))
        return ReadFileResult::Error;
    const bool ok = options.extent == ReadExtent::ToEnd ? ReadToEnd(file.Get(), options.readLimit, bytes)
                                                        : ReadStatSize(file.Get(), size, options.readLimit, bytes);
    if (!ok) {
        bytes.clear();
        return ReadFileResult::Error;
    }
    return ReadFileResult::Done;
}

} // namespace platform
