/*
 * Tests for collecting files from a folder tree with WalkFolder, for putting one given file into a
 * list with AddCertainFile and PlaceCertainFile, and for ordering lists with SortFileList. The
 * FileWalkTest fixture owns a temporary tree, a filter, the search state and a host that records
 * its calls. Walk packs these into a TWalkContext, sets the state to Running, and returns the skip
 * counts. Some tests replace the host so that something happens mid-walk: a folder is swapped when
 * its log line appears, or a cancel is requested on the second pump.
 */
#include "tests/support/TempTree.h"

#include "engine/FileWalk.h"
#include "platform/FileHandle.h"
#include "platform/FileSystem.h"

#include <QCollator>
#include <QLocale>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// Host that only records what the walk reports: pumps counts Pump calls and log keeps each logged
// line in order.
struct TQuietHost : ISearchHost {
    int pumps = 0;
    std::vector<std::u16string> log;
    void Pump() override { ++pumps; }
    void LogLine(const std::u16string& t) override { log.push_back(t); }
};

// Names keep list order, so comparisons check both which files were collected and in what order.
std::vector<std::string> Names(const TFileList& list) {
    std::vector<std::string> names;
    for (const auto& i : list) names.push_back(i.name.str());
    return names;
}

} // namespace

class FileWalkTest : public ::testing::Test {
protected:
    TTempTree tree;
    TFileFilter filter;
    TSearchState state;
    TQuietHost host;
    TRunControl control{state, host};
    TFileList list;

    // A new context is built on each call, but files are appended to the shared list, so a test
    // that walks twice clears list in between. The u"read " prefix is what LogLine receives in
    // front of each folder path.
    TSkipCounts Walk(const std::string& folder, const std::string& relBase, bool subfolders = true,
                     std::vector<std::string> protectedFolders = {}) {
        TWalkContext ctx{list, filter, relBase, subfolders, std::move(protectedFolders), control, u"read ", {}};
        state.Set(SearchState::Running);
        WalkFolder(ctx, folder);
        return ctx.skipped;
    }
};

// The expected names show that the zero-byte file, prog.exe, the file link, the folder link (so
// nothing from outside/) and the fifo are all left out, while a hidden name is kept.
TEST_F(FileWalkTest, CollectsRegularFilesOnly) {
    tree.Write("d/b.txt", "bb");
    tree.Write("d/.hidden", "h");
    tree.Write("d/empty", "");
    tree.Write("d/A/x.txt", "x");
    tree.Write("d/a2/y.txt", "y");
    tree.Write("d/prog.exe", "never");
    tree.Write("outside/secret.txt", "s");
    std::filesystem::create_symlink(tree.Path("d/b.txt"), tree.Path("d/link.txt"));
    std::filesystem::create_directory_symlink(tree.Path("outside"), tree.Path("d/linkdir"));
    ASSERT_EQ(::mkfifo(tree.Path("d/fifo").c_str(), 0600), 0);

    // With relBase equal to the walked folder, names come out relative to it, such as "A/x.txt".
    Walk(tree.Path("d/"), tree.Path("d/"));
    std::vector<std::string> names = Names(list);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "A/x.txt", "a2/y.txt", "b.txt"}));
    // Files of a folder come before its subfolders', which are walked in name order.
    EXPECT_EQ(Names(list).back(), "a2/y.txt");
    // The first logged line is the prefix followed by the base folder.
    EXPECT_EQ(host.log.front(), u"read " + U16(tree.Path("d/")));

    list.clear();
    // With an empty relBase, names stay full paths. Without subfolders, only the two top-level
    // files that are collected remain: .hidden and b.txt.
    Walk(tree.Path("d/"), "", false);
    for (const auto& i : list) EXPECT_EQ(i.name.rfind(tree.Path("d/"), 0), 0u) << i.name;
    EXPECT_EQ(list.size(), 2u);
}

