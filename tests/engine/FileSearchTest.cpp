/*
 * Runs the duplicate search end to end on temporary trees. A TSearchRun names one or two base
 * folders and the options; TFileSearch takes it with a filter, a shared TSearchState and a host.
 * Execute returns the number of duplicates, Code tells why the search stopped, and Results holds
 * rows grouped into blocks, each starting at a row marked firstOfBlock. The state is set to
 * Running before each search, and the host keeps the status lines and runs a test hook on each
 * Pump to change files or cancel mid-search. The equivalence tests compare the engine's loops,
 * record by record, with a plain reference loop.
 */
#include "ReferenceLoop.h"
#include "tests/support/TempTree.h"

#include "engine/FileSearch.h"
#include "engine/FileWalk.h"
#include "engine/ResultList.h"
#include "engine/SearchPhrases.h"
#include "tests/support/Pictures.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <thread>
#include <unistd.h>

namespace {

// Stores the latest text of each status line by index, growing the list when a higher line is set,
// and reports its size as the line count; onPump, if set, runs on every Pump so a test can act
// while the search is in progress.
struct TRecordingHost : ISearchHost {
    std::vector<std::u16string> memo;
    std::function<void()> onPump;
    int StatusLineCount() const override { return static_cast<int>(memo.size()); }
    void SetStatusLine(int i, const std::u16string& t) override {
        if (static_cast<std::size_t>(i) >= memo.size()) memo.resize(static_cast<std::size_t>(i) + 1);
        memo[static_cast<std::size_t>(i)] = t;
    }
    void Pump() override {
        if (onPump) onPump();
    }
};

// Only base1 is set; every option keeps its default.
TSearchRun OneFolder(const std::string& base) {
    TSearchRun run;
    run.base1 = base;
    return run;
}

// Blocks of the result list as stored names, first file first.
std::vector<std::vector<std::string>> Blocks(const TResultList& results) {
    // Starts a new inner list at each row marked firstOfBlock, so the result list has to begin
    // with such a row.
    std::vector<std::vector<std::string>> blocks;
    for (const TFileItem& i : results) {
        if (i.rec.firstOfBlock) blocks.emplace_back();
        blocks.back().push_back(i.name.str());
    }
    return blocks;
}

using BlockList = std::vector<std::vector<std::string>>;

} // namespace

// The fixture's state and host are shared by every search in a test, so memo keeps status lines
// from earlier runs and each test sets the state again before searching.
class SearchRunTest : public ::testing::Test {
protected:
    TTempTree tree;
    TFileFilter filter;
    TSearchState state;
    TRecordingHost host;

    TFileSearch Search(const TSearchRun& run) { return TFileSearch(run, filter, state, host); }
};

// Three equal 250000-byte files in folders b, a and c form one block listed in path order;
// near.bin shares their size and differs only in its last byte, so it is no match. The second
// block expects x.txt before X2.txt, the reverse of plain byte order.
TEST_F(SearchRunTest, ExactSearchFindsIdenticalFilesInPathOrder) {
    const std::string big = Bytes(250000, 1);
    tree.Write("d/b/one.bin", big);
    tree.Write("d/a/two.bin", big);
    tree.Write("d/c/three.bin", big);
    std::string near = big;
    near[249999] ^= 1; // same size and quick checksum, different at the end
    tree.Write("d/near.bin", near);
    tree.Write("d/x.txt", "hello");
    tree.Write("d/X2.txt", "hello");
    tree.Write("d/lonely.txt", "alone");
    ::link(tree.Path("d/b/one.bin").c_str(), tree.Path("d/hardlink.bin").c_str());

    state.Set(SearchState::Running);
    TFileSearch s = Search(OneFolder(tree.Path("d/")));
    // 3 duplicates: the two copies after a/two.bin, plus X2.txt.
    EXPECT_EQ(s.Execute(), 3);
    EXPECT_EQ(s.Code(), ResultCode::Completed);
    // The hard link is the same file as one of the block and never its duplicate.
    const BlockList expected = {{"a/two.bin", "b/one.bin", "c/three.bin"}, {"x.txt", "X2.txt"}};
    EXPECT_EQ(Blocks(s.Results()), expected);
    for (const TFileItem& i : s.Results()) EXPECT_EQ(i.rec.similarity, 100);
    ASSERT_GE(host.memo.size(), 3u);
    EXPECT_EQ(host.memo[0], u"lese Ordner " + U16(tree.Path("d/")));
    // Eight files are compared, the hard link included: 4 x 250000 + 15 + 250000 = 1250015 bytes,
    // shown as 1220 KB after integer division.
    EXPECT_EQ(host.memo[1], u"vergleiche 8 Dateien (" + SizeText((4 * 250000 + 15 + 250000) / 1024) + u")");
    // The duplicates' size counts only the rows after each block's first: 2 x 250000 + 5 = 500005
    // bytes, which is 488 KB.
    EXPECT_EQ(host.memo[2], u"3 Duplikate gefunden (" + SizeText((2 * 250000 + 5) / 1024) + u")");
}

