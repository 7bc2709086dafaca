#pragma once
// TFileHandle: owns one file descriptor and closes it when it goes out of
// scope. Readers let the destructor close; writers call Close() themselves,
// because a failed close can mean the data never reached the disk.
namespace platform {

class TFileHandle {
public:
    TFileHandle() = default;
    // Takes ownership; a negative value makes an empty handle (as ::open's failure).
    explicit TFileHandle(int fd) noexcept : fd_(fd < 0 ? -1 : fd) {}
    ~TFileHandle() { Reset(); }

    TFileHandle(TFileHandle&& other) noexcept : fd_(other.Release()) {}
    TFileHandle& operator=(TFileHandle&& other) noexcept;
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;

    int Get() const noexcept { return fd_; }
    bool IsOpen() const noexcept { return fd_ >= 0; }
    explicit operator bool() const noexcept { return IsOpen(); }

    // Gives up ownership without closing; the handle is empty afterwards.
    int Release() noexcept;
    // Closes the current descriptor, ignoring the result, and takes fd instead.
    void Reset(int fd = -1) noexcept;
    // Closes now and reports whether the close succeeded; the handle is empty
    // afterwards either way (a descriptor is never closed twice). True when
    // there was nothing to close.
    bool Close() noexcept;

private:
    int fd_ = -1;
};

// How many handles a part of the program may keep open only to be faster: a
// share of the process's limit that leaves ample room for everything else.
unsigned HandlesToSpare();

} // namespace platform
