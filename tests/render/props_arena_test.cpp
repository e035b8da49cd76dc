/*
 * Tests the bump allocator that holds property nodes. Each allocation is aligned within the newest
 * block, and a request that would run past the block's end starts a new block. The remainder of
 * the old block is left unused, and a message giving the running total is logged for each new
 * block. Each arena can map any address back to the arena whose block holds it. A
 * Props_arena_scope redirects props_arena() to a given arena, and the destroyed kind of arena runs
 * its objects' destructors when it goes away.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "navcore/errors.h"
#include "navcore/render/props_arena.h"
#include "support/log_capture.h"

namespace {

using navcore::Props_arena;

TEST(PropsArena, AlignsEachAllocationWithinTheNewestBlock) {
    Props_arena arena;
    auto* flag = static_cast<uint8_t*>(arena.allocate(1, 1));
    auto* first = static_cast<uint8_t*>(arena.allocate(4, 4));
    auto* second = static_cast<uint8_t*>(arena.allocate(4, 4));
    ASSERT_EQ(arena.block_count(), 1u);
    const uint8_t* block = arena.block(0);
    EXPECT_EQ(flag - block, 0);
    // The 1-byte flag ends at offset 1, so the next 4-aligned start is 4; second follows at 8, and
    // used() reports the offset 12 reached in the newest block.
    EXPECT_EQ(first - block, 4);
    EXPECT_EQ(second - block, 8);
    EXPECT_EQ(arena.used(), 12u);
}

TEST(PropsArena, AnAllocationThatWouldEndBeyondTheBlockStartsANewOne) {
    Props_arena arena;
    arena.allocate(Props_arena::block_size - 8, 4);
    // Starting at block_size - 8 and running for 8 bytes, this ends exactly at block_size, which
    // still fits.
    auto* fits = static_cast<uint8_t*>(arena.allocate(8, 4));  // ends exactly at the block's end
    EXPECT_EQ(fits - arena.block(0), static_cast<ptrdiff_t>(Props_arena::block_size - 8));
    ASSERT_EQ(arena.block_count(), 1u);

    auto* next = static_cast<uint8_t*>(arena.allocate(1, 1));
    ASSERT_EQ(arena.block_count(), 2u);
    EXPECT_EQ(next, arena.block(1));
    // used() counts only the newest block, so after the switch it is 1.
    EXPECT_EQ(arena.used(), 1u);

    // The rest of the old block is never used again.
    // Would start at 4 and end one byte beyond the block.
    arena.allocate(Props_arena::block_size - 3, 4);
    ASSERT_EQ(arena.block_count(), 3u);
    EXPECT_EQ(arena.used(), Props_arena::block_size - 3);
}

TEST(PropsArena, EachNewBlockLogsTheTotalInKibibytes) {
    navtest::LogCapture log;
    Props_arena arena;
    for (int i = 0; i < 3; ++i) arena.allocate(Props_arena::block_size, 1);
    ASSERT_EQ(arena.block_count(), 3u);
    int new_blocks = 0;
    for (const auto& line : log.lines())
        if (line.rfind("allocate_new_block(): new block at ", 0) == 0) ++new_blocks;
    EXPECT_EQ(new_blocks, 3);
    // With one block the total is 8128 / 1024 = 7.9, logged as 7K; two blocks give 16256 / 1024 =
    // 15.9, logged as 15K.
    EXPECT_TRUE(log.contains(", total 7K"));
    EXPECT_TRUE(log.contains(", total 15K"));
    EXPECT_TRUE(log.contains(", total 23K"));  // 3 x 8128 / 1024, rounded down
}

TEST(PropsArena, RefusesRequestsLargerThanABlock) {
    Props_arena arena;
    EXPECT_THROW(arena.allocate(Props_arena::block_size + 1, 1), navcore::E_assertion_failed);
    // The size check fails before any block is made, so the refused request leaves the arena
    // empty.
    EXPECT_EQ(arena.block_count(), 0u);
}

}  // namespace

namespace {

// Counts its own destruction, so the tests can tell whether an arena ran the destructors of the
// objects it holds.
struct Counted {
    explicit Counted(int* destroyed) : destroyed_(destroyed) {}
    ~Counted() { ++*destroyed_; }
    int* destroyed_;
};

TEST(PropsArena, AScopedArenaServesEveryValueAndCanDestroyThem) {
    int destroyed = 0;
    {
        Props_arena arena(Props_arena::Objects::destroyed);
        navcore::Props_arena_scope scope(arena);
        // While the scope lives, props_arena() returns the scoped arena, so make() through either
        // name puts objects in the same arena.
        EXPECT_EQ(&navcore::props_arena(), &arena);
        navcore::props_arena().make<Counted>(&destroyed);
        arena.make<Counted>(&destroyed);
        EXPECT_EQ(destroyed, 0);
    }
    // Both objects were destroyed with the arena because it was built with Objects::destroyed.
    EXPECT_EQ(destroyed, 2);
    // Once the scope ends, props_arena() still returns an arena.
    EXPECT_NE(&navcore::props_arena(), nullptr);

    // The kept kind leaves its objects alone.
    int kept = 0;
    {
        Props_arena arena;
        arena.make<Counted>(&kept);
    }
    EXPECT_EQ(kept, 0);
}

}  // namespace

namespace {

// A node's member finds the arena that holds the node, so that a value first
// read through it goes where the node goes.
TEST(PropsArena, AnAddressFindsTheArenaWhoseBlockHoldsIt) {
    auto first = std::make_unique<Props_arena>();
    Props_arena second;
    auto* a = static_cast<uint8_t*>(first->allocate(16, 8));
    // The first request fills a whole block, so c, at the next line, has to open a second block of
    // the same arena.
    auto* b = static_cast<uint8_t*>(second.allocate(Props_arena::block_size, 8));
    auto* c = static_cast<uint8_t*>(second.allocate(1, 1));  // a second block
    const int on_stack = 0;
    struct Row {
        const void* address;
        const Props_arena* arena;
    } rows[] = {
        {a, first.get()},
        {a + Props_arena::block_size - 1, first.get()},
        {b, &second},
        {b + Props_arena::block_size - 1, &second},
        {c, &second},
        {&on_stack, nullptr},
    };
    // Any address from a block's first byte to its last (block_size - 1) maps to that block's
    // arena; an address outside every block, such as one on the stack, maps to nullptr.
    for (const Row& row : rows) EXPECT_EQ(Props_arena::holding(row.address), row.arena);
    EXPECT_EQ(&navcore::props_arena_for(a), first.get());
    // props_arena_for() falls back to the current props_arena() when no arena holds the address.
    EXPECT_EQ(&navcore::props_arena_for(&on_stack), &navcore::props_arena());

    first.reset();
    // A destroyed arena's blocks are no longer found, while the other arena's blocks still are.
    EXPECT_EQ(Props_arena::holding(a), nullptr);
    EXPECT_EQ(Props_arena::holding(c), &second);
}

TEST(PropsArena, ManyBlocksStayInOrder) {
    Props_arena arena;
    std::vector<uint8_t*> made;
    // Each request takes a full block, so 1000 calls make 1000 blocks, and each returned pointer
    // is the start of its block.
    for (int i = 0; i < 1000; ++i) made.push_back(static_cast<uint8_t*>(arena.allocate(Props_arena::block_size, 8)));
    ASSERT_EQ(arena.block_count(), made.size());
    // Sampling every 111th block checks that block(i) and holding() stay correct across many
    // blocks.
    for (size_t i = 0; i < made.size(); i += 111) {
        EXPECT_EQ(arena.block(i), made[i]);
        EXPECT_EQ(Props_arena::holding(made[i] + 100), &arena);
    }
}

}  // namespace