TEST_F(SearchRunTest, NamesOnlyAndCertainFile) {
    tree.Write("d/a/Report.doc", "1");
    tree.Write("d/b/report.doc", "22");
    tree.Write("d/c/report.pdf", "333");
    tree.Write("d/c/other.doc", "4444");
    TSearchRun run = OneFolder(tree.Path("d/"));
    run.options.compareContents = false;
    run.options.compareNames = true;
    run.options.nameMin = 100;
    state.Set(SearchState::Running);
    {
        TFileSearch s = Search(run);
        EXPECT_EQ(s.Execute(), 1);
        EXPECT_EQ(Blocks(s.Results()), (BlockList{{"a/Report.doc", "b/report.doc"}}));
        EXPECT_EQ(s.Results()[0].rec.similarity, 100);
        EXPECT_EQ(s.Results()[1].rec.similarity, 1);
        // Even the single two-byte duplicate is shown as 1 KB.
        EXPECT_EQ(host.memo.back(), u"1 gleiche Namen gefunden (1 KB)");
    }
    // A certain file given by name only: a virtual first entry, found by its twins.
    run.options.certainFile = "report";
    // Allowing other extensions brings report.pdf in as a third twin, so the virtual row plus
    // three files make four rows and three duplicates.
    run.options.diffExtsAllowed = true;
    TFileSearch s = Search(run);
    EXPECT_EQ(s.Execute(), 3);
    ASSERT_EQ(s.Results().size(), 4u);
    EXPECT_EQ(s.Results()[0].name, "report");
    EXPECT_EQ(s.Results()[0].rec.mark, Mark::Virtual);
    // With a certain file the relative base is empty and names are stored as full paths.
    EXPECT_EQ(s.Run().relBase, "");
    EXPECT_EQ(s.Results()[1].name, tree.Path("d/a/Report.doc")); // full paths with a certain file
}

// c.bin shares its first 4000 bytes with a.bin and adds 500: 4000 / 4500 = 88.9 %, reported as 88
// and above the minimum of 80; other.bin has other bytes and stays out.
TEST_F(SearchRunTest, SimilaritySearchAndIdenticalFiles) {
    const std::string base = Bytes(4000, 2);
    tree.Write("d/a.bin", base);
    tree.Write("d/b.bin", base);
    tree.Write("d/c.bin", base + Bytes(500, 3)); // 4000 of 4500 bytes match: 88 %
    tree.Write("d/other.bin", Bytes(4000, 9));
    TSearchRun run = OneFolder(tree.Path("d/"));
    run.options.contentMin = 80;
    state.Set(SearchState::Running);
    {
        TFileSearch s = Search(run);
        EXPECT_EQ(s.Execute(), 2);
        EXPECT_EQ(Blocks(s.Results()), (BlockList{{"a.bin", "b.bin", "c.bin"}}));
        EXPECT_EQ(s.Results()[1].rec.similarity, 100);
        EXPECT_EQ(s.Results()[2].rec.similarity, 88);
    }
    // The second search leaves identical files out of the result.
    run.includeIdentical = false;
    TFileSearch s = Search(run);
    // b.bin is identical to a.bin and left out of a's block; then nothing is left for it.
    EXPECT_EQ(s.Execute(), 1);
    EXPECT_EQ(Blocks(s.Results()), (BlockList{{"a.bin", "c.bin"}}));
}

