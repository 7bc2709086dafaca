/*
 * MoveNoReplace, the two link makers, TemporaryNameBeside, RenameOver, QuillonedTarget,
 * MakeFolders and RemoveFile are exercised on a real temporary tree. Each test states the enum
 * result it expects and then checks the disk directly, by content, existence or inode, to prove
 * what did or did not happen. The cross-device test needs a second file system and skips itself
 * when it finds none. The tests share nothing beyond the two small helpers, and each TTempTree
 * holds the files of a single test.
 */
#include "platform/FileMove.h"

#include "platform/FileSystem.h"
#include "platform/Mounts.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using platform::LinkResult;
using platform::MoveResult;

// A file that cannot be opened yields an empty string, so a check on a missing file fails on its
// content rather than by a throw.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// lstat reports the link itself rather than its target; 0 means the stat failed.
ino_t Inode(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The three calls cover a taken target (refused, both files untouched), a free target (moved,
// source gone) and a source that no longer exists.
TEST(FileMove, MoveNeverReplacesAnExistingTarget) {
    TTempTree tree;
    const std::string from = tree.Write("a.txt", "source");
    const std::string to = tree.Write("b.txt", "target");
    EXPECT_EQ(platform::MoveNoReplace(from, to), MoveResult::TargetExists);
    EXPECT_EQ(ReadAll(from), "source");
    EXPECT_EQ(ReadAll(to), "target");

    const std::string free = tree.Path("c.txt");
    EXPECT_EQ(platform::MoveNoReplace(from, free), MoveResult::Done);
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(ReadAll(free), "source");
    EXPECT_EQ(platform::MoveNoReplace(from, tree.Path("d.txt")), MoveResult::SourceMissing);
}

TEST(FileMove, MoveAcrossFileSystemsIsRefused) {
    TTempTree tree;
    // /dev/shm serves as the second file system only when its device differs from the tree's.
    const std::string other = "/dev/shm/";
    struct stat a {
    }, b{};
    // The test skips when either stat fails or both paths report the same st_dev, because no
    // cross-device case can arise then.
    if (::stat(other.c_str(), &b) != 0 || ::stat(tree.Root().c_str(), &a) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system at " << other;
    const std::string from = tree.Write("a.txt", "source");
    // The process id keeps the name apart from other runs, since /dev/shm is not cleaned by
    // TTempTree.
    const std::string to = other + "quillon-move-test-" + std::to_string(::getpid());
    EXPECT_EQ(platform::MoveNoReplace(from, to), MoveResult::CrossDevice);
    EXPECT_EQ(ReadAll(from), "source");
    EXPECT_FALSE(fs::exists(to));
    // A hard link across devices is refused with CrossDevice just as the move is.
    EXPECT_EQ(platform::MakeHardLink(from, to), LinkResult::CrossDevice);
}

TEST(FileMove, LinksNeverReplaceAnExistingName) {
    TTempTree tree;
    const std::string kept = tree.Write("kept.txt", "kept");
    const std::string taken = tree.Write("taken", "other");
    EXPECT_EQ(platform::MakeSymbolicLink(kept, taken), LinkResult::Exists);
    EXPECT_EQ(platform::MakeHardLink(kept, taken), LinkResult::Exists);
    // Neither refused link call changed the file that already held the name.
    EXPECT_EQ(ReadAll(taken), "other");

    const std::string sym = tree.Path("sym.lnk");
    EXPECT_EQ(platform::MakeSymbolicLink(kept, sym), LinkResult::Done);
    // The link stores the target path exactly as passed, here an absolute one.
    EXPECT_EQ(fs::read_symlink(sym).string(), kept);
    const std::string hard = tree.Path("hard");
    EXPECT_EQ(platform::MakeHardLink(kept, hard), LinkResult::Done);
    // A shared inode proves a hard link rather than a copy.
    EXPECT_EQ(Inode(hard), Inode(kept));
}

TEST(FileMove, TemporaryNameLiesBesideAndIsFree) {
    TTempTree tree;
    // A 250-character name sits close to the usual 255-byte name limit, so the temporary name must
    // not simply append to it.
    const std::string path = tree.Write("sub/" + std::string(250, 'n'), "x");
    const std::string tmp = platform::TemporaryNameBeside(path);
    EXPECT_EQ(fs::path(tmp).parent_path(), fs::path(path).parent_path());
    EXPECT_FALSE(fs::exists(tmp));
    // Two calls give two different names, so the result cannot be a fixed suffix.
    EXPECT_NE(tmp, platform::TemporaryNameBeside(path));
    // Usable even beside a name at the length limit.
    EXPECT_EQ(platform::MakeHardLink(path, tmp), LinkResult::Done);
    // Linking the file under the temporary name and renaming that name back over the original
    // leaves the same file in place, hence the content "x".
    EXPECT_TRUE(platform::RenameOver(tmp, path));
    EXPECT_EQ(ReadAll(path), "x");
}

TEST(FileMove, QuillonedTargetStaysOnTheFilesFileSystem) {
    TTempTree tree;
    const std::string home = tree.Folder("home");
    // Expected targets for paths outside home are built from this root: "quilloned/" plus the path
    // with the root cut off.
    const std::string root = platform::DriveRoot(tree.Root());
    ASSERT_FALSE(root.empty());
    // Under home the target is home plus "quilloned/" plus the path relative to home, whether or
    // not home ends in "/". Outside home, or with no home given, the drive root takes its place. A
    // relative path, or the home folder itself, gives "".
    struct {
        std::string path, home, target;
    } const cases[] = {
        {home + "Fotos/a.jpg", home, home + "quilloned/Fotos/a.jpg"},
        {home + "a.jpg", home.substr(0, home.size() - 1), home + "quilloned/a.jpg"},
        {tree.Path("x/a.jpg"), home, root + "quilloned/" + tree.Path("x/a.jpg").substr(root.size())},
        {tree.Path("x/a.jpg"), "", root + "quilloned/" + tree.Path("x/a.jpg").substr(root.size())},
        {"relative/a.jpg", home, ""},
        {home, home, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::QuillonedTarget(c.path, c.home), c.target) << c.path;
}

TEST(FileMove, MakeFoldersAndRemoveFile) {
    TTempTree tree;
    // A trailing "/" is accepted, and repeating the call on folders that already exist still
    // succeeds.
    EXPECT_TRUE(platform::MakeFolders(tree.Path("a/b/c/")));
    EXPECT_TRUE(fs::is_directory(tree.Path("a/b/c")));
    EXPECT_TRUE(platform::MakeFolders(tree.Path("a/b/c")));
    const std::string file = tree.Write("f", "x");
    // A folder cannot be made below a regular file.
    EXPECT_FALSE(platform::MakeFolders(file + "/sub"));
    EXPECT_EQ(platform::RemoveFile(file), platform::RemoveResult::Done);
    EXPECT_EQ(platform::RemoveFile(file), platform::RemoveResult::Missing);
    // "a" is a folder that still holds "b/c", and RemoveFile reports Failed for it, distinct from
    // Missing.
    EXPECT_EQ(platform::RemoveFile(tree.Path("a")), platform::RemoveResult::Failed);
}

} // namespace
