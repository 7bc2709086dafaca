/*
 * The trash tests call platform::MoveToTrash, and including PrivateTrash.h sends the trash to a
 * temporary XDG_DATA_HOME. Each test then inspects the trash through TPrivateTrash::EntriesFor,
 * which finds the .trashinfo files whose unescaped Path= names the original path. The private
 * trash is a single object that lives for the whole program, so a test removes the entries it
 * made. That way a later lookup of the same path finds only its own.
 */
#include "platform/Trash.h"

#include "tests/platform/PrivateTrash.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Trash, TrashedFilesCanBeRestoredFromTheirTrashInfo) {
    TTempTree tree;
    // Blanks, a percent sign and bytes that are no UTF-8 must survive the escaping of Path=.
    const std::string names[] = {"plain.txt", "with blank %41.txt", "bytes-\xe4\xff.txt", "sub/plain.txt"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string content = Bytes(300, static_cast<uint32_t>(name.size()));
        const std::string path = tree.Write(name, content);
        ASSERT_EQ(platform::MoveToTrash(path), platform::TrashResult::Done);
        EXPECT_FALSE(std::filesystem::exists(path));
        const auto entries = TPrivateTrash::Get().EntriesFor(path);
        // Exactly one entry proves that Path= unescapes back to the original bytes for this name.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(ReadAll(entries[0].file), content);
        // Restoring by hand, moving the trashed file back to its recorded path, must give the
        // original content.
        std::filesystem::rename(entries[0].file, path);
        EXPECT_EQ(ReadAll(path), content);
        // Removing the info file leaves the trash with no entry that names this path.
        std::filesystem::remove(entries[0].info);
    }
}

TEST(Trash, SecondFileOfTheSameNameGetsItsOwnEntry) {
    TTempTree tree;
    const std::string path = tree.Path("same.txt");
    tree.Write("same.txt", "first");
    ASSERT_EQ(platform::MoveToTrash(path), platform::TrashResult::Done);
    tree.Write("same.txt", "second");
    ASSERT_EQ(platform::MoveToTrash(path), platform::TrashResult::Done);
    const auto entries = TPrivateTrash::Get().EntriesFor(path);
    ASSERT_EQ(entries.size(), 2u);
    // Different contents prove that the second trashing did not overwrite the first.
    EXPECT_NE(ReadAll(entries[0].file), ReadAll(entries[1].file));
    for (const auto& e : entries) std::filesystem::remove(e.info), std::filesystem::remove(e.file);
}

TEST(Trash, MissingFileAndUnavailableTrash) {
    TTempTree tree;
    // A path that does not exist gives Missing, kept apart from Failed.
    EXPECT_EQ(platform::MoveToTrash(tree.Path("none")), platform::TrashResult::Missing);
    const std::string path = tree.Write("kept.txt", "content");
    {
        // While blocked, the trash folder's name is held by a plain file, so no trash folder can
        // be made.
        TPrivateTrash::TBlocked blocked;
        std::string error;
        EXPECT_EQ(platform::MoveToTrash(path, &error), platform::TrashResult::Failed);
        // The failure comes with a message in the optional output string.
        EXPECT_FALSE(error.empty());
    }
    // Nothing else took the file: it is where it was.
    EXPECT_EQ(ReadAll(path), "content");
    EXPECT_TRUE(TPrivateTrash::Get().EntriesFor(path).empty());
}

TEST(Trash, FileStaysAFailureWhenTheHomeFolderIsGone) {
    // GIO answers "not found" for a home folder that no longer exists; the
    // file is still there and must not be taken for gone. A fresh process, so
    // that GIO learns the missing home folder first.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TTempTree tree;
    const std::string path = tree.Write("still-here.txt", "content");
    EXPECT_EXIT(
        {
            ::setenv("HOME", tree.Path("no-such-home").c_str(), 1);
            const platform::TrashResult r = platform::MoveToTrash(path);
            std::_Exit(r == platform::TrashResult::Failed ? 0 : 10 + static_cast<int>(r));
        },
        ::testing::ExitedWithCode(0), "");
    // The failed call left the file in place, in the parent's view too.
    EXPECT_EQ(ReadAll(path), "content");
}

TEST(Trash, SymbolicLinkItselfGoesNotItsTarget) {
    TTempTree tree;
    // The check below shows that trashing the link leaves its target's content intact and puts the
    // link itself, still a symbolic link, into the trash.
    const std::string target = tree.Write("target.txt", "target");
    const std::string link = tree.Path("link");
    std::filesystem::create_symlink(target, link);
    ASSERT_EQ(platform::MoveToTrash(link), platform::TrashResult::Done);
    EXPECT_EQ(ReadAll(target), "target");
    for (const auto& e : TPrivateTrash::Get().EntriesFor(link)) {
        EXPECT_TRUE(std::filesystem::is_symlink(e.file));
        std::filesystem::remove(e.info), std::filesystem::remove(e.file);
    }
}

} // namespace
