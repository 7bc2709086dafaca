// Stored names: the same text whether kept in the object or on the heap,
// through copies, moves and assignments of a name's own parts.
#include "engine/ItemName.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

TEST(ItemName, KeepsEveryLengthAcrossCopiesAndMoves) {
    // 30 bytes are the most kept inside; 31 the least kept on the heap.
    for (const std::size_t length : {0, 1, 15, 29, 30, 31, 32, 200}) {
        SCOPED_TRACE(length);
        std::string text(length, 'a');
        for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
        TItemName name(text);
        EXPECT_EQ(name, text);
        EXPECT_EQ(name.size(), length);
        EXPECT_EQ(name.c_str()[length], '\0');
        TItemName copy(name);
        TItemName moved(std::move(name));
        EXPECT_EQ(copy, text);
        EXPECT_EQ(moved, text);
        EXPECT_TRUE(name.empty()); // a moved-from name is empty
        name = moved;              // assigned again after the move
        EXPECT_EQ(name, text);
        // Assigning a name its own copy and its own parts.
        name = name;
        EXPECT_EQ(name, text);
        name = name.view().substr(length / 2);
        EXPECT_EQ(name, text.substr(length / 2));
        // A list that grows moves its names.
        std::vector<TItemName> list;
        for (int i = 0; i < 50; ++i) list.emplace_back(text + std::to_string(i));
        EXPECT_EQ(list[49], text + "49");
        EXPECT_EQ("/base/" + list[7], "/base/" + text + "7");
    }
}

TEST(ItemName, ComparesAsItsText) {
    const TItemName a("abc"), b(std::string(40, 'b'));
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_EQ(a, "abc");
    EXPECT_EQ(a, std::string("abc"));
    EXPECT_NE(a, "abd");
    EXPECT_EQ(std::string("abc"), a);
    EXPECT_EQ(a.rfind('c'), 2u);
    EXPECT_EQ(b.substr(38), "bb");
}
