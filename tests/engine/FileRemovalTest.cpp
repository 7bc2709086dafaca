/*
 * Checks the removal engine against a real temporary tree. Each test adds rows to a
 * TRemovalFixture with a path, a content, a block number and a mark, sometimes changes the files
 * on disk behind the engine's back, then calls Remove with a mode and a host, and optionally a
 * link kind and a dry-run flag. The returned TRemovalStatus counters, the outcomes the recording
 * host saw per row, the marks left in the rows and the files on disk are checked together. Rows
 * marked D inside a block are removed, rows marked K or P are kept, and a D row outside any block
 * is left alone.
 */
#include "engine/FileRemoval.h"

#include "platform/FileMove.h"
#include "tests/engine/RemovalFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
// One-letter aliases keep each row's mark readable in the Add calls; P counts as a keeper just
// like K, as the first test shows when it switches a row to P.
constexpr Mark K = Mark::Keep, P = Mark::KeepProtected, D = Mark::Delete, X = Mark::Deleted, V = Mark::Virtual;

// Returns the inode of the path itself, without following a final symbolic link, or 0 when lstat
// fails, so a missing file compares as 0; the hard-link tests use it to tell whether two names
// share one file.
ino_t Inode(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Block 2 holds only rows marked D, so the whole run is refused before anything is touched; block
// 4 has a virtual row and an already deleted one, and with nothing left to delete it needs no
// keeper.
TEST(FileRemoval, BlockWithoutKeeperRefusesTheWholeRun) {
    TRemovalFixture f;
    f.Add("a1", "a", 0, K);
    f.Add("a2", "a", 0, D);
    f.Add("b1", "b", 2, D);
    f.Add("b2", "b", 2, D);
    f.AddRow("gone", 4, V); // nothing to delete here: no keeper needed
    f.Add("c", "c", 4, X);
    EXPECT_EQ(FindBlockWithoutKeeper(f.rows), std::optional<std::size_t>(2));
    TRecordingHost host;
    const TRemovalStatus s = f.Remove(RemovalMode::Direct, host);
    EXPECT_EQ(s.blockWithoutKeeper, std::optional<std::size_t>(2));
    // Not even a2, whose block has a keeper, is removed or counted as failed: the refusal covers
    // every block, not just the bad one.
    EXPECT_EQ(s.removed + s.failed, 0u);
    for (const char* name : {"a1", "a2", "b1", "b2"}) EXPECT_TRUE(fs::exists(f.tree.Path(name))) << name;
    // Turning b2 into a protected keep gives block 2 a keeper, so no block is reported any more.
    f.rows[3].rec.mark = P;
    EXPECT_FALSE(FindBlockWithoutKeeper(f.rows));
}

TEST(FileRemoval, EachModeRemovesMarkedFilesAndCountsThem) {
    for (RemovalMode mode : {RemovalMode::Trash, RemovalMode::Direct, RemovalMode::MoveToQuilloned}) {
        // The mode's number labels any failure, since each pass builds a fresh fixture; the
        // expected 8 removed bytes are the 5 of d/a plus the 3 of d/sub/b.
        SCOPED_TRACE(static_cast<int>(mode));
        TRemovalFixture f;
        f.Add("k/a", "12345", 0, K);
        f.Add("d/a", "12345", 0, D);
        f.Add("d/sub/b", "xyz", 2, D);
        f.Add("k/b", "xyz", 2, P);
        f.Add("loose", "zz", -1, D); // in no block: never touched
        TRecordingHost host;
        const TRemovalStatus s = f.Remove(mode, host);
        EXPECT_EQ(s.removed, 2u);
        EXPECT_EQ(s.removedBytes, 8u);
        EXPECT_EQ(s.failed, 0u);
        // Removed rows turn from D to X, while the row outside any block (block -1) keeps its D
        // mark.
        EXPECT_EQ(f.rows[1].rec.mark, X);
        EXPECT_EQ(f.rows[2].rec.mark, X);
        EXPECT_EQ(f.rows[4].rec.mark, D);
        EXPECT_TRUE(fs::exists(f.tree.Path("loose")));
        // The kept file of block 0 is still there with its content.
        EXPECT_EQ(ReadFile(f.Path(0)), "12345");
        for (std::size_t row : {1u, 2u}) {
            EXPECT_FALSE(fs::exists(f.Path(row)));
            // In the move mode each file goes below quilloned/ under the same relative name, e.g.
            // d/sub/b to quilloned/d/sub/b, and host event 0 belongs to row 1, event 1 to row 2.
            if (mode == RemovalMode::MoveToQuilloned) {
                const std::string target = f.tree.Root() + "quilloned/" + f.rows[row].name;
                EXPECT_EQ(host.events[row - 1].target, target);
                EXPECT_EQ(ReadFile(target), row == 1 ? "12345" : "xyz");
            }
            if (mode == RemovalMode::Trash) {
                // Trash mode leaves exactly one trash entry for the original path.
                EXPECT_EQ(TPrivateTrash::Get().EntriesFor(f.Path(row)).size(), 1u);
            }
        }
        // A second run finds nothing left to do.
        const TRemovalStatus again = f.Remove(mode, host);
        // The removed rows are marked X now, so nothing is removed, failed or vanished.
        EXPECT_EQ(again.removed + again.failed + again.vanished, 0u);
    }
}

// Each D row is checked again at removal time: a rewritten file, a vanished one, a row naming the
// kept file itself, a folder swapped for a link into the kept folder and a keeper replaced by a
// new file all stop their removal, and only d/plain goes.
TEST(FileRemoval, FilesThatChangedSinceTheSearchAreKept) {
    TRemovalFixture f;
    f.Add("k/a", "same", 0, K);
    const auto rewritten = f.Add("d/rewritten", "same", 0, D);
    const auto vanished = f.Add("d/vanished", "same", 0, D);
    const auto twin = f.AddRow("k/a", 0, D); // the kept file again, by its own name
    f.Add("d/plain", "same", 0, D);
    const auto linked = f.Add("m/b", "other", 5, D);
    f.Add("k/b", "other", 5, K);
    const auto keeperGone = f.Add("g/c", "third", 7, D);
    f.Add("k/c", "third", 7, K);

    f.tree.Write("d/rewritten", "SAME"); // same size, new content and time
    ::utimensat(AT_FDCWD, f.Path(rewritten).c_str(), nullptr, 0);
    // The recorded write time is moved back so it no longer matches the file's time, which
    // utimensat set to now; the size still matches.
    f.rows[rewritten].rec.lastWrite -= 10'000'000;
    // The vanished row is counted as vanished rather than failed, and it is marked X as if
    // removed.
    fs::remove(f.Path(vanished));
    // The folder is replaced by a symbolic link to where the kept copy lies.
    fs::rename(f.tree.Path("m"), f.tree.Path("m.real"));
    // m/b now resolves to k/b, the keeper of block 5, which is also rewritten below with equal
    // content; the test expects NoKeeper for m/b with both changes in place.
    fs::create_symlink(f.tree.Path("k"), f.tree.Path("m"));
    f.tree.Write("k/b", "other");     // the kept file rewritten with the same content
    f.tree.Write("k/c.new", "third"); // the kept file replaced by another of the same content
    // Renaming over k/c puts a different file, with the same content, at the path of block 7's
    // keeper.
    fs::rename(f.tree.Path("k/c.new"), f.tree.Path("k/c"));

    TRecordingHost host;
    const TRemovalStatus s = f.Remove(RemovalMode::Direct, host);
    std::map<std::size_t, RemovalOutcome> outcome;
    // Keeps the last outcome the host saw for each row.
    for (const auto& e : host.events) outcome[e.row] = e.outcome;
    EXPECT_EQ(outcome[rewritten], RemovalOutcome::Changed);
    EXPECT_EQ(outcome[vanished], RemovalOutcome::Vanished);
    EXPECT_EQ(outcome[twin], RemovalOutcome::SameAsKept);
    EXPECT_EQ(outcome[linked], RemovalOutcome::NoKeeper);
    EXPECT_EQ(outcome[keeperGone], RemovalOutcome::NoKeeper);
    EXPECT_EQ(s.removed, 1u); // d/plain only
    EXPECT_EQ(s.vanished, 1u);
    // Four failures: Changed, SameAsKept and the two NoKeeper rows; the vanished row is counted on
    // its own.
    EXPECT_EQ(s.failed, 4u);
    EXPECT_EQ(f.rows[vanished].rec.mark, X);
    EXPECT_EQ(f.rows[rewritten].rec.mark, D);
    EXPECT_EQ(ReadFile(f.tree.Path("k/a")), "same");
    // The real file behind the swapped folder and the file whose keeper was replaced are both
    // still there.
    EXPECT_EQ(ReadFile(f.tree.Path("m.real/b")), "other");
    EXPECT_EQ(ReadFile(f.tree.Path("g/c")), "third");
}

// Even though d/a still reaches a file with the same content through the link, the swapped folder
// makes the outcome Changed and the file stays.
TEST(FileRemoval, FolderReplacedByLinkIsRefusedEvenWhenItLeadsToTheSameFile) {
    TRemovalFixture f;
    f.Add("k/a", "same", 0, K);
    const auto row = f.Add("d/a", "same", 0, D);
    fs::rename(f.tree.Path("d"), f.tree.Path("elsewhere"));
    fs::create_symlink(f.tree.Path("elsewhere"), f.tree.Path("d"));
    TRecordingHost host;
    f.Remove(RemovalMode::Direct, host);
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0].outcome, RemovalOutcome::Changed);
    EXPECT_EQ(ReadFile(f.Path(row)), "same");
}

