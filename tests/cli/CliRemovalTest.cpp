// Marking and removal through quillon-cli: the real executable on real files,
// with the home folder and the trash inside the test's temporary folder.
#include "cli/CliRemoval.h"
#include "tests/cli/CliRun.h"
#include "tests/support/TempTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// This shortens building QString arguments from std::string paths.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// symlink_status makes a dangling symbolic link, such as a shortcut whose target is gone, count as
// existing. The error_code overload reports a failure as false instead of throwing.
bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Empty lines are dropped and the rest sorted, so comparisons do not depend on the order in which
// the program lists files.
std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The paths the text output shows with the given mark ("delete" or "keep").
std::set<std::string> Marked(const std::string& out, const std::string& mark) {
    std::set<std::string> paths;
    // The mark is padded or cut to 7 characters, so "keep" becomes "keep   " and "delete" becomes
    // "delete "; the path starts at column 7.
    const std::string prefix = (mark + "       ").substr(0, 7);
    for (const std::string& line : SortedLines(out))
        if (line.rfind(prefix, 0) == 0) paths.insert(line.substr(7));
    return paths;
}

} // namespace

// Two blocks below t/: keep/f.txt with copies/f.txt and copies/g.txt, keep/h.txt
// with copies/h.txt. Deleting the folder "copies" removes three files, 14 bytes.
class CliRemovalTest : public ::testing::Test {
protected:
    TTempTree tree;
    // Tests call SetUp again between runs to write the removed copies back before the next mode
    // runs.
    void SetUp() override {
        tree.Write("t/keep/f.txt", "same");
        tree.Write("t/copies/f.txt", "same");
        tree.Write("t/copies/g.txt", "same");
        tree.Write("t/keep/h.txt", "other!");
        tree.Write("t/copies/h.txt", "other!");
        tree.Folder("data");
    }
    // The home folder is the test's folder, so "quilloned" and the trash stay inside it.
    TCliRun Cli(const QStringList& args) const {
        // HOME and XDG_DATA_HOME point into the test tree, so the move folder and the trash are
        // created there.
        return RunCli(args, "en_US.UTF-8", {}, 120000,
                      {"HOME=" + Q(tree.Root()), "XDG_DATA_HOME=" + Q(tree.Path("data"))});
    }
    QStringList RemoveCopies(const QString& mode) const {
        // Only t/copies is marked for deletion, so each block keeps its file under t/keep.
        return {"--select=folders", "--delete-folder=" + Q(tree.Path("t/copies")), "--remove=" + mode,
                Q(tree.Path("t"))};
    }
    std::vector<std::string> Copies() const {
        return {tree.Path("t/copies/f.txt"), tree.Path("t/copies/g.txt"), tree.Path("t/copies/h.txt")};
    }
    void ExpectKeptFilesUntouched() const {
        EXPECT_EQ(FileBytes(tree.Path("t/keep/f.txt")), "same");
        EXPECT_EQ(FileBytes(tree.Path("t/keep/h.txt")), "other!");
    }
};

TEST_F(CliRemovalTest, EachModeRemovesTheMarkedFilesAndSaysHow) {
    // The move mode keeps each file's path below the home folder, so t/copies/f.txt goes to this
    // folder as f.txt.
    const std::string q = tree.Path("quilloned/t/copies/");
    struct TCase {
        QString mode;
        std::vector<std::string> lines; // sorted
    } cases[] = {
        {"direct", {"deleted " + Copies()[0], "deleted " + Copies()[1], "deleted " + Copies()[2]}},
        {"trash", {"trashed " + Copies()[0], "trashed " + Copies()[1], "trashed " + Copies()[2]}},
        {"move",
         {"moved " + Copies()[0] + " to " + q + "f.txt", "moved " + Copies()[1] + " to " + q + "g.txt",
          "moved " + Copies()[2] + " to " + q + "h.txt"}},
    };
    // The modes run in the order direct, trash, move, so the trash entries and moved files checked
    // after the loop both remain.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mode.toStdString());
        // This restores the three copies that the previous mode removed.
        SetUp();
        TCliRun r = Cli(RemoveCopies(c.mode));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(SortedLines(r.out), c.lines);
        // The 14 bytes are 4 + 4 + 6, from "same", "same" and "other!".
        EXPECT_NE(r.err.find("removed 3 files (14 bytes)"), std::string::npos) << r.err;
        for (const std::string& copy : Copies()) EXPECT_FALSE(Exists(copy)) << copy;
        ExpectKeptFilesUntouched();
    }
    // Each moved file arrived whole; each trashed one can be restored from its .trashinfo.
    EXPECT_EQ(FileBytes(q + "g.txt"), "same");
    EXPECT_EQ(FileBytes(q + "h.txt"), "other!");
    for (const char* name : {"f.txt", "g.txt", "h.txt"}) {
        // A .trashinfo must name the original absolute path, or the file manager cannot restore
        // the file.
        const std::string info = FileBytes(tree.Path("data/Trash/info/") + name + ".trashinfo");
        EXPECT_NE(info.find("Path=" + tree.Path("t/copies/") + name + "\n"), std::string::npos) << info;
        EXPECT_TRUE(Exists(tree.Path("data/Trash/files/") + name)) << name;
    }
}