// Far more entries than one read of the folder returns: none may be lost or
// repeated between reads, and a second listing of the same open folder starts
// again from its first entry.
TEST_F(FileWalkTest, LargeFolderIsListedWholeEveryTime) {
    // The 60-character padding makes each name about 65 bytes, so the 3000 entries need many reads
    // of the folder.
    const std::string pad(60, 'n');
    std::vector<std::string> expected;
    for (int i = 0; i < 3000; ++i) {
        const std::string name = "f" + std::to_string(i) + pad;
        tree.Write("big/" + name, std::string(static_cast<std::size_t>(i % 7 + 1), 'x'));
        expected.push_back(name);
    }
    for (int i = 0; i < 50; ++i) tree.Write("big/sub" + std::to_string(i) + "/g", "g");
    // The link is neither a regular file nor a folder, so it is the single entry counted in
    // others.
    std::filesystem::create_symlink("f1" + pad, tree.Path("big/link"));
    std::sort(expected.begin(), expected.end());

    const platform::TFileHandle folder = platform::OpenFolder(tree.Path("big/"));
    ASSERT_TRUE(folder);
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::string> files;
        int folders = 0, others = 0;
        ASSERT_TRUE(platform::EnumerateFolder(folder.Get(), [&](const platform::TDirEntry& e) {
            if (e.kind == platform::EntryKind::Regular) {
                files.push_back(e.name);
                // std::stoi reads the digits after the leading 'f' and stops at the padding:
                // "f10nnn…" gives 10.
                const int i = std::stoi(e.name.substr(1));
                EXPECT_EQ(e.size, static_cast<uint64_t>(i % 7 + 1)) << e.name;
            }
            folders += e.kind == platform::EntryKind::Directory;
            others += e.kind == platform::EntryKind::Other;
            return true;
        }));
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, expected) << "pass " << pass;
        EXPECT_EQ(folders, 50);
        EXPECT_EQ(others, 1);
    }

    Walk(tree.Path("big/"), tree.Path("big/"));
    // The walk collects the 3000 files plus the one file g in each of the 50 subfolders; the link
    // adds nothing.
    EXPECT_EQ(list.size(), expected.size() + 50);
}

// A file with mode 0444, and any file below a protected folder even when writable, is marked
// KeepProtected; other files get Keep. Every collected item starts with blockNumber -1.
TEST_F(FileWalkTest, MarksProtectedAndReadOnlyFiles) {
    tree.Write("d/plain", "p");
    const std::string ro = tree.Write("d/readonly", "r");
    ::chmod(ro.c_str(), 0444);
    tree.Write("d/sys/lib", "l");
    Walk(tree.Path("d/"), tree.Path("d/"), true, {tree.Path("d/sys/")});
    std::map<std::string, Mark> marks;
    for (const auto& i : list) marks[i.name.str()] = i.rec.mark;
    EXPECT_EQ(marks["plain"], Mark::Keep);
    EXPECT_EQ(marks["readonly"], Mark::KeepProtected);
    EXPECT_EQ(marks["sys/lib"], Mark::KeepProtected);
    for (const auto& i : list) EXPECT_EQ(i.rec.blockNumber, -1);
}

// Only the jpg extension passes. With minKb 1, small.jpg (1023 bytes) falls below the minimum and
// big.jpg (2048 bytes) is kept.
TEST_F(FileWalkTest, SizeAndExtensionFilter) {
    tree.Write("d/small.jpg", std::string(1023, 'a'));
    tree.Write("d/big.jpg", std::string(2048, 'a'));
    tree.Write("d/big.png", std::string(2048, 'a'));
    filter.SetTexts("jpg", "");
    filter.minKb = 1;
    Walk(tree.Path("d/"), tree.Path("d/"));
    EXPECT_EQ(Names(list), std::vector<std::string>{"big.jpg"});
}

TEST_F(FileWalkTest, OverlongFolderContributesNoFilesButIsStillWalked) {
    // Build a folder path just over the limit, with a subfolder below it.
    std::string rel = "d";
    while (tree.Path(rel).size() <= 4092 - 200) rel += "/" + std::string(200, 'n');
    // Worked example: if the path with a trailing slash is 4000 bytes, pad is 93. A component of
    // 92 'p' is appended, which gives 4000 + 92 + 1 = 4093 bytes, as the assert checks.
    const std::size_t pad = 4093 - tree.Path(rel + "/").size();
    rel += "/" + std::string(pad - 1, 'p');
    ASSERT_EQ(tree.Path(rel + "/").size(), 4093u);
    // Its full path is over the limit: written relative to the folder.
    {
        tree.Folder(rel);
        const int folderFd = ::open(tree.Path(rel).c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(folderFd, 0);
        const int fd = ::openat(folderFd, "lost.txt", O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "x", 1), 1);
        ::close(fd);
        ::close(folderFd);
    }
    // kept.txt lies in the parent of the overlong folder, where the path is short enough, so it is
    // the only file collected. The overlong folder counts once in tooLongPaths.
    tree.Write(rel.substr(0, rel.rfind('/')) + "/kept.txt", "x");
    const TSkipCounts skipped = Walk(tree.Path("d/"), tree.Path("d/"));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NE(list[0].name.find("kept.txt"), std::string::npos);
    EXPECT_EQ(skipped.tooLongPaths, 1u);
}

