// The record store: file formats, record numbers, slot reuse and merging.
#include "engine/RecordStore.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using Entry = TRecordStore::TEntry;

std::vector<uint8_t> B(const std::string& s) { return {s.begin(), s.end()}; }

std::string RawEntry(int32_t number, int16_t type, int32_t value, int32_t offset, int32_t length) {
    std::string e(20, '\0');
    auto put = [&](int at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) e[static_cast<std::size_t>(at + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(0, static_cast<uint32_t>(number), 4);
    put(4, static_cast<uint16_t>(type), 2);
    put(8, static_cast<uint32_t>(value), 4);
    put(12, static_cast<uint32_t>(offset), 4);
    put(16, static_cast<uint32_t>(length), 4);
    return e;
}

} // namespace

class RecordStoreTest : public ::testing::Test {
protected:
    TTempTree tree;
    std::string base = tree.Path("store/run");
    TRecordStore db;

    int32_t Add(const std::string& bytes, int16_t type = 0, int32_t value = 0) {
        int32_t n = 0;
        EXPECT_TRUE(db.Store(n, type, B(bytes), value));
        return n;
    }
    std::string Get(int32_t n) {
        std::vector<uint8_t> bytes;
        if (!db.Read(n, bytes)) return "<none>";
        return {bytes.begin(), bytes.end()};
    }
};

TEST_F(RecordStoreTest, FreshStoreNumbersRecordsAndWritesBothFiles) {
    ASSERT_TRUE(db.Open(base)); // the folder is created
    EXPECT_EQ(Add("hello"), 1);
    EXPECT_EQ(Add("second", 7, -3), 2);
    EXPECT_EQ(Add("3rd"), 3);
    db.Flush();
    EXPECT_EQ(FileBytes(base + ".hbd"), "hellosecond3rd");
    EXPECT_EQ(FileBytes(base + ".hbi"), RawEntry(1, 0, 0, 0, 5) + RawEntry(2, 7, -3, 5, 6) + RawEntry(3, 0, 0, 11, 3));
    EXPECT_EQ(Get(2), "second");
    for (int32_t n : {0, -1, 4}) EXPECT_EQ(Get(n), "<none>") << n;

    db.Close();
    EXPECT_EQ(Get(1), "<none>");
    ASSERT_TRUE(db.Open(base));
    EXPECT_EQ(db.Highest(), 3);
    EXPECT_EQ(Get(3), "3rd");
    EXPECT_EQ(Add("four"), 4);
}

TEST_F(RecordStoreTest, ReplacingAndReusingSlots) {
    ASSERT_TRUE(db.Open(base));
    Add("aaaaa");
    Add("bbbbbbb");
    Add("ccc");
    // Same length: the record stays where it was.
    int32_t n = 1;
    ASSERT_TRUE(db.Store(n, 0, B("AAAAA"), 0));
    EXPECT_EQ(db.Entries()[0], (Entry{1, 0, 0, 0, 0, 5}));
    // Shorter: the old slot is freed and split, the record takes its front.
    n = 2;
    ASSERT_TRUE(db.Store(n, 0, B("BBBB"), 0));
    EXPECT_EQ(db.Entries(),
              (std::vector<Entry>{{1, 0, 0, 0, 0, 5}, {2, 0, 0, 0, 5, 4}, {0, 0, 0, 0, 9, 3}, {3, 0, 0, 0, 12, 3}}));
    // A new record of exactly the free length takes the free slot.
    EXPECT_EQ(Add("ddd"), 4);
    EXPECT_EQ(db.Entries()[2], (Entry{4, 0, 0, 0, 9, 3}));
    // Longer than any free slot: appended at the end.
    EXPECT_EQ(Add("eeeeee"), 5);
    EXPECT_EQ(db.Entries().back(), (Entry{5, 0, 0, 0, 15, 6}));
    EXPECT_EQ(Get(1) + Get(2) + Get(3) + Get(4) + Get(5), "AAAAABBBBcccdddeeeeee");
    // Empty bytes delete a record.
    n = 4;
    EXPECT_TRUE(db.Store(n, 0, std::vector<uint8_t>{}, 0));
    EXPECT_EQ(Get(4), "<none>");
}

TEST_F(RecordStoreTest, NeighbouringFreeSlotsMergeOnOpen) {
    ASSERT_TRUE(db.Open(base));
    Add("11111");
    Add("2222");
    Add("333");
    EXPECT_TRUE(db.Delete(1));
    EXPECT_TRUE(db.Delete(2));
    EXPECT_FALSE(db.Delete(2)); // already gone
    EXPECT_TRUE(db.Delete(0));
    EXPECT_EQ(db.Entries().size(), 3u); // merged only when opened again
    db.Close();
    ASSERT_TRUE(db.Open(base));
    EXPECT_EQ(db.Entries(), (std::vector<Entry>{{0, 0, 0, 0, 0, 9}, {3, 0, 0, 0, 9, 3}}));
    EXPECT_EQ(db.Highest(), 3);
    EXPECT_EQ(Add("999999999"), 4); // exactly the merged length
    EXPECT_EQ(db.Entries()[0], (Entry{4, 0, 0, 0, 0, 9}));
    // A shorter index is written over the longer one without stale entries behind it.
    db.Close();
    EXPECT_EQ(std::filesystem::file_size(base + ".hbi"), 40u);
}

TEST_F(RecordStoreTest, RefusesToGrowPastTwoGigabytes) {
    tree.Write("store/run.hbi", RawEntry(1, 0, 0, INT32_MAX - 700, 600));
    tree.Write("store/run.hbd", "");
    ASSERT_TRUE(db.Open(base));
    int32_t n = 0;
    EXPECT_FALSE(db.Store(n, 0, B(std::string(100, 'x')), 0));
    // 99 bytes end just below the limit (the data file stays sparse).
    n = 0;
    EXPECT_TRUE(db.Store(n, 0, B(std::string(99, 'x')), 0));
    EXPECT_EQ(n, 3); // the refused record still used up its number
    EXPECT_EQ(Get(3), std::string(99, 'x'));
}

TEST_F(RecordStoreTest, UnusualFilesAndNumbers) {
    // A torn last entry is not an entry.
    tree.Write("store/run.hbi", RawEntry(1, 0, 0, 0, 3) + std::string(5, '\x7f'));
    tree.Write("store/run.hbd", "abc");
    ASSERT_TRUE(db.Open(base));
    EXPECT_EQ(db.Entries().size(), 1u);
    EXPECT_EQ(Get(1), "abc");
    // A number chosen by the caller is never handed out again.
    int32_t n = 10;
    ASSERT_TRUE(db.Store(n, 0, B("ten"), 0));
    EXPECT_EQ(Add("next"), 11);
    db.Close();

    // Store files are never opened through a symbolic link.
    const std::string victim = tree.Write("victim", "keep me");
    std::filesystem::create_symlink(victim, tree.Path("store/link.hbi"));
    EXPECT_FALSE(db.Open(tree.Path("store/link")));
    EXPECT_EQ(FileBytes(victim), "keep me");

    TRecordStore closed;
    int32_t m = 0;
    EXPECT_FALSE(closed.Store(m, 0, B("x"), 0));
    EXPECT_FALSE(closed.Delete(1));
}

TEST_F(RecordStoreTest, CloseAndDeleteRemovesBothFiles) {
    ASSERT_TRUE(db.Open(base));
    Add("x");
    db.CloseAndDelete();
    EXPECT_FALSE(db.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(base + ".hbi"));
    EXPECT_FALSE(std::filesystem::exists(base + ".hbd"));
}
