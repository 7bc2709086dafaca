// The whole-file reader on real files: links refused or followed as asked,
// size bounds, and files that must never be read (FIFOs, folders).
#include "tests/support/TempTree.h"

#include "platform/FileIo.h"

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using platform::ReadExtent;
using platform::ReadFileContents;
using platform::ReadFileResult;
using platform::TReadFileOptions;

// Each row below is read into a buffer that holds "stale", so every failing row, whose expected
// bytes are "", also proves that the reader empties its output on failure.
TEST(FileIo, WholeFileReaderTable) {
    TTempTree t;
    t.Write("ten", "0123456789");
    t.Write("empty", "");
    t.Folder("dir");
    // "link" points at the ten-byte file, while "dangling" points at "gone", which is never
    // created.
    std::filesystem::create_symlink(t.Path("ten"), t.Path("link"));
    std::filesystem::create_symlink(t.Path("gone"), t.Path("dangling"));

    // With the default options a link is refused and an empty file is read, as the "link refused"
    // and "empty file" rows show; only the named fields differ between rows.
    const TReadFileOptions plain{};
    const TReadFileOptions follow{.followLinks = true};
    // The rows pin the bounds. A sizeLimit of 10 on the ten-byte file fails but 11 succeeds, so
    // the file must be smaller than the limit. A readLimit of 4 gives "0123" with either extent,
    // and a readLimit of 100 gives the whole file. A path below a regular file ("ten/x") counts as
    // Missing, not as an Error.
    struct Case {
        const char* name;
        std::string path;
        TReadFileOptions options;
        ReadFileResult result;
        std::string bytes;
    } cases[] = {
        {"regular file", t.Path("ten"), plain, ReadFileResult::Done, "0123456789"},
        {"empty file", t.Path("empty"), plain, ReadFileResult::Done, ""},
        {"empty file refused", t.Path("empty"), {.refuseEmpty = true}, ReadFileResult::Error, ""},
        {"link refused", t.Path("link"), plain, ReadFileResult::Error, ""},
        {"link followed", t.Path("link"), follow, ReadFileResult::Done, "0123456789"},
        {"dangling link followed", t.Path("dangling"), follow, ReadFileResult::Missing, ""},
        {"missing file", t.Path("none"), plain, ReadFileResult::Missing, ""},
        {"below a file", t.Path("ten/x"), plain, ReadFileResult::Missing, ""},
        {"folder", t.Path("dir"), plain, ReadFileResult::Error, ""},
        {"size at the cap", t.Path("ten"), {.sizeLimit = 10}, ReadFileResult::Error, ""},
        {"size below the cap", t.Path("ten"), {.sizeLimit = 11}, ReadFileResult::Done, "0123456789"},
        {"first bytes to the end", t.Path("ten"), {.readLimit = 4}, ReadFileResult::Done, "0123"},
        {"first bytes by size",
         t.Path("ten"),
         {.extent = ReadExtent::StatSize, .readLimit = 4},
         ReadFileResult::Done,
         "0123"},
        {"by size", t.Path("ten"), {.extent = ReadExtent::StatSize}, ReadFileResult::Done, "0123456789"},
        {"limit beyond the size", t.Path("ten"), {.readLimit = 100}, ReadFileResult::Done, "0123456789"},
    };
    for (const Case& c : cases) {
        std::string bytes = "stale";
        // The row name is streamed into each failure so that a broken case can be told apart from
        // its neighbours.
        EXPECT_EQ(ReadFileContents(c.path, c.options, bytes), c.result) << c.name;
        EXPECT_EQ(bytes, c.bytes) << c.name;
    }
}

// Opening a FIFO for reading waits until some writer opens it. The reader must return Error at
// once instead, both for the FIFO itself and when it is reached through a followed link.
TEST(FileIo, WholeFileReaderNeverBlocksOnAFifo) {
    TTempTree t;
    const std::string fifo = t.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(fifo, t.Path("fifo-link"));
    for (const std::string& path : {fifo, t.Path("fifo-link")}) {
        // The read runs on its own thread, so an open that blocks shows up as a timeout instead of
        // hanging the test.
        auto read = std::async(std::launch::async, [&] {
            std::string bytes = "stale";
            const ReadFileResult result = ReadFileContents(path, {.followLinks = true}, bytes);
            // The thread's value is true only when the read failed with Error and left the buffer
            // empty.
            return result == ReadFileResult::Error && bytes.empty();
        });
        if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << "the open blocked on " << path;
            // Meet the blocked reader so that the test can end.
            const int writer = ::open(fifo.c_str(), O_WRONLY);
            if (writer >= 0) ::close(writer);
        }
        EXPECT_TRUE(read.get()) << path;
    }
}

TEST(FileIo, UnreadableFileIsAnError) {
    // Root can read a file whatever its permission bits, so the check below would not hold there.
    if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root from reading";
    TTempTree t;
    const std::string path = t.Write("secret", "data");
    // Mode 0 clears every permission bit, so opening the file fails even though it exists.
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    std::string bytes = "stale";
    EXPECT_EQ(ReadFileContents(path, {}, bytes), ReadFileResult::Error);
    EXPECT_TRUE(bytes.empty());
}