TEST_F(FileWalkTest, FilesOfTwoGibibytesAndMoreAreCollected) {
    // resize_file stretches each file to its size without writing the data: a and b are 2 GiB,
    // huge is 5 GiB.
    for (const char* name : {"d/a", "d/b"}) std::filesystem::resize_file(tree.Write(name, "x"), 2ULL << 30);
    std::filesystem::resize_file(tree.Write("d/huge", "x"), 5ULL << 30);
    Walk(tree.Path("d/"), tree.Path("d/"));
    // Sorting gives a fixed order before the names are compared.
    SortFileList(list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "b", "huge"}));
    list.clear();
    // 2 GiB is 2097152 KB, below the bound, and 5 GiB is 5242880 KB, above it, so only huge is
    // dropped.
    filter.maxKb = 3000000; // a real bound above 2 GiB
    Walk(tree.Path("d/"), tree.Path("d/"));
    SortFileList(list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "b"}));
}

// A subfolder replaced after its parent was listed is not entered: neither a
// link to a folder outside the base nor another folder moved into its place.
TEST_F(FileWalkTest, FolderSwappedDuringTheWalkIsNotFollowed) {
    // Each case moves d/sub away and puts something else at its path: a link to outside/ or the
    // outside folder itself.
    struct TCase {
        const char* label;
        std::function<void(const TTempTree&)> swap;
    } cases[] = {
        {"symbolic link",
         [](const TTempTree& t) {
             std::filesystem::rename(t.Path("d/sub"), t.Path("away"));
             std::filesystem::create_directory_symlink(t.Path("outside"), t.Path("d/sub"));
         }},
        {"other folder",
         [](const TTempTree& t) {
             std::filesystem::rename(t.Path("d/sub"), t.Path("away"));
             std::filesystem::rename(t.Path("outside"), t.Path("d/sub"));
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        TTempTree t;
        t.Write("d/top.txt", "t");
        t.Write("d/sub/inside.txt", "i");
        t.Write("outside/secret.txt", "s");
        struct TSwappingHost : ISearchHost {
            std::string trigger;
            std::function<void()> swap;
            void LogLine(const std::u16string& text) override {
                // The swap fires when the walk logs d/sub/, which happens after d/ was listed.
                // std::exchange clears swap before calling it, so it runs only once.
                if (text == U16(trigger) && swap) std::exchange(swap, nullptr)();
            }
        } swapping;
        swapping.trigger = t.Path("d/sub/");
        swapping.swap = [&] { c.swap(t); };
        TRunControl swapControl{state, swapping};
        TFileList found;
        // The prefix is empty, so the logged line is exactly the folder path that trigger is
        // compared with.
        TWalkContext ctx{found, filter, t.Path("d/"), true, {}, swapControl, u"", {}};
        state.Set(SearchState::Running);
        WalkFolder(ctx, t.Path("d/"));
        EXPECT_EQ(Names(found), std::vector<std::string>{"top.txt"});
        // The replaced folder counts as unreadable, and neither inside.txt nor secret.txt is
        // collected.
        EXPECT_EQ(ctx.skipped.unreadableFolders, 1u);
    }
}

// What the walk leaves out is counted by reason.
TEST_F(FileWalkTest, SkippedFoldersAreCounted) {
    // A missing base and a pseudo file system are counted separately, and neither adds any file.
    EXPECT_EQ(Walk(tree.Path("missing/"), tree.Path("missing/")).unreadableBases, 1u);
    EXPECT_EQ(Walk("/proc/", "/proc/").pseudoFileSystems, 1u);
    EXPECT_TRUE(list.empty());
    // The two checks above have already run when the test is skipped for the superuser.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser";
    tree.Write("d/a.txt", "a");
    tree.Write("d/closed/b.txt", "b");
    tree.Write("d/closed2/c.txt", "c");
    ::chmod(tree.Path("d/closed").c_str(), 0);
    ::chmod(tree.Path("d/closed2").c_str(), 0);
    // Two folders with mode 0 give two unreadable folders; the file beside them is still
    // collected.
    const TSkipCounts skipped = Walk(tree.Path("d/"), tree.Path("d/"));
    ::chmod(tree.Path("d/closed").c_str(), 0700);
    ::chmod(tree.Path("d/closed2").c_str(), 0700);
    EXPECT_EQ(Names(list), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(skipped.unreadableFolders, 2u);
}

TEST_F(FileWalkTest, CancelStopsTheWalk) {
    for (int i = 0; i < 600; ++i) tree.Write("d/f" + std::to_string(i), "x");
    tree.Write("d/sub/late", "x");
    struct TCancellingHost : TQuietHost {
        TSearchState* s = nullptr;
        void Pump() override {
            // The second Pump requests the cancel. The walk then stops before all 600 top files
            // are collected, and before the subfolder holding late is entered.
            if (++pumps == 2) s->Set(SearchState::CancelRequested);
        }
    } cancelling;
    cancelling.s = &state;
    const TRunControl cancellable{state, cancelling};
    TWalkContext ctx{list, filter, tree.Path("d/"), true, {}, cancellable, u"", {}};
    state.Set(SearchState::Running);
    WalkFolder(ctx, tree.Path("d/"));
    EXPECT_LT(list.size(), 600u);
    for (const auto& i : list) EXPECT_NE(i.name, "sub/late");
}

TEST(CertainFile, Insert) {
    TTempTree tree;
    TFileList list(2);
    const std::string file = tree.Write("c.txt", "abc");
    // Each successful call inserts at index 0, so list[0] is always the latest item. The list
    // starts with 2 items and 3 calls succeed, which makes 5.
    EXPECT_TRUE(AddCertainFile(list, 0, file, true));
    EXPECT_EQ(list[0].rec.mark, Mark::Keep);
    EXPECT_EQ(list[0].rec.size, 3u);
    // A missing file fails when the third argument is true; with false it is added with the
    // Virtual mark.
    EXPECT_FALSE(AddCertainFile(list, 0, tree.Path("none.txt"), true));
    EXPECT_TRUE(AddCertainFile(list, 0, tree.Path("none.txt"), false));
    EXPECT_EQ(list[0].rec.mark, Mark::Virtual);
    EXPECT_TRUE(AddCertainFile(list, 0, "bare-name", true)); // a bare name is never looked up
    EXPECT_EQ(list[0].rec.mark, Mark::Virtual);
    EXPECT_EQ(list.size(), 5u);
}

// The certain file heads the list whether the walk found it or not, and the
// walk's order of the other files is kept.
TEST(CertainFile, PlacedFirst) {
    TTempTree tree;
    const std::string certain = tree.Write("d/c.txt", "abc");
    auto listOf = [](std::vector<std::string> names) {
        TFileList list;
        for (std::string& n : names) list.push_back(TFileItem{std::move(n), {}});
        return list;
    };
    TFileList found = listOf({"z", "a", certain, "m"});
    // An existing entry is moved to the front, and the others keep their relative order.
    EXPECT_TRUE(PlaceCertainFile(found, certain, true));
    EXPECT_EQ(Names(found), (std::vector<std::string>{certain, "z", "a", "m"}));

    TFileList notFound = listOf({"z", "a"});
    // When the walk did not find it, the file is inserted at the front with its size read from
    // disk (3 bytes).
    EXPECT_TRUE(PlaceCertainFile(notFound, certain, true));
    EXPECT_EQ(Names(notFound), (std::vector<std::string>{certain, "z", "a"}));
    EXPECT_EQ(notFound[0].rec.size, 3u);

    TFileList missing = listOf({"z"});
    EXPECT_FALSE(PlaceCertainFile(missing, tree.Path("d/none.txt"), true));
}

TEST(SortFileList, CaseInsensitiveOrder) {
    TFileList list;
    for (const char* n : {"b.txt", "A.txt", "a.txt", "C/x", "B.txt"}) list.push_back(TFileItem{n, {}});
    SortFileList(list);
    std::vector<std::string> names = Names(list);
    // Case does not separate names; equal names apart from case stay together.
    auto pos = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    EXPECT_LT(pos("a.txt"), pos("b.txt"));
    EXPECT_LT(pos("A.txt"), pos("b.txt"));
    EXPECT_LT(pos("B.txt"), pos("C/x"));
    EXPECT_LT(pos("b.txt"), pos("C/x"));

    // Where each name came from, for data kept by the old positions.
    TFileList again;
    // 7919 shares no factor with 300, so i * 7919 % 300 visits each of 0..299 once. This gives all
    // 300 names in a scrambled order.
    for (int i = 0; i < 300; ++i) again.push_back(TFileItem{"n" + std::to_string((i * 7919) % 300), {}});
    const TFileList before = again;
    std::vector<uint32_t> from;
    // from[k] is the old index of the item that now sits at position k.
    SortFileList(again, &from);
    ASSERT_EQ(from.size(), before.size());
    for (std::size_t k = 0; k < again.size(); ++k) EXPECT_EQ(again[k].name, before[from[k]].name) << k;
}

// The list's keys are made by the collator itself; the order must stay the one
// Qt's case-insensitive collator gives, in more than one locale.
TEST(SortFileList, SameOrderAsQtsCollator) {
    const std::vector<std::string> names = {
        "b.txt", "B.txt",      "a b/x",   "a/x",     "a-b/x", "ab/x",   "a_b",   "a.b",   "Äpfel", "apfel",
        "Zebra", "zebra",      "über",    "uber",    "Ubung", "10.txt", "9.txt", "_x",    "~x",    "(1)",
        "ö",     "o",          "oe",      "ß",       "ss",    "文件",   "файл",  "Файл2", "ι",     "\xff\xfe bad",
        "\xc3",  "x\xc3\xa4y", "çedilla", "cedilla", "ch",    "cz",     "hz",    "aa",    "å",
    };
    const char* locales[] = {"en_US", "de_DE", "cs_CZ", "sv_SE", "tr_TR", "C"};
    for (const char* name : locales) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        // The sort uses one collator per thread, made for the locale of its time.
        std::vector<std::string> got;
        // The sort runs on a fresh thread, so its per-thread collator is created after setDefault
        // has taken effect.
        std::thread([&] {
            TFileList list;
            for (const std::string& n : names) list.push_back(TFileItem{n, {}});
            SortFileList(list);
            got = Names(list);
        }).join();
        QLocale locale;
        if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
        QCollator collator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<std::string> expected = names;
        std::sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
            const int c = collator.sortKey(QString::fromUtf8(a.data(), qsizetype(a.size())))
                              .compare(collator.sortKey(QString::fromUtf8(b.data(), qsizetype(b.size()))));
            // Names with equal collation keys fall back to byte order, which gives names that
            // differ only in case a fixed order.
            return c != 0 ? c < 0 : a < b;
        });
        EXPECT_EQ(got, expected);
    }
    // The process-wide default locale is put back for the tests that follow.
    QLocale::setDefault(QLocale::system());
}