// A device and inode takes part in at most one block, through its first path:
// identical f and g with hard links f2 and g2 give the one block {f, g}.
TEST_F(SearchRunTest, OnePhysicalFileInAtMostOneBlock) {
    const std::string body = Bytes(5000, 4);
    tree.Write("d/f", body);
    tree.Write("d/g", body);
    ::link(tree.Path("d/f").c_str(), tree.Path("d/f2").c_str());
    ::link(tree.Path("d/g").c_str(), tree.Path("d/g2").c_str());
    // Both the exact loop (100) and the similarity loop (80) must refuse to let the hard links
    // form a block or add a duplicate.
    for (const int contentMin : {100, 80}) {
        SCOPED_TRACE(contentMin);
        TSearchRun run = OneFolder(tree.Path("d/"));
        run.options.contentMin = static_cast<uint8_t>(contentMin);
        state.Set(SearchState::Running);
        TFileSearch s = Search(run);
        EXPECT_EQ(s.Execute(), 1);
        EXPECT_EQ(Blocks(s.Results()), (BlockList{{"f", "g"}}));
    }
    // The same through a bind mount, where privileges allow one.
    tree.Folder("d/view");
    // The bind mount shows the same files again below d/view with the same device and inode, so
    // the search must still find just {f, g}; the test is skipped when mount fails, e.g. without
    // privileges.
    const std::string mount = "mount --bind '" + tree.Path("d") + "' '" + tree.Path("d/view") + "' 2>/dev/null";
    if (std::system(mount.c_str()) != 0) GTEST_SKIP() << "bind mounts are not available";
    TSearchRun run = OneFolder(tree.Path("d/"));
    state.Set(SearchState::Running);
    TFileSearch s = Search(run);
    const int found = s.Execute();
    // The mount is undone right after Execute, before any expectation is checked.
    std::system(("umount '" + tree.Path("d/view") + "'").c_str());
    EXPECT_EQ(found, 1);
    EXPECT_EQ(Blocks(s.Results()), (BlockList{{"f", "g"}}));
}

// Identical files are 100 % alike in a similarity search, whatever their size
// or kind, and all of them are left out when identical files are not wanted.
TEST_F(SearchRunTest, IdenticalFilesScore100InASimilaritySearch) {
    struct TCase {
        std::size_t size;
        const char* ext;
        int contentMin;
    } cases[] = {
        {150, ".bin", 80},     // too small for a size similarity
        {5001, ".bin", 80},    // slices cover only 99 %
        {2000000, ".mp3", 80}, // the tags at both ends are ignored: 94 %
        {2000000, ".mp3", 95},
    };
    // Each case writes three equal copies into a fresh tree, while the fixture's state is set
    // again for each search.
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + c.ext + " at " + std::to_string(c.contentMin));
        TTempTree t;
        const std::string body = Bytes(c.size, 11);
        t.Write(std::string("d/a") + c.ext, body);
        t.Write(std::string("d/b") + c.ext, body);
        t.Write(std::string("d/c") + c.ext, body);
        TSearchRun run = OneFolder(t.Path("d/"));
        run.options.contentMin = static_cast<uint8_t>(c.contentMin);
        state.Set(SearchState::Running);
        {
            TFileSearch s = Search(run);
            // Two duplicates of the first file, each at 100 %.
            EXPECT_EQ(s.Execute(), 2);
            ASSERT_EQ(s.Results().size(), 3u);
            for (const TFileItem& i : s.Results()) EXPECT_EQ(i.rec.similarity, 100) << i.name;
        }
        run.includeIdentical = false;
        TFileSearch s = Search(run);
        // Without identical files the three copies leave nothing.
        EXPECT_EQ(s.Execute(), 0);
    }
}

// What was skipped is counted and said in the status text at the end.
TEST_F(SearchRunTest, SkippedFilesAreCountedAndReported) {
    tree.Write("d/a", "same");
    tree.Write("d/b", "same");
    tree.Write("d/c", "same");
    TSearchRun run = OneFolder(tree.Path("d/"));
    // The missing second base counts as one unreadable base.
    run.base2 = tree.Path("missing/");
    state.Set(SearchState::Running);
    TFileSearch s = Search(run);
    bool removed = false;
    // Once the list is made, one file goes away and cannot be read.
    host.onPump = [&] {
        // b is deleted once, when at least three status lines exist; the search then fails to read
        // it, so a and c still make one duplicate and b counts as one unreadable file.
        if (!removed && host.memo.size() >= 3) removed = ::unlink(tree.Path("d/b").c_str()) == 0;
    };
    EXPECT_EQ(s.Execute(), 1);
    ASSERT_TRUE(removed);
    EXPECT_EQ(s.Skipped().unreadableBases, 1u);
    EXPECT_EQ(s.Skipped().unreadableFiles, 1u);
    EXPECT_EQ(host.memo.back(), u"Übersprungen (nicht lesbare Basisordner: 1, nicht lesbare Dateien: 1)");
}