TEST_F(CliRemovalTest, DryRunTouchesNothing) {
    for (const QString mode : {"direct", "trash", "move"}) {
        // --link=hard is added so the check at the end can show that a dry run makes no link
        // either.
        TCliRun r = Cli(RemoveCopies(mode) << "--dry-run"
                                           << "--link=hard");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(SortedLines(r.out).size(), 3u) << r.out;
        // Every dry-run line starts with "would ", and the first line shows it at offset 0.
        EXPECT_EQ(r.out.rfind("would ", 0), 0u) << r.out;
        EXPECT_NE(r.err.find("dry run, would remove 3 files (14 bytes)"), std::string::npos) << r.err;
        // Each copy must still hold its bytes after every dry run.
        for (const std::string& copy : Copies()) EXPECT_EQ(FileBytes(copy).size() > 0, true) << copy;
    }
    EXPECT_FALSE(Exists(tree.Path("quilloned")));
    EXPECT_FALSE(Exists(tree.Path("data/Trash")));
    struct stat keep {
    }, copy{};
    ::stat(tree.Path("t/keep/f.txt").c_str(), &keep);
    ::stat(Copies()[0].c_str(), &copy);
    // Different inode numbers show that no hard link replaced the copy.
    EXPECT_NE(keep.st_ino, copy.st_ino);
}

TEST_F(CliRemovalTest, ShortcutsAndHardLinksTakeThePlaceOfRemovedFiles) {
    // Each deleted copy is replaced by a hard link to its block's kept file, so copies/h.txt ends
    // up sharing the inode of keep/h.txt.
    TCliRun r = Cli(RemoveCopies("direct") << "--link=hard");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("deleted " + Copies()[2] + ", hard link made\n"), std::string::npos) << r.out;
    struct stat keep {
    }, copy{};
    ASSERT_EQ(::stat(tree.Path("t/keep/h.txt").c_str(), &keep), 0);
    ASSERT_EQ(::stat(Copies()[2].c_str(), &copy), 0);
    EXPECT_EQ(keep.st_ino, copy.st_ino);
    // One link is made for each of the three removed files.
    EXPECT_NE(r.err.find("3 links made"), std::string::npos) << r.err;

    // Back to separate files, then removed to the trash with shortcuts to the kept file.
    for (const std::string& c : Copies()) fs::remove(c);
    SetUp();
    r = Cli(RemoveCopies("trash") << "--shortcuts");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("trashed " + Copies()[2] + ", shortcut made\n"), std::string::npos) << r.out;
    EXPECT_FALSE(Exists(Copies()[2]));
    // A shortcut is a symbolic link named after the removed file plus ".lnk", pointing to the kept
    // file's absolute path.
    EXPECT_EQ(fs::read_symlink(Copies()[2] + ".lnk").string(), tree.Path("t/keep/h.txt"));
    ExpectKeptFilesUntouched();
}

