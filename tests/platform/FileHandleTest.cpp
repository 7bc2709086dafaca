// The owning file handle: every descriptor it takes is closed exactly once.
#include "tests/support/TempTree.h"

#include "platform/FileHandle.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

bool IsOpenDescriptor(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

int OpenFile(const TTempTree& t) { return ::open(t.Write("f", "x").c_str(), O_RDONLY | O_CLOEXEC); }

} // namespace

TEST(FileHandle, ClosesWhenItGoesOutOfScope) {
    TTempTree t;
    int fd = -1;
    {
        platform::TFileHandle file(OpenFile(t));
        fd = file.Get();
        ASSERT_TRUE(file.IsOpen());
        EXPECT_TRUE(IsOpenDescriptor(fd));
    }
    EXPECT_FALSE(IsOpenDescriptor(fd));
}

TEST(FileHandle, FailedOpenGivesAnEmptyHandle) {
    platform::TFileHandle file(::open("/nonexistent-quillon-path", O_RDONLY));
    EXPECT_FALSE(file);
    EXPECT_EQ(file.Get(), -1);
    EXPECT_TRUE(file.Close()); // nothing to close is no failure
}

TEST(FileHandle, MovesTransferOwnership) {
    TTempTree t;
    platform::TFileHandle a(OpenFile(t));
    const int first = a.Get();
    platform::TFileHandle b(std::move(a));
    EXPECT_FALSE(a.IsOpen());
    EXPECT_EQ(b.Get(), first);

    // Assigning over an open handle closes what it held before.
    platform::TFileHandle c(OpenFile(t));
    const int second = c.Get();
    b = std::move(c);
    EXPECT_FALSE(IsOpenDescriptor(first));
    EXPECT_EQ(b.Get(), second);
    EXPECT_TRUE(IsOpenDescriptor(second));

    b.Reset();
    EXPECT_FALSE(IsOpenDescriptor(second));
}

TEST(FileHandle, ReleaseHandsTheDescriptorOver) {
    TTempTree t;
    int fd = -1;
    {
        platform::TFileHandle file(OpenFile(t));
        fd = file.Release();
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_TRUE(IsOpenDescriptor(fd));
    ::close(fd);
}

TEST(FileHandle, CloseReportsTheResultAndEmptiesTheHandle) {
    TTempTree t;
    platform::TFileHandle file(OpenFile(t));
    const int fd = file.Get();
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(IsOpenDescriptor(fd));

    // A descriptor that is no longer valid makes the close fail, and the
    // failure reaches the writer instead of being swallowed.
    platform::TFileHandle stale(OpenFile(t));
    ::close(stale.Get());
    EXPECT_FALSE(stale.Close());
    EXPECT_FALSE(stale.IsOpen());
}
