#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "navcore/cache_manager.h"
#include "navcore/store2/map_block_arena.h"

namespace {

using namespace navcore;

uint64_t counted() { return Cache_manager::instance().currently_allocated(); }

TEST(MapBlockArena, RegionsTakeWholePagesAndGiveThemBack) {
    uint64_t before = counted();
    Map_block_arena_pool pool;
    auto first = std::make_unique<Map_block_memory_region>(pool);
    auto* a = static_cast<uint8_t*>(first->allocate(100, 4, 0, "path"));
    std::memset(a, 1, 100);
    first->release_arena();
    auto second = std::make_unique<Map_block_memory_region>(pool);
    auto* b = static_cast<uint8_t*>(second->allocate(10, 4, 0, "path"));
    ASSERT_EQ(pool.arenas().size(), 1u);
    Shared_ptr<Map_block_arena> arena = pool.arenas()[0];
    size_t page = arena->page_size();
    // The second region starts on the next page; the rest of the first
    // page is counted as waste.
    EXPECT_EQ(uintptr_t(b) % page, 0u);
    EXPECT_EQ(uintptr_t(b) - uintptr_t(a), page);
    EXPECT_EQ(arena->wasted(), page - 100);
    // Alignment padding that reaches a page the unpadded size would not:
    // that page is committed too.
    auto* c = static_cast<uint8_t*>(second->allocate(page - 8, 8, 0, "path_network_segment"));
    std::memset(c, 2, page - 8);
    auto* d = static_cast<uint8_t*>(second->allocate(16, 64, 0, "path_hier_link"));
    std::memset(d, 3, 16);
    EXPECT_EQ(arena->users(), 2);
    EXPECT_EQ(counted() - before, uint64_t(arena->committed_pages()) * page);

    first.reset();
    second.reset();
    EXPECT_EQ(arena->committed_pages(), 0);
    EXPECT_EQ(arena->users(), 0);
    EXPECT_EQ(counted(), before);
}

TEST(MapBlockArena, LargeRequestsAndUsedUpArenas) {
    uint64_t before = counted();
    Map_block_arena_pool pool;
    {
        // 20 MiB makes an arena of 20 MiB, not the usual 16.
        Map_block_memory_region big(pool);
        big.allocate(20u << 20, 8, 0, "path");
        ASSERT_EQ(pool.arenas().size(), 1u);
        Shared_ptr<Map_block_arena> arena = pool.arenas()[0];
        EXPECT_EQ(arena->reserved_finish() - arena->reserved_start(), size_t(20) << 20);
        EXPECT_EQ(big.size(), size_t(20) << 20);
        // Every page of it has been committed: once they are all given back
        // the address space goes, and the arena is never chosen again.
        big.release_arena();
    }
    Shared_ptr<Map_block_arena> used_up = pool.arenas()[0];
    EXPECT_EQ(used_up->reserved_start(), 0u);
    EXPECT_EQ(counted(), before);

    Map_block_memory_region region(pool);
    region.allocate(1000, 8, 0, "path");
    EXPECT_EQ(pool.arenas().size(), 2u);
    // A request the held arena cannot take continues in another one.
    region.allocate(Map_block_arena::min_reservation, 8, 0, "path_segment");
    EXPECT_EQ(pool.arenas().size(), 3u);
    EXPECT_EQ(region.span_count(), 2u);
    region.release_arena();
    EXPECT_GT(counted(), before);
}

TEST(MapBlockArena, BothSpansOfARegionAreFreed) {
    uint64_t before = counted();
    Map_block_arena_pool pool;
    {
        Map_block_memory_region region(pool);
        region.allocate(1000, 8, 0, "path");
        region.allocate(Map_block_arena::min_reservation, 8, 0, "path_segment");
        EXPECT_EQ(region.span_count(), 2u);
    }
    for (const Shared_ptr<Map_block_arena>& arena : pool.arenas()) {
        EXPECT_EQ(arena->committed_pages(), 0);
        EXPECT_EQ(arena->users(), 0);
    }
    EXPECT_EQ(counted(), before);
}

}  // namespace

namespace {

// The protection of the page at `address` as /proc/self/maps shows it
// ("rw-p", "---p"); empty when it is not mapped.
std::string protection_of(uintptr_t address) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        uintptr_t from = 0, to = 0;
        char perms[8] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %7s", &from, &to, perms) == 3 && from <= address && address < to)
            return perms;
    }
    return {};
}

}  // namespace

// Pages are opened in runs of at least commit_step, one call for many small
// regions, and counted as the bump pointer reaches them; a dead region's
// pages become PROT_NONE at once and stop counting.
TEST(MapBlockArena, PagesAreOpenedInRunsAndCountedAsTheyAreReached) {
    uint64_t before = counted();
    Map_block_arena_pool pool;
    auto first = std::make_unique<Map_block_memory_region>(pool);
    auto* a = static_cast<uint8_t*>(first->allocate(100, 8, 0, "path"));
    Shared_ptr<Map_block_arena> arena = pool.arenas()[0];
    const size_t page = arena->page_size();
    const size_t step = Map_block_arena::commit_step;
    EXPECT_EQ(arena->commit_runs(), 1u);
    EXPECT_EQ(arena->committed_finish(), uintptr_t(a) + step);
    EXPECT_EQ(arena->committed_pages(), 1);
    EXPECT_EQ(counted() - before, page);
    EXPECT_EQ(protection_of(uintptr_t(a)).substr(0, 2), "rw");
    EXPECT_EQ(protection_of(uintptr_t(a) + step), "---p");
    first->release_arena();

    // Regions that fit in the open run open nothing more.
    std::vector<std::unique_ptr<Map_block_memory_region>> small;
    for (size_t i = 1; i < step / page; ++i) {
        small.push_back(std::make_unique<Map_block_memory_region>(pool));
        std::memset(small.back()->allocate(page - 16, 16, 0, "path"), 1, page - 16);
        small.back()->release_arena();
    }
    EXPECT_EQ(arena->commit_runs(), 1u);
    EXPECT_EQ(arena->committed_pages(), int(step / page));

    // A need larger than a step is opened whole, in one call.
    auto big = std::make_unique<Map_block_memory_region>(pool);
    auto* c = static_cast<uint8_t*>(big->allocate(5 * step + 100, 8, 0, "path_segment"));
    std::memset(c, 2, 5 * step + 100);
    EXPECT_EQ(arena->commit_runs(), 2u);
    const int committed = int(step / page) + int(5 * step / page) + 1;
    EXPECT_EQ(arena->committed_pages(), committed);
    EXPECT_EQ(counted() - before, uint64_t(committed) * page);
    big->release_arena();

    // Dead regions give back their pages, which then fault when read.
    first.reset();
    small.clear();
    EXPECT_EQ(arena->committed_pages(), committed - int(step / page));
    EXPECT_EQ(protection_of(uintptr_t(a)), "---p");
    EXPECT_EQ(protection_of(uintptr_t(a) + step - page), "---p");
    big.reset();
    EXPECT_EQ(arena->committed_pages(), 0);
    EXPECT_EQ(counted(), before);
    EXPECT_EQ(protection_of(uintptr_t(c)), "---p");
}
