#include <gtest/gtest.h>

#include <vector>

#include "base/heap_fakes.h"
#include "navcore/small_block_pool.h"

namespace {

using navcore::Small_block_pool;
using navtest::Fake_heap;

TEST(SmallBlockPool, SizesRoundUpToTheirClass) {
    Fake_heap heap;
    Small_block_pool pool(heap);
    struct Case {
        size_t asked, rounded;
    } cases[] = {{1, 16}, {16, 16}, {17, 32}, {57, 64}, {241, 256}, {256, 256}};
    for (const Case& c : cases) {
        size_t size = c.asked;
        void* p = pool.allocate(size);
        EXPECT_EQ(size, c.rounded) << c.asked;
        pool.free(p, size);
    }
}

TEST(SmallBlockPool, RefillCutsTwentyBlocksFromGrowingChunks) {
    Fake_heap heap;
    Small_block_pool pool(heap);
    std::vector<char*> blocks;
    for (int i = 0; i < 40; ++i) {
        size_t size = 49 + i % 16;  // all of the 64-byte class
        blocks.push_back(static_cast<char*>(pool.allocate(size)));
        if (i == 0) {
            EXPECT_EQ(heap.requests, std::vector<size_t>{2 * 20 * 64});
        }
    }
    // The first chunk held twice the refill: the second refill came from its
    // rest, in address order.
    EXPECT_EQ(heap.requests.size(), 1u);
    for (int i = 1; i < 40; ++i) EXPECT_EQ(blocks[i], blocks[i - 1] + 64) << i;

    // The next chunk grows by a sixteenth of what was taken so far.
    size_t size = 64;
    (void)pool.allocate(size);
    EXPECT_EQ(heap.requests, (std::vector<size_t>{2560, 2560 + 160}));
}

TEST(SmallBlockPool, LeftoverGoesToItsOwnClass) {
    Fake_heap heap;
    Small_block_pool pool(heap);
    size_t s48 = 48, s256 = 256, s192 = 192;
    (void)pool.allocate(s48);  // chunk of 1920 bytes, 960 left
    auto* first = static_cast<char*>(pool.allocate(s256));  // only 3 fit: 192 left
    (void)pool.allocate(s256);
    (void)pool.allocate(s256);
    EXPECT_EQ(heap.requests.size(), 1u);
    (void)pool.allocate(s256);  // new chunk; the 192 bytes go to their class
    EXPECT_EQ(heap.requests.size(), 2u);
    EXPECT_EQ(pool.allocate(s192), first + 3 * 256);
    EXPECT_EQ(heap.requests.size(), 2u);
}

TEST(SmallBlockPool, LastResortsWhenTheHeapRefuses) {
    Fake_heap heap;
    Small_block_pool pool(heap);
    size_t s256 = 256, s16 = 16;
    std::vector<void*> held;
    for (int i = 0; i < 40; ++i) held.push_back(pool.allocate(s256));  // both halves of the chunk used
    pool.free(held.back(), 256);

    // A free block of a larger class becomes the chunk.
    heap.fail_all = true;
    EXPECT_EQ(pool.allocate(s16), held.back());
    for (int i = 1; i < 16; ++i) ASSERT_NE(pool.allocate(s16), nullptr);

    // Nothing free: exactly the blocks wanted, else nothing.
    EXPECT_EQ(pool.allocate(s16), nullptr);
    EXPECT_EQ(heap.requests.back(), 20u * 16);
    heap.fail_all = false;
    heap.fail_above = 20 * 16;
    EXPECT_NE(pool.allocate(s16), nullptr);
    for (int i = 1; i < 20; ++i) ASSERT_NE(pool.allocate(s16), nullptr);
    EXPECT_EQ(heap.live_blocks(), 2u);
}

}  // namespace
