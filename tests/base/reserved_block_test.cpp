/*
 * Tests how Reserved_block_manager turns region requests into address-space reservations.
 * Fake_address_space records the size of each reserve and release and can fail them on demand.
 * Requests of 2 MiB or more get a reservation of their own, rounded up to 64 KiB, while smaller
 * ones are cut one after another from a current 16 MiB block. A block is released when its last
 * region is freed, and freed list entries are used again. Commits retry through a release hook
 * before throwing std::bad_alloc, and the last test uses the system's own reservations.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "base/heap_fakes.h"
#include "navcore/reserved_block.h"

namespace {

using navcore::Reserved_block_manager;
using navtest::Fake_address_space;

constexpr size_t MiB = 0x100000;

TEST(ReservedBlock, LargeRegionsGetAReservationOfTheirOwn) {
    // 0x200001 is just over 2 MiB, so it rounds up to 0x210000. 1 and 0x1FFFFF are both under 2
    // MiB, so each opens a 16 MiB block.
    struct Case {
        size_t size;
        std::vector<size_t> reserved;
    } cases[] = {
        {0x200000, {0x200000}},
        {0x200001, {0x210000}},  // reservations come in 64 KiB steps
        {0x1FFFFF, {16 * MiB}},
        {1, {16 * MiB}},
        {40 * MiB, {40 * MiB}},
    };
    for (const Case& c : cases) {
        Fake_address_space space;
        Reserved_block_manager blocks(space);
        EXPECT_NE(blocks.allocate(c.size), nullptr) << c.size;
        EXPECT_EQ(space.reserved, c.reserved) << c.size;
        EXPECT_EQ(blocks.reserved_total(), c.reserved[0]);
    }
}

TEST(ReservedBlock, SmallRegionsAreCutFromTheCurrentBlock) {
    Fake_address_space space;
    Reserved_block_manager blocks(space);
    auto* first = static_cast<char*>(blocks.allocate(0x1FFFFF));
    EXPECT_NE(blocks.allocate(0x200000), nullptr);  // separate: the current block stays
    char* last = first;
    for (int i = 1; i < 8; ++i) {
        auto* next = static_cast<char*>(blocks.allocate(0x1FFFFF));
        // Each 0x1FFFFF region starts where the one before it ends. Eight of them take 0xFFFFF8
        // bytes, which still fits in 0x1000000.
        EXPECT_EQ(next, last + 0x1FFFFF);
        last = next;
    }
    EXPECT_EQ(space.reserved, (std::vector<size_t>{16 * MiB, 0x200000}));

    // A region that no longer fits starts a new current block.
    auto* ninth = static_cast<char*>(blocks.allocate(0x1FFFFF));
    // A ninth region would end at 9 × 0x1FFFFF = 0x11FFFF7, past 16 MiB, so a new 16 MiB block is
    // reserved elsewhere.
    EXPECT_EQ(space.reserved, (std::vector<size_t>{16 * MiB, 0x200000, 16 * MiB}));
    EXPECT_TRUE(ninth < first || ninth >= first + 16 * MiB);
}

TEST(ReservedBlock, FailedSeparateReservationFallsBackToTheCurrentBlock) {
    struct Case {
        size_t size;
        int failures;
        size_t fail_above;
        bool served;
        std::vector<size_t> reserved;
    } cases[] = {
        {0x300000, 1, 0, true, {0x300000, 16 * MiB}},
        {20 * MiB, 1, 0, true, {20 * MiB, 20 * MiB}},  // a new block is as large as the region
        {0x300000, 0, 0x200000, false, {0x300000, 16 * MiB}},
    };
    // reserved lists every attempt, including failed ones. In case 1 the separate 3 MiB reserve
    // fails once and the region comes from a new 16 MiB block. In case 3 both reserves are above 2
    // MiB and fail, so nothing is served.
    for (const Case& c : cases) {
        Fake_address_space space;
        Reserved_block_manager blocks(space);
        space.fail_reserves = c.failures;
        space.fail_reserve_above = c.fail_above;
        EXPECT_EQ(blocks.allocate(c.size) != nullptr, c.served) << c.size;
        EXPECT_EQ(space.reserved, c.reserved) << c.size;
    }
}

TEST(ReservedBlock, ReleasedBlocksAreReused) {
    Fake_address_space space;
    Reserved_block_manager blocks(space);
    void* a = blocks.allocate(0x1000);
    void* b = blocks.allocate(0x1000);
    void* separate = blocks.allocate(4 * MiB);
    // The two entries are the block holding a and b and the separate 4 MiB reservation.
    EXPECT_EQ(blocks.entry_count(), 2u);

    EXPECT_TRUE(blocks.deallocate(separate));
    EXPECT_EQ(space.released, std::vector<size_t>{4 * MiB});
    // The 3 MiB request is a separate reservation and takes the entry freed by the 4 MiB one.
    EXPECT_NE(blocks.allocate(3 * MiB), nullptr);
    EXPECT_EQ(blocks.entry_count(), 2u);  // the freed entry was taken again

    EXPECT_TRUE(blocks.deallocate(a));
    EXPECT_EQ(space.released.size(), 1u);  // b still lives in the block
    // An address inside b still finds its block. Freeing that last region releases the whole 16
    // MiB block.
    EXPECT_TRUE(blocks.deallocate(static_cast<char*>(b) + 10));
    EXPECT_EQ(space.released, (std::vector<size_t>{4 * MiB, 16 * MiB}));
    // Only the 3 MiB reservation remains, and a second free of a is refused.
    EXPECT_EQ(blocks.reserved_total(), 3 * MiB);
    EXPECT_FALSE(blocks.deallocate(a));

    // The current block was released: the next region starts a new one in
    // the free entry.
    EXPECT_NE(blocks.allocate(0x1000), nullptr);
    EXPECT_EQ(blocks.entry_count(), 2u);
}

TEST(ReservedBlock, BlockListOutgrowsItsFixedEntries) {
    Fake_address_space space;
    Reserved_block_manager blocks(space);
    std::vector<void*> regions;
    // fixed_entries + 20 separate 2 MiB reservations each need their own entry, which pushes the
    // list past its fixed table.
    for (size_t i = 0; i < Reserved_block_manager::fixed_entries + 20; ++i) regions.push_back(blocks.allocate(2 * MiB));
    EXPECT_EQ(blocks.entry_count(), Reserved_block_manager::fixed_entries + 20);
    for (void* r : regions) EXPECT_TRUE(blocks.deallocate(r));
    EXPECT_EQ(blocks.reserved_total(), 0u);
}

TEST(ReservedBlock, CommitRetriesAfterReleasingMemory) {
    static int released = 0;
    Fake_address_space space;
    Reserved_block_manager blocks(space);
    // released is static so the captureless lambda can reach it, and the hook counts its calls.
    blocks.commit_handler().set_release_hook([](size_t) { ++released; });
    void* region = blocks.allocate(0x10000);

    space.fail_commits = 3;
    // Three failed commits call the release hook three times before the fourth try succeeds.
    blocks.commit(region, 0x10000);
    EXPECT_EQ(released, 3);
    EXPECT_EQ(blocks.committed_total(), 0x10000u);

    space.fail_commits = 1000;
    // When commits keep failing, commit gives up by throwing std::bad_alloc. The decommit that
    // follows still brings committed_total back to 0.
    EXPECT_THROW(blocks.commit(region, 0x10000), std::bad_alloc);
    EXPECT_TRUE(blocks.decommit(region, 0x10000));
    EXPECT_EQ(blocks.committed_total(), 0u);
}

TEST(ReservedBlock, SystemReservationsCommitAndRelease) {
    // Built without an address space, the manager uses the system's reservations. The memset
    // proves the committed range can be written.
    Reserved_block_manager blocks;
    auto* region = static_cast<char*>(blocks.allocate(0x20000));
    ASSERT_NE(region, nullptr);
    blocks.commit(region, 0x20000);
    std::memset(region, 0x7f, 0x20000);
    EXPECT_TRUE(blocks.decommit(region, 0x20000));
    EXPECT_TRUE(blocks.deallocate(region));
    EXPECT_EQ(blocks.reserved_total(), 0u);
}

}  // namespace
