// The similarity search by pixels, end to end on real encoded pictures.
#include "tests/support/Pictures.h"

#include "engine/FileSearch.h"
#include "engine/ImageCompare.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

using BlockList = std::vector<std::vector<std::string>>;

// Results come block by block: an item flagged firstOfBlock opens a new inner list and the items
// after it join that list, so expected blocks can be written as nested names.
BlockList Blocks(const TResultList& results) {
    BlockList blocks;
    for (const TFileItem& i : results) {
        if (i.rec.firstOfBlock) blocks.emplace_back();
        blocks.back().push_back(i.name.str());
    }
    return blocks;
}

// Everything below the folder, relative to it.
std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> names;
    // The walk is recursive and also yields folders, so a private folder left behind would show up
    // here as well as files.
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(std::filesystem::relative(e.path(), folder).string());
    return names;
}

// The store files below the folder.
std::vector<std::string> StoreFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& name : FilesBelow(folder))
        if (std::filesystem::path(name).filename().string().rfind("Quillon ", 0) == 0) names.push_back(name);
    return names;
}

// Points the temporary folder (where the fingerprint store goes) at a folder of the test.
class TTempFolderSwitch {
public:
    // The previous TMPDIR is kept so the destructor can restore it; an empty previous value is
    // treated like none, and the variable is then unset on exit.
    explicit TTempFolderSwitch(const std::string& folder) {
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TTempFolderSwitch() {
        if (old_.empty()) ::unsetenv("TMPDIR");
        else ::setenv("TMPDIR", old_.c_str(), 1);
    }

private:
    std::string old_;
};

} // namespace

// Each test starts with five encodings of one generated scene (a PNG, a quality-85 JPEG, a
// half-size JPEG, a brightened 640 by 480 JPEG and a 240 by 180 PNG) and three photos made from
// other seeds, which must stay out of every block.
class PixelSearchTest : public ::testing::Test {
protected:
    TTempTree tree;
    TFileFilter filter;
    TSearchState state;
    ISearchHost host;

    void SetUp() override {
        const QImage scene = PhotoLike(800, 600, 11);
        tree.Write("d/a/scene.png", Encoded(scene, "png"));
        tree.Write("d/b/scene-q85.jpg", Encoded(scene, "jpeg", 85));
        tree.Write("d/b/scene-small.jpg", Encoded(Resized(scene, 400, 300), "jpeg", 70));
        tree.Write("d/c/scene-bright.jpg", Encoded(Brightened(Resized(scene, 640, 480), 6), "jpeg", 90));
        tree.Write("d/c/scene-tiny.png", Encoded(Resized(scene, 240, 180), "png"));
        tree.Write("d/other1.jpg", Encoded(PhotoLike(800, 600, 12), "jpeg", 85));
        tree.Write("d/other2.png", Encoded(PhotoLike(640, 480, 13), "png"));
        tree.Write("d/other3.jpg", Encoded(PhotoLike(400, 300, 14), "jpeg", 70));
        filter.images = true;
        filter.UseImagePreset();
        state.Set(SearchState::Running);
    }

    // Any minimum below 100 selects the similarity search, and the base "d/" makes names relative
    // to it, as in "a/scene.png".
    TSearchRun Run(int minimum) {
        TSearchRun run;
        run.base1 = tree.Path("d/");
        run.options.comparePixels = true;
        run.options.contentMin = static_cast<uint8_t>(minimum);
        return run;
    }
};

TEST_F(PixelSearchTest, CopiesOfAPhotoFormOneBlock) {
    const BlockList expected = {
        {"a/scene.png", "b/scene-q85.jpg", "b/scene-small.jpg", "c/scene-bright.jpg", "c/scene-tiny.png"}};
    // A minimum above 89 asks the pixel comparison for its fine mode, so 90 runs fine and 80 runs
    // coarse.
    for (int minimum : {90, 80}) { // fine and coarse mode
        SCOPED_TRACE(minimum);
        TFileSearch s(Run(minimum), filter, state, host);
        // Five copies in one block give four duplicates: the first file starts the block and the
        // other four join it.
        EXPECT_EQ(s.Execute(), 4);
        EXPECT_EQ(s.Code(), ResultCode::Completed);
        EXPECT_EQ(Blocks(s.Results()), expected);
        for (const TFileItem& i : s.Results()) EXPECT_GE(i.rec.similarity, minimum) << i.name;
        // Every picture got its own fingerprint record.
        std::map<int32_t, std::string> ids;
        // List holds all eight files, loners included, and each must carry a positive fingerprint
        // id not shared with any other file.
        for (const TFileItem& i : s.List()) {
            EXPECT_GT(i.rec.fingerprintId, 0) << i.name;
            EXPECT_TRUE(ids.emplace(i.rec.fingerprintId, i.name).second) << i.name;
        }
    }
}