// Five equal a-files and three equal b-files with a limit of 3 duplicates: the search stops after
// a3, inside the a block, with MaxReached, and the b block is never reported.
TEST_F(SearchRunTest, LimitStopsInTheMiddleOfABlock) {
    for (int i = 0; i < 5; ++i) tree.Write("d/a" + std::to_string(i), "same");
    for (int i = 0; i < 3; ++i) tree.Write("d/b" + std::to_string(i), "other");
    TSearchRun run = OneFolder(tree.Path("d/"));
    run.options.maxDuplicates = 3;
    state.Set(SearchState::Running);
    TFileSearch s = Search(run);
    EXPECT_EQ(s.Execute(), 3);
    EXPECT_EQ(s.Code(), ResultCode::MaxReached);
    EXPECT_EQ(Blocks(s.Results()), (BlockList{{"a0", "a1", "a2", "a3"}}));
}

// Forty pairs, each pair with a content of its own, give forty possible blocks.
TEST_F(SearchRunTest, CancelKeepsTheBlocksFoundSoFar) {
    for (int b = 0; b < 40; ++b)
        for (int i = 0; i < 2; ++i) tree.Write("d/f" + std::to_string(b) + "_" + std::to_string(i), Bytes(100, b));
    state.Set(SearchState::Running);
    TFileSearch s = Search(OneFolder(tree.Path("d/")));
    int duplicatesSeen = 0;
    host.onPump = [&] {
        // Once three status lines exist, the fortieth pump requests cancelling, so the run stops
        // somewhere between the first block and the last.
        if (host.memo.size() >= 3 && ++duplicatesSeen == 40) state.Set(SearchState::CancelRequested);
    };
    const int found = s.Execute();
    EXPECT_EQ(s.Code(), ResultCode::Cancelled);
    EXPECT_GT(found, 0);
    EXPECT_LT(found, 40);
    // Every block found is a whole pair, so the rows are exactly twice the duplicates and no block
    // is cut short by the cancel.
    EXPECT_EQ(static_cast<int>(s.Results().size()), 2 * found);
}

