// The map builder's chunked list (road pieces): elements keep their values
// and order across chunk boundaries as they are added and let go from the
// front, and every element is destroyed exactly once, whether popped,
// cleared or left to the list's end, after a move as well.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "mapbuild/chunk_list.h"

namespace {

// Large enough that a chunk holds 16 of them; counts the live ones.
struct Counted_element {
    static inline int live = 0;
    int value = 0;
    std::array<char, 64 * 1024 - sizeof(int)> room{};
    explicit Counted_element(int v) : value(v) { ++live; }
    Counted_element(Counted_element&& other) noexcept : value(other.value) { ++live; }
    ~Counted_element() { --live; }
};

using Counted_chunks = mapbuild::Chunk_list<Counted_element>;

Counted_chunks counted_chunks_of(int count) {
    Counted_chunks list;
    for (int i = 0; i < count; ++i) list.push_back(Counted_element(i));
    return list;
}

TEST(ChunkList, KeepsOrderAndDestroysEachOnce) {
    ASSERT_EQ(Counted_chunks::chunk_size, 16u);
    struct Case {
        int added;
        int popped;
    };
    // Within a chunk, at a boundary, past one, the whole list.
    for (const Case c : {Case{5, 3}, Case{32, 16}, Case{40, 17}, Case{33, 33}, Case{16, 0}}) {
        SCOPED_TRACE(testing::Message() << c.added << " added, " << c.popped << " popped");
        Counted_element::live = 0;
        {
            Counted_chunks list = counted_chunks_of(c.added);
            ASSERT_EQ(Counted_element::live, c.added);
            for (int i = 0; i < c.popped; ++i) {
                ASSERT_EQ(list.front().value, i);
                list.pop_front();
            }
            EXPECT_EQ(Counted_element::live, c.added - c.popped);
            ASSERT_EQ(list.size(), size_t(c.added - c.popped));
            EXPECT_EQ(list.empty(), c.added == c.popped);
            std::vector<int> seen;
            for (const Counted_element& e : list) seen.push_back(e.value);
            for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].value, c.popped + int(i));
            ASSERT_EQ(seen.size(), list.size());
            for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], c.popped + int(i));
            // Adding after letting go goes on where the list stands.
            list.push_back(Counted_element(1000));
            EXPECT_EQ(list[list.size() - 1].value, 1000);
            EXPECT_EQ(Counted_element::live, c.added - c.popped + 1);
        }
        EXPECT_EQ(Counted_element::live, 0);
    }
}

TEST(ChunkList, MoveAndClearLeaveNothingBehind) {
    Counted_element::live = 0;
    {
        Counted_chunks list = counted_chunks_of(20);
        list.pop_front();
        Counted_chunks moved = std::move(list);
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(moved.size(), 19u);
        EXPECT_EQ(moved.front().value, 1);
        EXPECT_EQ(Counted_element::live, 19);
        moved = counted_chunks_of(3);
        EXPECT_EQ(Counted_element::live, 3);
        moved.clear();
        EXPECT_TRUE(moved.empty());
        EXPECT_EQ(Counted_element::live, 0);
        moved.push_back(Counted_element(7));
        EXPECT_EQ(moved.front().value, 7);
    }
    EXPECT_EQ(Counted_element::live, 0);
}

}  // namespace