// Sorting only some files puts them first in order; the others keep theirs.
TEST(SortFileList, OnlyTheChosenAreSorted) {
    TFileList list;
    for (const char* n : {"d", "c", "z", "b", "y", "a"}) list.push_back(TFileItem{n, {}});
    const std::vector<bool> chosen = {true, true, false, true, false, true};
    std::vector<uint32_t> from;
    // Only the chosen items d, c, b and a are sorted; z and y follow them in their old order.
    SortFileList(list, &from, &chosen);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "b", "c", "d", "z", "y"}));
    // from holds entries only for the sorted items: 5, 3, 1 and 0 are the old indices of a, b, c
    // and d.
    EXPECT_EQ(from, (std::vector<uint32_t>{5, 3, 1, 0}));
}

TEST_F(FileWalkTest, AFolderMountedInsideItselfIsWalkedOnce) {
    tree.Write("d/x.txt", "x");
    tree.Folder("d/loop");
    // A bind mount needs privileges; without them there is nothing to test here.
    const std::string mount = "mount --bind '" + tree.Path("d") + "' '" + tree.Path("d/loop") + "' 2>/dev/null";
    // d is mounted onto its own subfolder loop, so a walk that followed the mount would find x.txt
    // again under loop/.
    if (std::system(mount.c_str()) != 0) GTEST_SKIP() << "bind mounts are not available";
    Walk(tree.Path("d/"), tree.Path("d/"));
    // The mount is removed before the expectation, so the tree can be deleted even when the check
    // fails.
    std::system(("umount '" + tree.Path("d/loop") + "'").c_str());
    EXPECT_EQ(Names(list), std::vector<std::string>{"x.txt"});
}
