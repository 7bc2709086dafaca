/*
 * These tests check that BuildResultList moves the matched items out of the file list into result
 * rows. Each block's members become consecutive rows, with the block's first row flagged, and the
 * block number is rewritten to that row's index. Each block also gets a colour. Files in no block
 * are dropped from the results.
 */
#include "engine/ResultList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ResultList, BlocksColoursAndOrder) {
    // Seven blocks of two files, interleaved in the file list, plus loners.
    TFileList list;
    // List layout: indexes 0 to 6 hold the firsts, then member b sits at 7 + 2b with loner b right
    // after it.
    const int blocks = 7;
    for (int b = 0; b < blocks; ++b) {
        TFileItem first;
        first.name = "first" + std::to_string(b);
        list.push_back(first);
    }
    for (int b = 0; b < blocks; ++b) {
        TFileItem member;
        member.name = "member" + std::to_string(b);
        list.push_back(member);
        list.push_back(TFileItem{"loner" + std::to_string(b), {}});
    }
    for (int b = 0; b < blocks; ++b) {
        list[static_cast<std::size_t>(b)].rec.blockNumber = b;
        list[static_cast<std::size_t>(blocks + 2 * b)].rec.blockNumber = b;
    }
    TResultList results;
    BuildResultList(list, results);
    // The list is emptied: its items are moved into the results, not copied.
    EXPECT_TRUE(list.empty());
    // Seven blocks of two give 14 rows; the seven loners are dropped.
    ASSERT_EQ(results.size(), 14u);
    const uint32_t colours[] = {0xFFFFFF, 0xD0FFD0, 0xFFFFFF, 0xD0D0FF, 0xFFFFFF, 0xE0E0E0, 0xFFFFFF};
    for (int b = 0; b < blocks; ++b) {
        const TFileItem& f = results[static_cast<std::size_t>(2 * b)];
        const TFileItem& m = results[static_cast<std::size_t>(2 * b + 1)];
        EXPECT_EQ(f.name, "first" + std::to_string(b));
        EXPECT_EQ(m.name, "member" + std::to_string(b));
        EXPECT_EQ(f.rec.firstOfBlock, 1);
        EXPECT_EQ(m.rec.firstOfBlock, 0);
        // The block number becomes the row of the block's first file, so block b's first row is
        // 2b.
        EXPECT_EQ(f.rec.blockNumber, 2 * b);
        EXPECT_EQ(m.rec.blockNumber, 2 * b);
        // Block b is expected to get colours[b], with every even-numbered block getting 0xFFFFFF.
        EXPECT_EQ(f.rec.blockColour, colours[b]);
        EXPECT_EQ(m.rec.blockColour, colours[b]);
    }
}

TEST(ResultList, ABlockMovedToRowsThatAreLaterListIndexesStartsNoOtherBlock) {
    // The list's block numbers (pivot indexes) and the names the result must
    // hold: a block's first row landing on a later list index once gave that
    // index a ghost block of an emptied item.
    struct TCase {
        std::vector<int32_t> blocks;
        std::vector<std::string> names;
    };
    // In the first case, block 0 is f0, f1 and f4, and block 2 is f2 and f3; block 2's first row
    // lands on row 3, whose list item is part of block 2 itself. In the last case, f0 and f3 are
    // loners and are dropped.
    for (const TCase& c : {TCase{{0, 0, 2, 2, 0}, {"f0", "f1", "f4", "f2", "f3"}},
                           TCase{{0, 0, 2, 3, 3, 0, 2}, {"f0", "f1", "f5", "f2", "f6", "f3", "f4"}},
                           TCase{{-1, 1, 1, -1}, {"f1", "f2"}}}) {
        TFileList list;
        for (std::size_t i = 0; i < c.blocks.size(); ++i) {
            list.push_back(TFileItem{"f" + std::to_string(i), {}});
            list.back().rec.blockNumber = c.blocks[i];
        }
        TResultList results;
        BuildResultList(list, results);
        std::vector<std::string> names;
        for (const TFileItem& r : results) names.push_back(r.name.str());
        EXPECT_EQ(names, c.names);
    }
}