// No trash can be made: nothing falls back to deletion, the files stay, and the
// run says so by its exit status.
TEST_F(CliRemovalTest, AFileTheTrashRefusesIsKept) {
    // A plain file given as XDG_DATA_HOME leaves no way to create the trash folder below it.
    const std::string notAFolder = tree.Write("data-file", "x");
    TCliRun r = RunCli(RemoveCopies("trash"), "en_US.UTF-8", {}, 120000,
                       {"HOME=" + Q(tree.Root()), "XDG_DATA_HOME=" + Q(notAFolder)});
    // Status 3 means the run finished but kept files after a failure, instead of deleting them by
    // another route.
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.out.find("kept " + Copies()[0] + ": the trash did not take it"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("removed 0 files (0 bytes), 3 files kept after a failure"), std::string::npos) << r.err;
    for (const std::string& copy : Copies()) EXPECT_TRUE(Exists(copy)) << copy;
}

// Every folder of a block marked for deletion: the rule gives each block a keeper back.
TEST_F(CliRemovalTest, NoBlockLosesItsLastFile) {
    // Marking all of t for deletion tests the rule that keeps one file in each block.
    TCliRun r = Cli({"--select=folders", "--delete-folder=" + Q(tree.Path("t")), "--remove=direct", Q(tree.Path("t"))});
    EXPECT_EQ(r.status, 0) << r.err;
    // Adding the bools counts how many files of each block survive.
    const int leftF = Exists(tree.Path("t/keep/f.txt")) + Exists(Copies()[0]) + Exists(Copies()[1]);
    const int leftH = Exists(tree.Path("t/keep/h.txt")) + Exists(Copies()[2]);
    EXPECT_EQ(leftF, 1);
    EXPECT_EQ(leftH, 1);
}

// Should a list ever reach the removal with a block marked for deletion entirely,
// nothing at all is removed and the block is named.
TEST_F(CliRemovalTest, ABlockWithoutKeeperStopsTheWholeRun) {
    // The list is built by hand and passed straight to RemoveAndReport, skipping the search. i / 2
    // gives the block, i % 2 == 0 marks its first row, and only row 0 is kept, so block 1 has no
    // keeper.
    TResultList rows;
    const char* names[] = {"keep/h.txt", "copies/h.txt", "keep/f.txt", "copies/f.txt"};
    for (int i = 0; i < 4; ++i) {
        TFileItem row;
        // The names are relative to the root passed to RemoveAndReport below.
        row.name = names[i];
        row.rec.size = i < 2 ? 6 : 4;
        row.rec.blockNumber = i / 2;
        row.rec.firstOfBlock = i % 2 == 0;
        // The first block keeps a file, the second none.
        row.rec.mark = i == 0 ? Mark::Keep : Mark::Delete;
        rows.push_back(row);
    }
    TCliOptions options;
    options.remove = RemovalMode::Direct;
    std::string written, message;
    // The writer collects all output and reports each write as successful.
    const int status = RemoveAndReport(
        rows, tree.Path("t/"), options, NameDisplay::Exact,
        [&written](std::string_view text) {
            written += text;
            return true;
        },
        message);
    // Status 1 with no output shows the check runs before any file is removed.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(written, "");
    // The block is named by its first file, keep/f.txt.
    EXPECT_NE(message.find("block of " + tree.Path("t/keep/f.txt")), std::string::npos) << message;
    for (const std::string& copy : Copies()) EXPECT_TRUE(Exists(copy)) << copy;
    ExpectKeptFilesUntouched();
}

