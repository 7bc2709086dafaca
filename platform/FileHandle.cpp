/*
 * Implements the moves of TFileHandle on top of Release and Reset, and derives a budget of spare
 * handles from the process's soft descriptor limit.
 */
#include "platform/FileHandle.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace platform {

TFileHandle& TFileHandle::operator=(TFileHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
}

int TFileHandle::Release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void TFileHandle::Reset(int fd) noexcept {
    // The fd_ != fd test keeps Reset(Get()) from closing the descriptor it then keeps.
    if (fd_ >= 0 && fd_ != fd) ::close(fd_);
    fd_ = fd < 0 ? -1 : fd;
}

bool TFileHandle::Close() noexcept {
    if (fd_ < 0) return true;
    // Linux releases the descriptor even when close fails, so it is not retried.
    return ::close(Release()) == 0;
}

unsigned HandlesToSpare() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 256;
    // Example: a soft limit of 1024 gives 256, and the share never exceeds 4096.
    return static_cast<unsigned>(std::min<rlim_t>(limit.rlim_cur / 4, 4096));
}

} // namespace platform
