/*
 * Tests a bounded stash that keeps freed arena chunks for reuse. The arena is given the stash's
 * static allocate and free hooks through init, with the stash as their context. Chunks the arena
 * lets go on free then land in the stash, and the next round of allocation takes them back. The
 * second test calls the hooks directly to check the byte bound, the smallest-fit choice and drop.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "navcore/chunk_arena.h"
#include "navcore/chunk_stash.h"

namespace {

using navcore::Chunk_arena;
using navcore::Chunk_stash;

// Re-initialising the same arena each round makes it start over with the stash as the source of
// its chunks; init takes the first chunk size as a ptrdiff_t.
void use(Chunk_arena& arena, Chunk_stash& stash, size_t first_chunk) {
    arena.init(std::ptrdiff_t(first_chunk), Chunk_stash::allocate, Chunk_stash::free, &stash);
}

TEST(ChunkStash, AnArenaUsedAgainTakesBackItsChunks) {
    Chunk_stash stash(1 << 20);
    Chunk_arena arena;
    void* first_object = nullptr;
    void* big_object = nullptr;
    for (int round = 0; round < 3; ++round) {
        use(arena, stash, 4096);
        void* small = arena.allocate(64);
        void* big = arena.allocate(100000);  // beyond the first chunk: a second one
        ASSERT_NE(small, nullptr);
        ASSERT_NE(big, nullptr);
        std::memset(big, round, 100000);
        if (round == 0) {
            first_object = small;
            big_object = big;
        } else {
            // Getting the same addresses in later rounds shows the arena was served from the stash
            // rather than from new heap blocks.
            EXPECT_EQ(small, first_object) << "round " << round;
            EXPECT_EQ(big, big_object) << "round " << round;
        }
        EXPECT_EQ(stash.kept_bytes(), 0u) << "every chunk is in the arena";
        // The arena's total is read before freeing, so it can be compared with what the stash
        // holds afterwards.
        const size_t in_arena = arena.memory();
        arena.free(nullptr);
        EXPECT_EQ(stash.kept_bytes(), in_arena) << "both chunks kept";
    }
}

TEST(ChunkStash, KeepsNoMoreThanItsBoundAndHandsOutTheSmallestThatFits) {
    // With a bound of 10000, a and b (3000 + 6000 = 9000) are kept, while c would raise the total
    // to 14000.
    Chunk_stash stash(10000);
    size_t provided = 0;
    void* a = Chunk_stash::allocate(3000, &provided, &stash);
    EXPECT_EQ(provided, 3000u);
    void* b = Chunk_stash::allocate(6000, &provided, &stash);
    void* c = Chunk_stash::allocate(5000, &provided, &stash);
    Chunk_stash::free(b, &stash);
    Chunk_stash::free(a, &stash);
    EXPECT_EQ(stash.kept_bytes(), 9000u);
    Chunk_stash::free(c, &stash);  // over the bound: back to the heap
    EXPECT_EQ(stash.kept_bytes(), 9000u);

    // A 2000-byte request gets a (3000), the smallest kept chunk that fits, not b; provided
    // reports the chunk's real size, not the request.
    EXPECT_EQ(Chunk_stash::allocate(2000, &provided, &stash), a);
    EXPECT_EQ(provided, 3000u);
    EXPECT_EQ(Chunk_stash::allocate(2000, &provided, &stash), b);
    EXPECT_EQ(provided, 6000u);
    EXPECT_EQ(stash.kept_bytes(), 0u);
    void* d = Chunk_stash::allocate(7000, &provided, &stash);  // none kept fits: a new one
    EXPECT_EQ(provided, 7000u);
    // Freeing a and b first fills the stash to 9000, so d is the one refused.
    Chunk_stash::free(a, &stash);
    Chunk_stash::free(b, &stash);
    Chunk_stash::free(d, &stash);  // 3000 + 6000 + 7000 is over the bound
    EXPECT_EQ(stash.kept_bytes(), 9000u);
    // drop empties the stash, and kept_bytes falls to 0.
    stash.drop();
    EXPECT_EQ(stash.kept_bytes(), 0u);
}

}  // namespace