// Without --remove the marks are shown: a folder and its subfolders, the deepest
// folder given decides, keeping wins for the same folder.
TEST(CliSelection, FoldersChooseTheExpectedFiles) {
    TTempTree tree;
    const std::string ax = tree.Write("a/x", "x"), asx = tree.Write("a/sub/x", "x"), bx = tree.Write("b/x", "x");
    const std::string ay = tree.Write("a/y", "yy"), by = tree.Write("b/y", "yy");
    const QString a = Q(tree.Path("a")), sub = Q(tree.Path("a/sub/")), b = Q(tree.Path("b"));
    struct TCase {
        QStringList folders;
        std::set<std::string> deleted;
    } cases[] = {
        {{"--delete-folder=" + a}, {ax, asx, ay}},
        {{"--delete-folder=" + a, "--keep-folder=" + sub}, {ax, ay}},
        {{"--delete-folder=" + sub, "--keep-folder=" + a}, {asx}},
        {{"--delete-folder=" + a, "--keep-folder=" + a}, {}},
        {{"--delete-folder=" + sub, "--delete-folder=" + b}, {asx, bx, by}},
        {{"--delete-folder=" + a + "/../b"}, {bx, by}},
    };
    // There are two blocks: x (a/x, a/sub/x, b/x) and y (a/y, b/y). With the deeper folder
    // deciding, keeping a/sub saves a/sub/x from a deleted a, and deleting a/sub wins over a kept
    // a. a/../b is resolved to b.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.folders.join(' ').toStdString());
        TCliRun r = RunCli(QStringList{"--select=folders", "--quiet", Q(tree.Root())} + c.folders, "en_US.UTF-8");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Marked(r.out, "delete"), c.deleted) << r.out;
        // Each of the 5 files must show exactly one mark.
        EXPECT_EQ(Marked(r.out, "delete").size() + Marked(r.out, "keep").size(), 5u) << r.out;
    }
    // JSON carries the mark as a field.
    TCliRun r =
        RunCli({"--select=folders", "--delete-folder=" + b, "--format=json", "--quiet", Q(tree.Root())}, "en_US.UTF-8");
    // The JSON output is an array of blocks, each an array of file objects that carry "path" and
    // "mark".
    const QJsonArray blocks = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array();
    ASSERT_EQ(blocks.size(), 2) << r.out;
    int deleted = 0;
    for (const QJsonValue& block : blocks)
        for (const QJsonValue& file : block.toArray()) {
            const bool del = file.toObject()["mark"].toString() == "delete";
            deleted += del;
            // A file is marked for deletion exactly when its path lies under b.
            EXPECT_EQ(del, file.toObject()["path"].toString().startsWith(b)) << r.out;
        }
    // Only b/x and b/y are under b.
    EXPECT_EQ(deleted, 2);
}

// One block of equal names: old/3 bytes at the top, new/1 byte one down, middle/2
// bytes two down. Each criterion keeps the file it favours.
TEST(CliSelection, PropertiesChooseTheExpectedFile) {
    TTempTree tree;
    const std::string top = tree.Write("r.doc", "333"), one = tree.Write("s/r.doc", "1"),
                      two = tree.Write("s/t/r.doc", "22");
    const auto now = fs::file_time_type::clock::now();
    // The times are set relative to now, so the age order is fixed: r.doc is 900 days old,
    // s/t/r.doc 400, and s/r.doc 10.
    fs::last_write_time(top, now - std::chrono::hours(24 * 900));
    fs::last_write_time(one, now - std::chrono::hours(24 * 10));
    fs::last_write_time(two, now - std::chrono::hours(24 * 400));
    struct TCase {
        QStringList criteria;
        std::string kept;
    } cases[] = {
        {{"--age=older:10"}, one},
        {{"--age=younger"}, top},
        {{"--size=smaller:10"}, top},
        {{"--size=larger:1"}, one},
        {{"--depth=upper:10"}, two},
        {{"--depth=deeper:2"}, top},
        {{"--age=older:3", "--size=smaller:5"}, top},
        {{}, one}, // the defaults: older 5, smaller 3 (one has 3 points, top 5, two 8)
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.criteria.join(' ').toStdString());
        // --no-contents with --names puts the three r.doc files, which differ in contents, into
        // one block by their equal name.
        TCliRun r = RunCli(QStringList{"--no-contents", "--names", "--select=properties", "--quiet", Q(tree.Root())} +
                               c.criteria,
                           "en_US.UTF-8");
        EXPECT_EQ(r.status, 0) << r.err;
        // Exactly one file per block is kept, and it must be the one the case expects.
        EXPECT_EQ(Marked(r.out, "keep"), std::set<std::string>{c.kept}) << r.out;
    }

    TTempTree copies;
    const std::string original = copies.Write("report.txt", "text"), copy = copies.Write("report (1).txt", "text");
    // The three spellings of the option must each mark "report (1).txt" for deletion and keep
    // "report.txt".
    for (const QString form : {"--copy-name:10", "--copy-name=10", "--copy-name"}) {
        TCliRun r = RunCli({"--select=properties", form, "--quiet", Q(copies.Root())}, "en_US.UTF-8");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Marked(r.out, "delete"), std::set<std::string>{copy}) << form.toStdString() << r.out;
    }
}

