#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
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

// A thread's cache takes blocks from the shared lists a batch at a time,
// gives a batch back once it holds more than its limit, and gives back the
// rest when the thread ends.
TEST(SmallBlockPool, ThreadCachesMoveBlocksInBatches) {
    Fake_heap heap;
    Small_block_pool pool(heap);
    const size_t size = 64;
    const int many = 3 * Small_block_pool::cache_batch;  // three whole refills
    std::vector<void*> blocks;
    std::thread([&] {
        size_t rounded = size;
        for (int i = 0; i < many; ++i) blocks.push_back(pool.allocate_cached(rounded));
        // Carved cache_batch at a time; nothing free in the shared lists.
        EXPECT_EQ(pool.shared_free_count(size), 0u);
        for (int i = 0; i < many; ++i) {
            pool.free_cached(blocks[i], size);
            // One past the limit sends a batch back.
            size_t expected = i + 1 > Small_block_pool::cache_limit ? Small_block_pool::cache_batch : 0;
            ASSERT_EQ(pool.shared_free_count(size), expected) << i;
        }
        // Taken again from the cache: no lock, no change to the lists.
        size_t again = size;
        void* p = pool.allocate_cached(again);
        EXPECT_NE(std::find(blocks.begin(), blocks.end(), p), blocks.end());
        EXPECT_EQ(pool.shared_free_count(size), size_t(Small_block_pool::cache_batch));
        pool.free_cached(p, size);
    }).join();
    // The ended thread's cache went back whole.
    EXPECT_EQ(pool.shared_free_count(size), size_t(many));
    const size_t requests = heap.requests.size();
    for (int i = 0; i < many; ++i) {
        size_t rounded = size;
        void* p = pool.allocate(rounded);
        EXPECT_NE(std::find(blocks.begin(), blocks.end(), p), blocks.end()) << i;
    }
    EXPECT_EQ(heap.requests.size(), requests);
}

// A thread's cache serves the first pool that used it; on that thread a
// second pool goes straight to its shared lists, until the first is
// flushed.
TEST(SmallBlockPool, AThreadCacheServesOnePoolAtATime) {
    Fake_heap heap;
    Small_block_pool first(heap), second(heap);
    std::thread([&] {
        size_t size = 32;
        void* a = first.allocate_cached(size);
        void* b = second.allocate_cached(size);
        first.free_cached(a, size);
        second.free_cached(b, size);
        EXPECT_EQ(first.shared_free_count(size), 0u);
        EXPECT_EQ(second.shared_free_count(size), size_t(Small_block_pool::refill_count - 1 + 1));
        first.flush_thread_cache();
        EXPECT_EQ(first.shared_free_count(size), size_t(Small_block_pool::cache_batch));
        void* c = second.allocate_cached(size);
        second.free_cached(c, size);
        EXPECT_EQ(second.shared_free_count(size), size_t(std::max(0, Small_block_pool::refill_count - Small_block_pool::cache_batch)));
        second.flush_thread_cache();
        EXPECT_EQ(second.shared_free_count(size), size_t(Small_block_pool::refill_count));
    }).join();
}

}  // namespace