// The run starts Paused; a second thread switches to Running after 200 ms, and Execute must take
// at least 150 ms, a margin under that delay, and still complete.
TEST_F(SearchRunTest, PauseWaitsUntilContinued) {
    tree.Write("d/a", "x");
    tree.Write("d/b", "x");
    state.Set(SearchState::Paused);
    TFileSearch s = Search(OneFolder(tree.Path("d/")));
    std::thread resume([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        state.Set(SearchState::Running);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(s.Execute(), 1);
    resume.join();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    EXPECT_EQ(s.Code(), ResultCode::Completed);
}

TEST_F(SearchRunTest, FewerThanTwoFilesAndShutdown) {
    tree.Write("d/only", "x");
    state.Set(SearchState::Running);
    TFileSearch one = Search(OneFolder(tree.Path("d/")));
    // A single file cannot form a block.
    EXPECT_EQ(one.Execute(), 0);
    EXPECT_EQ(host.memo.back(), u"Keine Duplikate gefunden.");

    // An empty list has no size to show.
    TFileSearch nothing = Search(OneFolder(tree.Folder("empty")));
    nothing.Execute();
    // The empty folder's status line shows the count without a size in parentheses.
    EXPECT_NE(std::find(host.memo.begin(), host.memo.end(), u"vergleiche 0 Dateien"), host.memo.end());

    tree.Write("d/second", "x");
    // A host that reports shutting down stops the search during the walk, so the result is
    // Cancelled with no rows.
    struct TClosingHost : TRecordingHost {
        bool ShuttingDown() const override { return true; }
    } closing;
    TFileSearch s(OneFolder(tree.Path("d/")), filter, state, closing);
    EXPECT_EQ(s.Execute(), 0);
    EXPECT_EQ(s.Code(), ResultCode::Cancelled); // stopped during the walk: nothing compared
    EXPECT_TRUE(s.Results().empty());
}

// Walks the run's folders, makes some of the found files vanish (so they cannot
// be read), then runs the engine's loop and the plain loop on the same list and
// compares every record. Returns how many files got a fingerprint.
static int CheckAgainstPlainLoop(const TSearchRun& run, std::size_t firstHidden,
                                 const std::function<std::size_t()>& nextStep, const std::string& trace) {
    // The trace label names the combination and the seed in failure messages.
    SCOPED_TRACE(trace);
    TFileFilter filter;
    TSearchState state;
    state.Set(SearchState::Running);
    TRecordingHost host;
    TFileSearch engine(run, filter, state, host);
    // Collect only walks the folders and builds the list; no comparison has run yet.
    EXPECT_TRUE(engine.Collect());
    std::vector<std::string> removed;
    // Starting at firstHidden, each step comes from nextStep, e.g. steps of 9 to 13 hide about one
    // file in eleven; the certain file is never hidden, and each renamed path is remembered so it
    // can be restored.
    for (std::size_t i = firstHidden; i < engine.List().size(); i += nextStep()) {
        const std::string p = engine.FullPath(engine.List()[i]);
        if (p == run.options.certainFile) continue;
        std::filesystem::rename(p, p + ".away");
        removed.push_back(p);
    }
    // The copy is taken after the walk and before either search, so the reference loop starts from
    // the same records as the engine.
    TFileList reference = engine.List();
    // The engine may leave files that cannot match unsorted; the plain loop on
    // the list sorted whole must still give the same result rows.
    const bool partlySorted =
        run.options.certainFile.empty() && run.options.compareContents && run.options.contentMin >= 100;
    TFileList sortedWhole;
    if (partlySorted) {
        sortedWhole = reference;
        SortFileList(sortedWhole);
    }
    // Below 100 % the similarity loop runs, otherwise the exact loop; the engine and both
    // reference searches run while the hidden files are away, so all of them see those files as
    // unreadable.
    const int found = run.options.contentMin < 100 ? engine.SimilaritySearch() : engine.ExactSearch();
    const TReferenceOutcome expected = ReferenceSearch(reference, engine.Run());
    const TReferenceOutcome expectedWhole =
        partlySorted ? ReferenceSearch(sortedWhole, engine.Run()) : TReferenceOutcome{};
    // Restores the hidden files so the next combination walks the full tree.
    for (const std::string& p : removed) std::filesystem::rename(p + ".away", p);

    // For a partly sorted run the raw lists may differ in order, so the result rows built from
    // both lists are compared by name, block, similarity and block start.
    if (partlySorted) {
        EXPECT_EQ(found, expectedWhole.duplicates);
        EXPECT_EQ(engine.Code(), expectedWhole.code);
        TFileList mine = engine.List();
        TResultList rows, rowsWhole;
        BuildResultList(mine, rows);
        BuildResultList(sortedWhole, rowsWhole);
        EXPECT_EQ(rows.size(), rowsWhole.size());
        for (std::size_t i = 0; i < std::min(rows.size(), rowsWhole.size()); ++i) {
            EXPECT_EQ(rows[i].name, rowsWhole[i].name) << "row " << i;
            EXPECT_EQ(rows[i].rec.blockNumber, rowsWhole[i].rec.blockNumber) << rows[i].name;
            EXPECT_EQ(rows[i].rec.similarity, rowsWhole[i].rec.similarity) << rows[i].name;
            EXPECT_EQ(rows[i].rec.firstOfBlock, rowsWhole[i].rec.firstOfBlock) << rows[i].name;
        }
    }

    // The engine's records are then compared one by one, in list order, with the reference copy.
    EXPECT_EQ(found, expected.duplicates);
    EXPECT_EQ(engine.Code(), expected.code);
    EXPECT_EQ(engine.List().size(), reference.size());
    int printed = 0;
    // Indexes only up to the shorter list; a size mismatch is already reported above.
    for (std::size_t i = 0; i < std::min(reference.size(), engine.List().size()); ++i) {
        const TFileInfoRec& a = engine.List()[i].rec;
        const TFileInfoRec& b = reference[i].rec;
        EXPECT_EQ(a.blockNumber, b.blockNumber) << reference[i].name;
        EXPECT_EQ(a.similarity, b.similarity) << reference[i].name;
        // A checksum read ahead may be a start's sum for a file that can match
        // no other; whether one was needed, and the unreadable marks, must agree.
        EXPECT_EQ(a.quickChecksum == 0, b.quickChecksum == 0) << reference[i].name;
        EXPECT_EQ(a.Unreadable(), b.Unreadable()) << reference[i].name;
        // Fingerprint ids must agree too, and each positive id counts as one printed file for the
        // caller.
        EXPECT_EQ(a.fingerprintId, b.fingerprintId) << reference[i].name;
        printed += a.fingerprintId > 0;
    }
    return printed;
}

// The indexed loops against the plain loop on random trees: same blocks, same
// similarities, same checksums needed, same unreadable marks, same stop.
TEST(SearchEquivalence, IndexedLoopsMatchThePlainLoop) {
    // Names close to one another in spelling and case give the name comparisons work, and the
    // folders spread the files over both bases and several depths.
    const char* names[] = {"report", "Copy of report",  "report (2)",     "photo",
                           "photo1", "Kopie von photo", "holiday-2010-a", "holiday-2010-b",
                           "x",      "abcdefghij",      "abcdefghix",     "REPORT"};
    const char* exts[] = {".doc", ".pdf", ".txt", ".jpg", ".png", ""};
    const char* folders[] = {"one/", "one/a/", "one/a/b/", "one/C/", "two/", "two/c/"};
    struct TCombo {
        const char* label;
        std::function<void(TSearchRun&)> set;
    };
    const std::vector<TCombo> combos = {
        {"exact contents", [](TSearchRun&) {}},
        {"exact contents, limit 3", [](TSearchRun& r) { r.options.maxDuplicates = 3; }},
        {"exact contents, scope folders", [](TSearchRun& r) { r.options.scope = SearchScope::DifferentFolders; }},
        {"exact contents, scope bases", [](TSearchRun& r) { r.options.scope = SearchScope::DifferentBaseFolders; }},
        {"equal names",
         [](TSearchRun& r) {
             r.options.compareContents = false;
             r.options.compareNames = true;
             r.options.nameMin = 100;
         }},
        {"equal names, any extension, length 8",
         [](TSearchRun& r) {
             r.options.compareContents = false;
             r.options.compareNames = true;
             r.options.nameMin = 100;
             r.options.diffExtsAllowed = true;
             r.options.nameLength = 8;
         }},
        {"similar names 70",
         [](TSearchRun& r) {
             r.options.compareContents = false;
             r.options.compareNames = true;
             r.options.nameMin = 70;
         }},
        {"similar names 60, any extension",
         [](TSearchRun& r) {
             r.options.compareContents = false;
             r.options.compareNames = true;
             r.options.nameMin = 60;
             r.options.diffExtsAllowed = true;
         }},
        {"similar names 90 same size",
         [](TSearchRun& r) {
             r.options.compareContents = false;
             r.options.compareNames = true;
             r.options.nameMin = 90;
             r.options.identSizeRequired = true;
         }},
        {"names and contents",
         [](TSearchRun& r) {
             r.options.compareNames = true;
             r.options.nameMin = 80;
         }},
        {"similar 80", [](TSearchRun& r) { r.options.contentMin = 80; }},
        {"similar 60 without identical",
         [](TSearchRun& r) {
             r.options.contentMin = 60;
             r.includeIdentical = false;
         }},
        {"similar 90 with names, limit 5",
         [](TSearchRun& r) {
             r.options.contentMin = 90;
             r.options.compareNames = true;
             r.options.nameMin = 60;
             r.options.maxDuplicates = 5;
         }},
        {"similar 70, scope folders",
         [](TSearchRun& r) {
             r.options.contentMin = 70;
             r.options.scope = SearchScope::DifferentFolders;
         }},
    };
    // Each seed gives a fresh tree and a fixed random sequence, so a failure repeats with the same
    // files.
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        TTempTree tree;
        std::mt19937 rng(seed);
        // pick(n) returns a value from 0 to n - 1.
        auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
        std::vector<std::string> contents;
        for (int k = 0; k < 8; ++k)
            contents.push_back(
                Bytes(std::vector<std::size_t>{150, 300, 450, 2000, 4000, 40000}[pick(6)], seed * 100 + k));
        std::vector<std::string> paths;
        for (int f = 0; f < 70; ++f) {
            std::string body = contents[pick(contents.size())];
            // Six choices: four alter the drawn content, and the remaining two leave an exact
            // copy.
            switch (pick(6)) {
            case 0:
                body[body.size() - 1] ^= 1;
                break; // same size, late difference
            case 1:
                body = body.substr(0, body.size() * 9 / 10);
                break; // a prefix
            case 2:
                body += Bytes(body.size() / 8, seed + f);
                break; // appended bytes
            case 3:
                body = Bytes(body.size(), seed * 1000 + f);
                break; // same size, other bytes
            default:
                break; // an exact copy
            }
            std::string rel = std::string(folders[pick(6)]) + names[pick(12)] + exts[pick(6)];
            // A name already taken gets the file's index appended, so every path is new.
            if (std::filesystem::exists(tree.Path(rel))) rel += std::to_string(f);
            paths.push_back(tree.Write(rel, body));
        }
        // Many files of one size, a few of them equal: a size the loop groups by checksum.
        for (int f = 0; f < 40; ++f)
            paths.push_back(tree.Write(std::string(folders[pick(6)]) + "same-size" + std::to_string(f),
                                       Bytes(300, seed * 7919 + static_cast<uint32_t>(f % 31))));
        // And a size above 4 KiB with more than the grouping threshold: starts
        // of their own, shared starts that differ later, and equal files.
        for (int f = 0; f < 24; ++f) {
            // Seeds repeat every 9 files, and files with f % 4 == 1 get byte 5000 flipped: f = 1
            // and f = 10 share a seed, yet only f = 1 is changed, giving a shared start that
            // differs later.
            std::string body = Bytes(6000, seed * 7907 + static_cast<uint32_t>(f % 9));
            if (f % 4 == 1) body[5000] ^= 1;
            paths.push_back(tree.Write(std::string(folders[pick(6)]) + "big-size" + std::to_string(f), body));
        }
        // A few hard links: the same file under two names.
        for (int h = 0; h < 3; ++h)
            ::link(paths[pick(paths.size())].c_str(), tree.Path("one/link" + std::to_string(h)).c_str());
        // The certain file is drawn from the written paths, which leave out the hard links.
        const std::string certain = paths[pick(paths.size())];

        std::vector<TCombo> all = combos;
        // The certain-file combination needs the path drawn for this seed, so it is added here; it
        // also clears base2.
        all.push_back({"certain file", [&](TSearchRun& r) {
                           r.options.certainFile = certain;
                           r.base2.clear();
                       }});
        for (const TCombo& combo : all) {
            TSearchRun run;
            run.base1 = tree.Path("one/");
            run.base2 = tree.Path("two/");
            combo.set(run);
            // Other runs drop the second base half of the time, but never when the scope needs
            // different bases or a certain file is set; pick(2) is only drawn when the scope
            // allows it, so the random sequence follows the combination order.
            if (run.options.scope != SearchScope::DifferentBaseFolders && pick(2) == 0 &&
                run.options.certainFile.empty())
                run.base2.clear();
            // Hiding starts at index 0 and then takes every 9th to 13th file.
            CheckAgainstPlainLoop(
                run, 0, [&] { return 9 + pick(5); }, std::string(combo.label) + ", seed " + std::to_string(seed));
        }
    }
}

// The pixel loop (with fingerprints prepared ahead on helper threads) against
// the plain loop: pictures, their resized, recompressed and brightened copies,
// exact copies, files that are no pictures and broken pictures, at fine and
// coarse minimums. Fingerprint ids must match too: they are record numbers in
// the order the loop asks for fingerprints.
TEST(SearchEquivalence, PixelLoopMatchesThePlainLoop) {
    const char* names[] = {"holiday", "holiday (2)", "Copy of holiday", "beach", "beach1", "img_0001", "img_0002", "x"};
    const char* folders[] = {"one/", "one/a/", "one/b/", "two/", "two/c/"};
    struct TCombo {
        const char* label;
        std::function<void(TSearchRun&)> set;
    };
    const std::vector<TCombo> combos = {
        {"fine 90", [](TSearchRun& r) { r.options.contentMin = 90; }},
        {"coarse 80", [](TSearchRun& r) { r.options.contentMin = 80; }},
        {"coarse 60 without identical",
         [](TSearchRun& r) {
             r.options.contentMin = 60;
             r.includeIdentical = false;
         }},
        {"fine 95 with names 60",
         [](TSearchRun& r) {
             r.options.contentMin = 95;
             r.options.compareNames = true;
             r.options.nameMin = 60;
         }},
        {"coarse 85, scope folders",
         [](TSearchRun& r) {
             r.options.contentMin = 85;
             r.options.scope = SearchScope::DifferentFolders;
         }},
        {"fine 92, limit 4",
         [](TSearchRun& r) {
             r.options.contentMin = 92;
             r.options.maxDuplicates = 4;
         }},
    };
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        TTempTree tree;
        std::mt19937 rng(seed);
        auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
        std::vector<QImage> scenes;
        for (uint32_t k = 0; k < 4; ++k) {
            // Four scenes at one of four widths, each three quarters as high as it is wide.
            const int w = std::vector<int>{64, 120, 240, 330}[pick(4)];
            scenes.push_back(PhotoLike(w, w * 3 / 4, seed * 10 + k));
        }
        std::vector<std::string> paths, bodies;
        for (int f = 0; f < 36; ++f) {
            const QImage& scene = scenes[pick(scenes.size())];
            std::string body, ext = ".jpg";
            // Seven choices: a PNG copy; a JPEG resized to 40-100 % at quality 50-95; a JPEG
            // brightened by 2-15 at quality 90; 300 to 3299 random bytes named .jpg or .txt; a
            // JPEG cut to half its size or to 200 bytes; an earlier file's bytes again as .png,
            // empty when none exists yet; and a plain JPEG at quality 75.
            switch (pick(7)) {
            case 0:
                body = Encoded(scene, "png");
                ext = ".png";
                break;
            case 1: {
                const int pct = 40 + static_cast<int>(pick(61));
                body = Encoded(
                    Resized(scene, std::max(1, scene.width() * pct / 100), std::max(1, scene.height() * pct / 100)),
                    "jpeg", 50 + static_cast<int>(pick(46)));
                break;
            }
            case 2:
                body = Encoded(Brightened(scene, 2 + static_cast<int>(pick(14))), "jpeg", 90);
                break;
            case 3:
                body = Bytes(300 + pick(3000), seed * 100 + f);
                ext = pick(2) ? ".jpg" : ".txt";
                break;
            case 4:
                body = Encoded(scene, "jpeg", 80);
                body.resize(pick(2) ? body.size() / 2 : 200);
                break;
            case 5:
                body = bodies.empty() ? std::string() : bodies[pick(bodies.size())];
                ext = ".png";
                break;
            default:
                body = Encoded(scene, "jpeg", 75);
                break;
            }
            std::string rel = std::string(folders[pick(5)]) + names[pick(8)] + ext;
            // A taken name falls back to the file's index in a random folder; if that is taken
            // too, the file is skipped, so paths and bodies stay in step.
            if (std::filesystem::exists(tree.Path(rel))) rel = std::string(folders[pick(5)]) + std::to_string(f) + ext;
            if (std::filesystem::exists(tree.Path(rel))) continue;
            paths.push_back(tree.Write(rel, body));
            bodies.push_back(body);
        }
        for (const TCombo& combo : combos) {
            TSearchRun run;
            run.base1 = tree.Path("one/");
            // The second base is used on about half the runs, and pixel comparison is on before
            // each combination adds its options.
            run.base2 = pick(2) ? tree.Path("two/") : std::string();
            run.options.comparePixels = true;
            combo.set(run);
            // Hiding starts at a random index from 0 to 8 and then takes every 11th to 15th file.
            const int printed = CheckAgainstPlainLoop(
                run, pick(9), [&] { return 11 + pick(5); },
                std::string(combo.label) + ", seed " + std::to_string(seed));
            EXPECT_GT(printed, 0); // the case really compared pictures
        }
    }
}