TEST(CliSelection, OptionsThatNeedEachOtherAreRefused) {
    TTempTree tree;
    tree.Write("d/a", "same");
    tree.Write("d/b", "same");
    const QString d = Q(tree.Path("d"));
    struct TCase {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"--delete-folder=" + d}, "--delete-folder needs --select=folders"},
        {{"--select=properties", "--keep-folder=" + d}, "--keep-folder needs --select=folders"},
        {{"--select=folders"}, "--select=folders needs at least one --delete-folder"},
        {{"--select=folders", "--delete-folder=" + Q(tree.Path("nowhere"))}, "is not a folder"},
        {{"--select=folders", "--delete-folder=" + Q(tree.Path("d/a"))}, "is not a folder"},
        {{"--age=older"}, "need --select=properties"},
        {{"--select=folders", "--delete-folder=" + d, "--copy-name"}, "need --select=properties"},
        {{"--select=properties", "--age=older:0"}, "needs a criterion with points above 0"},
        {{"--select=properties", "--age=older:11"}, "--age must be older or younger"},
        {{"--select=properties", "--size=bigger"}, "--size must be smaller or larger"},
        {{"--select=properties", "--depth=upper:x"}, "--depth must be upper or deeper"},
        {{"--select=properties", "--copy-name:-1"}, "--copy-name takes :POINTS from 0 to 10"},
        {{"--select=everything"}, "--select must be folders or properties"},
        {{"--shortcuts"}, "--shortcuts needs --remove"},
        {{"--link=hard"}, "--link needs --remove"},
        {{"--dry-run"}, "--dry-run needs --remove"},
        {{"--select=properties", "--remove=trash", "--link=soft"}, "--link must be hard"},
        {{"--select=properties", "--remove=trash", "--shortcuts", "--link=hard"}, "exclude each other"},
        {{"--remove=direct"}, "--remove needs --select"},
        {{"--select=properties", "--remove=shred"}, "--remove must be trash, direct or move"},
        {{"--select=properties", "--format=csv"}, "--select goes with the text and json formats only"},
        {{"--select=properties", "--remove=direct", "--format=csv"}, "--remove goes with the text and json"},
    };
    // Each refused combination must exit with status 2, state its message on standard error, and
    // write nothing to standard output.
    for (const TCase& c : cases) {
        TCliRun r = RunCli(c.args + QStringList{d}, "en_US.UTF-8");
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.message;
    }
    // No refused run may touch a file.
    EXPECT_TRUE(Exists(tree.Path("d/a")) && Exists(tree.Path("d/b")));
}

// Scripts get NUL-separated fields and JSON records; names with line breaks stay whole.
TEST(CliSelection, RemovalRecordsForScripts) {
    TTempTree tree;
    const std::string kept = tree.Write("k/a", "same"), odd = tree.Write("x/line\nbreak", "same");
    const QStringList remove = {"--select=folders", "--delete-folder=" + Q(tree.Path("x")),
                                "--remove=direct",  "--quiet",
                                "--dry-run",        Q(tree.Root())};
    TCliRun r = RunCli(QStringList{"-0"} + remove, "en_US.UTF-8");
    EXPECT_EQ(r.status, 0) << r.err;
    // A record is the outcome, a NUL, the path, and a NUL, with one more NUL ending the record.
    // The lengths are given because a C string literal would stop at its first NUL; 13 is the 12
    // letters of "would delete" plus the NUL.
    EXPECT_EQ(r.out, std::string("would delete\0", 13) + odd + std::string("\0\0", 2));
    // --quiet suppresses the dry-run summary as well.
    EXPECT_EQ(r.err, "");

    r = RunCli(QStringList{"--format=json"} + remove, "en_US.UTF-8");
    const QJsonArray records = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array();
    ASSERT_EQ(records.size(), 1) << r.out;
    // JSON escapes the line break, so the path comes back whole.
    EXPECT_EQ(records[0].toObject()["path"].toString(), Q(odd));
    EXPECT_EQ(records[0].toObject()["outcome"].toString(), "would delete");
    EXPECT_TRUE(records[0].toObject()["dry_run"].toBool());
    EXPECT_TRUE(Exists(odd) && Exists(kept));
}