TEST_F(PixelSearchTest, HostileFilesFallBackToBytes) {
    // Pairs of identical broken "pictures": no fingerprint, so their bytes decide
    // (100 %; the byte comparison needs files of 400 bytes or more).
    const std::string jpeg = Encoded(PhotoLike(320, 240, 5), "jpeg", 85);
    // The existing comment's cut keeps the bytes before the searched marker, so the file is a
    // truncated JPEG.
    const std::string cut = jpeg.substr(0, jpeg.find("\xFF\xDA")); // tables, but no scan
    // Below 400 bytes the byte comparison would not apply, and the pair would not be expected to
    // form a block.
    ASSERT_GE(cut.size(), 400u);
    std::string text;
    while (text.size() < 1000) text += "This is no picture at all, only words in a file named like one. ";
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"text", text}, {"cut", cut}, {"bomb", PngDeclaring(60000, 60000) + Bytes(1000, 7)}}) {
        tree.Write("d/bad/" + name + "-1.png", bytes);
        tree.Write("d/bad/" + name + "-2.png", bytes);
    }
    // The empty file has no twin, so it appears in no block, though it is still checked for a
    // fingerprint id of -1.
    tree.Write("d/bad/empty.jpg", "");
    TFileSearch s(Run(90), filter, state, host);
    s.Execute();
    EXPECT_EQ(s.Code(), ResultCode::Completed);
    const BlockList expected = {
        {"a/scene.png", "b/scene-q85.jpg", "b/scene-small.jpg", "c/scene-bright.jpg", "c/scene-tiny.png"},
        {"bad/bomb-1.png", "bad/bomb-2.png"},
        {"bad/cut-1.png", "bad/cut-2.png"},
        {"bad/text-1.png", "bad/text-2.png"}};
    EXPECT_EQ(Blocks(s.Results()), expected);
    for (const TFileItem& i : s.List()) {
        if (i.name.rfind("bad/", 0) != 0) continue;
        EXPECT_EQ(i.rec.fingerprintId, -1) << i.name;
        // Only files that ended up in a block are checked for 100, which leaves out empty.jpg.
        if (i.rec.InBlock()) {
            EXPECT_EQ(i.rec.similarity, 100) << i.name;
        }
    }
}

TEST_F(PixelSearchTest, StoreLivesUntilTheNextRunAndTheEnd) {
    const std::string temp = tree.Folder("temp");
    // The switch is declared outside the search's scope, so TMPDIR still points at temp when the
    // search object is destroyed.
    TTempFolderSwitch useTemp(temp);
    {
        TFileSearch s(Run(90), filter, state, host);
        s.Execute();
        const std::vector<std::string> first = StoreFiles(temp);
        ASSERT_EQ(first.size(), 2u); // index and data of this run
        // The next run starts by deleting the previous run's store.
        s.Execute();
        const std::vector<std::string> second = StoreFiles(temp);
        ASSERT_EQ(second.size(), 2u);
        // No store name from the first run may reappear, so each run's store files get new names.
        for (const std::string& name : first) EXPECT_EQ(std::count(second.begin(), second.end(), name), 0) << name;
    }
    // The end of the search object deletes the last one, with its private folder.
    EXPECT_EQ(FilesBelow(temp), std::vector<std::string>{});
}

TEST_F(PixelSearchTest, StoreIsPrivateAndFallsBackToMemory) {
    const BlockList expected = {
        {"a/scene.png", "b/scene-q85.jpg", "b/scene-small.jpg", "c/scene-bright.jpg", "c/scene-tiny.png"}};
    const std::string temp = tree.Folder("temp");
    const struct {
        const char* label;
        std::string tmpdir;
        imagecompare::StoreMode mode;
    } cases[] = {
        {"usable folder", temp, imagecompare::StoreMode::OnDisk},
        {"pseudo file system", "/proc", imagecompare::StoreMode::InMemory},
        {"missing folder", tree.Path("missing"), imagecompare::StoreMode::InMemory},
        {"a file", tree.Write("file", "x"), imagecompare::StoreMode::InMemory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TTempFolderSwitch useTemp(c.tmpdir);
        // With an empty folder argument the store's location follows TMPDIR, which is what the
        // on-disk case then checks; the second argument is the thread count.
        imagecompare::TImageCompare pixels({}, 2);
        TFileSearch s(Run(90), filter, state, host);
        s.SetPixelCompare(&pixels);
        EXPECT_EQ(s.Execute(), 4);
        EXPECT_EQ(Blocks(s.Results()), expected);
        EXPECT_EQ(pixels.StoreStatus(), c.mode);
        if (c.mode == imagecompare::StoreMode::OnDisk) {
            // Inside a folder of its own that only the user can enter.
            const std::filesystem::path folder = std::filesystem::path(pixels.Store().BaseName()).parent_path();
            EXPECT_TRUE(std::filesystem::equivalent(folder.parent_path(), temp));
            // The private folder's permissions must be exactly owner read, write and execute, with
            // nothing for group or others.
            EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
        }
    }
    // A missing TMPDIR folder is not created; the store falls back to memory instead.
    EXPECT_FALSE(std::filesystem::exists(tree.Path("missing")));
    // The fallback must not place store files in "/" either.
    for (const auto& e : std::filesystem::directory_iterator("/")) // never in the root folder
        EXPECT_NE(e.path().filename().string().rfind("Quillon ", 0), 0u) << e.path();
}

TEST_F(PixelSearchTest, PreparingAheadChangesNothing) {
    // The same run with fingerprints computed one by one and prepared on threads.
    std::vector<TFileList> lists;
    // Zero threads computes fingerprints one by one; three threads prepares them ahead.
    for (unsigned threads : {0u, 3u}) {
        imagecompare::TImageCompare pixels(tree.Folder("temp"), threads);
        TFileSearch s(Run(85), filter, state, host);
        s.SetPixelCompare(&pixels);
        s.Execute();
        lists.push_back(s.List());
    }
    ASSERT_EQ(lists[0].size(), lists[1].size());
    // The comparison goes index by index, so both runs must also leave the list in the same order.
    for (std::size_t i = 0; i < lists[0].size(); ++i) {
        EXPECT_EQ(lists[0][i].rec.fingerprintId, lists[1][i].rec.fingerprintId) << lists[0][i].name;
        EXPECT_EQ(lists[0][i].rec.blockNumber, lists[1][i].rec.blockNumber) << lists[0][i].name;
        EXPECT_EQ(lists[0][i].rec.similarity, lists[1][i].rec.similarity) << lists[0][i].name;
    }
}