// With a file already at quilloned/d/a, the move fails as TargetExists and both files keep their
// contents.
TEST(FileRemoval, MoveNeverOverwritesAnExistingTarget) {
    TRemovalFixture f;
    f.Add("k/a", "new", 0, K);
    const auto row = f.Add("d/a", "new", 0, D);
    f.tree.Write("quilloned/d/a", "older move");
    TRecordingHost host;
    const TRemovalStatus s = f.Remove(RemovalMode::MoveToQuilloned, host);
    EXPECT_EQ(host.events.at(0).outcome, RemovalOutcome::TargetExists);
    EXPECT_EQ(s.failed, 1u);
    EXPECT_EQ(ReadFile(f.Path(row)), "new");
    EXPECT_EQ(ReadFile(f.tree.Path("quilloned/d/a")), "older move");
}

// Both D rows lie on the one temporary drive while the private trash is blocked: with wholeDrive
// false the host is asked for each file (2 questions), with true only once; Keep leaves both files
// and counts 2 failures, while DeleteDirectly removes both.
TEST(FileRemoval, TrashFailureIsDecidedByTheHostOncePerDrive) {
    struct {
        TrashAnswer answer;
        bool wholeDrive;
        int questions;
        uint64_t removed;
    } const cases[] = {
        {TrashAnswer::Keep, false, 2, 0},
        {TrashAnswer::Keep, true, 1, 0},
        {TrashAnswer::DeleteDirectly, true, 1, 2},
        {TrashAnswer::DeleteDirectly, false, 2, 2},
    };
    for (const auto& c : cases) {
        // A label such as 11 means answer 1 with the whole drive.
        SCOPED_TRACE(static_cast<int>(c.answer) * 10 + c.wholeDrive);
        TRemovalFixture f;
        f.Add("k/a", "a", 0, K);
        f.Add("d/a", "a", 0, D);
        f.Add("k/b", "b", 2, K);
        f.Add("d/b", "b", 2, D);
        TRecordingHost host;
        host.answer = {c.answer, c.wholeDrive};
        TRemovalStatus s;
        {
            // The trash refuses entries only while this guard lives; its scope ends before the
            // checks.
            TPrivateTrash::TBlocked blocked;
            s = f.Remove(RemovalMode::Trash, host);
        }
        EXPECT_EQ(host.questions, c.questions);
        EXPECT_EQ(s.removed, c.removed);
        EXPECT_EQ(s.failed, 2 - c.removed);
        EXPECT_EQ(fs::exists(f.tree.Path("d/a")), c.removed == 0);
        // Whatever the answer, nothing reached the trash.
        EXPECT_TRUE(TPrivateTrash::Get().EntriesFor(f.tree.Path("d/a")).empty());
    }
    // The command line's host never asks and keeps the file.
    TRemovalFixture f;
    f.Add("k/a", "a", 0, K);
    f.Add("d/a", "a", 0, D);
    // A default IRemovalHost stands for that host; with the trash blocked, its run reports one
    // failure.
    IRemovalHost quiet;
    TPrivateTrash::TBlocked blocked;
    EXPECT_EQ(f.Remove(RemovalMode::Trash, quiet).failed, 1u);
    EXPECT_TRUE(fs::exists(f.tree.Path("d/a")));
}

// With LinkKind::Symbolic, a removed file's name plus .lnk becomes a symbolic link to the keeper's
// full path. Of the three removed rows only first.jpg gets one: old.lnk is itself a shortcut, and
// the name taken.jpg.lnk already belongs to another file.
TEST(FileRemoval, SymbolicShortcutsPointToTheKeptFile) {
    TRemovalFixture f;
    f.Add("d/first.jpg", "img", 0, D); // removed before the kept row is reached
    f.Add("d/old.lnk", "img", 0, D);   // a removed shortcut gets none
    f.Add("k/keep.jpg", "img", 0, K);
    f.Add("d/taken.jpg", "img", 0, D);
    f.tree.Write("d/taken.jpg.lnk", "someone's file");
    TRecordingHost host;
    const TRemovalStatus s = f.Remove(RemovalMode::Direct, host, LinkKind::Symbolic);
    EXPECT_EQ(s.removed, 3u);
    EXPECT_EQ(s.linksMade, 1u);
    // A link name already in use is left alone and is not counted as a link failure.
    EXPECT_EQ(s.linkFailures, 0u);
    EXPECT_EQ(fs::read_symlink(f.tree.Path("d/first.jpg.lnk")).string(), f.tree.Path("k/keep.jpg"));
    EXPECT_FALSE(fs::exists(f.tree.Path("d/old.lnk.lnk")));
    EXPECT_EQ(ReadFile(f.tree.Path("d/taken.jpg.lnk")), "someone's file");
}

// After removal in any mode, the removed name is a hard link to the keeper, so both names show the
// same inode and content.
TEST(FileRemoval, HardLinksTakeTheRemovedNameInEveryMode) {
    for (RemovalMode mode : {RemovalMode::Trash, RemovalMode::Direct, RemovalMode::MoveToQuilloned}) {
        SCOPED_TRACE(static_cast<int>(mode));
        TRemovalFixture f;
        f.Add("k/a", "content", 0, K);
        const auto row = f.Add("d/a", "content", 0, D);
        TRecordingHost host;
        const TRemovalStatus s = f.Remove(mode, host, LinkKind::Hard);
        EXPECT_EQ(s.removed, 1u);
        EXPECT_EQ(s.linksMade, 1u);
        EXPECT_EQ(Inode(f.Path(row)), Inode(f.tree.Path("k/a")));
        EXPECT_EQ(ReadFile(f.Path(row)), "content");
        // No temporary name is left behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(f.tree.Path("d")), fs::directory_iterator()), 1);
    }
}

// With the dry-run flag the status counts the file as removed, yet its mark stays D and no hard
// link replaces it, so its inode still differs from the keeper's.
TEST(FileRemoval, DryRunTouchesNothing) {
    TRemovalFixture f;
    f.Add("k/a", "a", 0, K);
    const auto row = f.Add("d/a", "a", 0, D);
    TRecordingHost host;
    const TRemovalStatus s = f.Remove(RemovalMode::Direct, host, LinkKind::Hard, true);
    EXPECT_TRUE(s.dryRun);
    EXPECT_EQ(s.removed, 1u);
    EXPECT_EQ(f.rows[row].rec.mark, D);
    EXPECT_NE(Inode(f.Path(row)), Inode(f.tree.Path("k/a")));
}

// Two removed files of 3 GiB each make 6442450944 bytes, more than a 32-bit counter holds.
TEST(FileRemoval, RemovedBytesAreCountedBeyondFourGiB) {
    TRemovalFixture f;
    constexpr auto big = std::uintmax_t{3} << 30;
    for (const char* name : {"k", "d1", "d2"}) {
        f.tree.Write(name, "");
        fs::resize_file(f.tree.Path(name), big); // sparse: no disk space needed
    }
    // The files already exist, so AddRow only records them as rows.
    f.AddRow("k", 0, K);
    f.AddRow("d1", 0, D);
    f.AddRow("d2", 0, D);
    TRecordingHost host;
    EXPECT_EQ(f.Remove(RemovalMode::Direct, host).removedBytes, 2 * big);
}

} // namespace
