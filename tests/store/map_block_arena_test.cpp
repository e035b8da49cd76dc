#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/heap_fakes.h"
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
    EXPECT_EQ(arena->users(), 0);
    // The dead pages are kept, closed and counted, for the next blocks
    // until the pool gives them back.
    const size_t kept = size_t(arena->committed_pages()) * page;
    EXPECT_EQ(counted() - before, kept);
    EXPECT_EQ(pool.give_back_kept_pages(), kept);
    EXPECT_EQ(arena->committed_pages(), 0);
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

// A region starts in an arena with room for a step of blocks: one whose end
// is nearly reached would split every region that starts there in two.
// Such an arena still takes a region when no other has room for a step.
TEST(MapBlockArena, ARegionStartsWhereAStepOfBlocksFits) {
    Map_block_arena_pool pool;
    Map_block_memory_region filler(pool);
    const size_t room = Map_block_arena::commit_step / 2;
    filler.allocate(Map_block_arena::min_reservation - room, 8, 0, "path");
    filler.release_arena();
    Shared_ptr<Map_block_arena> nearly_full = pool.arenas()[0];
    // No other arena: the region starts there and goes on in a new one,
    // leaving a page of room.
    const size_t page = nearly_full->page_size();
    Map_block_memory_region split(pool);
    split.allocate(room - page, 8, 0, "path_segment");
    split.allocate(room, 8, 0, "path_segment");
    split.release_arena();
    ASSERT_EQ(pool.arenas().size(), 2u);
    EXPECT_EQ(split.span_count(), 2u);
    EXPECT_EQ(nearly_full->users(), 2);
    {
        Map_block_memory_region region(pool);
        region.allocate(64, 8, 0, "path");
        region.release_arena();
        EXPECT_EQ(region.span_count(), 1u);
        EXPECT_EQ(nearly_full->users(), 2);
    }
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
    // The large span is past what an arena keeps: given back, and its
    // used-up arena with it. The small one waits for the next blocks.
    ASSERT_EQ(pool.arenas().size(), 2u);
    EXPECT_EQ(pool.arenas()[1]->reserved_start(), 0u);
    EXPECT_EQ(counted() - before, uint64_t(pool.arenas()[0]->committed_pages()) * pool.arenas()[0]->page_size());
    pool.give_back_kept_pages();
    for (const Shared_ptr<Map_block_arena>& arena : pool.arenas()) {
        EXPECT_EQ(arena->committed_pages(), 0);
        EXPECT_EQ(arena->users(), 0);
    }
    EXPECT_EQ(counted(), before);
}

}  // namespace

namespace {

// A read the compiler cannot drop: a closed page faults here.
void read_byte(const uint8_t* p) {
    const volatile uint8_t* v = p;
    std::printf("%d\n", int(*v));
}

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

    // Dead regions close their pages in a batch, once guard_batch of them
    // wait, so that they fault when read; below a live region their pages
    // wait, closed and counted, for their neighbours.
    first.reset();
    small.clear();
    EXPECT_EQ(arena->pending_bytes(), 0u);
    EXPECT_EQ(arena->guarded_runs(), 1u);
    EXPECT_EQ(arena->committed_pages(), committed);
    EXPECT_EQ(arena->dead_bytes(), step);
    EXPECT_EQ(protection_of(uintptr_t(a)), "---p");
    EXPECT_EQ(protection_of(uintptr_t(a) + step - page), "---p");
    // With the newest region dead the bump pointer takes its pages back at
    // once, open and zeroed, and the closed ones below them: those stay
    // closed until a region reaches them.
    big.reset();
    EXPECT_EQ(arena->reclaimed_bytes(), step);
    EXPECT_EQ(arena->allocated_finish(), uintptr_t(a));
    EXPECT_EQ(arena->committed_pages(), committed);
    EXPECT_EQ(counted() - before, uint64_t(committed) * page);
    EXPECT_EQ(protection_of(uintptr_t(a)), "---p");
    EXPECT_EQ(protection_of(uintptr_t(c)), "rw-p");
    for (size_t k = 0; k < 5 * step + 100; k += 257) ASSERT_EQ(c[k], 0) << "taken back zeroed";
    // Memory pressure gives them back.
    Cache_manager::instance().shrink_caches(0, true);
    EXPECT_EQ(arena->reclaimed_bytes(), 0u);
    EXPECT_EQ(arena->committed_pages(), 0);
    EXPECT_EQ(counted(), before);
    EXPECT_EQ(protection_of(uintptr_t(a)), "---p");
}

// Dead pages below live ones become a spare run once they make spare_step;
// it is moved to the open end and opened there, zeroed, instead of fresh
// pages: its old place stays reserved and closed, the counts follow the
// pages, and every kept page can be given back.
TEST(MapBlockArena, TheSpareRunIsMovedToTheOpenEndAndOpenedZeroed) {
    uint64_t before = counted();
    Map_block_arena_pool pool;
    // A live region at the start keeps the arena in use throughout.
    auto keeper = std::make_unique<Map_block_memory_region>(pool);
    keeper->allocate(64, 8, 0, "path");
    keeper->release_arena();
    Shared_ptr<Map_block_arena> arena = pool.arenas()[0];
    const size_t page = arena->page_size();

    // spare_step's worth of dead regions, full of bytes, below a live one:
    // they make the spare run.
    const size_t spare = Map_block_arena::spare_step;
    std::vector<std::unique_ptr<Map_block_memory_region>> dying;
    std::vector<uint8_t*> dead;
    for (size_t i = 0; i < spare / page; ++i) {
        dying.push_back(std::make_unique<Map_block_memory_region>(pool));
        dead.push_back(static_cast<uint8_t*>(dying.back()->allocate(page - 64, 8, 0, "path")));
        std::memset(dead.back(), 0xAB, page - 64);
        dying.back()->release_arena();
    }
    auto top = std::make_unique<Map_block_memory_region>(pool);
    top->allocate(64, 8, 0, "path");
    top->release_arena();
    std::unique_ptr<Map_block_memory_region> last = std::move(dying.back());
    dying.pop_back();
    dying.clear();
    EXPECT_EQ(arena->spare_bytes(), 0u) << "a shorter run waits";
    EXPECT_EQ(arena->dead_bytes() + arena->pending_bytes(), spare - page);
    EXPECT_LT(arena->pending_bytes(), Map_block_arena::guard_batch);
    last.reset();
    ASSERT_EQ(arena->spare_bytes(), spare);
    EXPECT_EQ(arena->dead_bytes(), 0u);
    const int committed = arena->committed_pages();
    EXPECT_EQ(counted() - before, uint64_t(committed) * page);

    // Regions up to the open end take the fresh pages still open there;
    // past it, the spare's pages become them.
    const size_t runs = arena->commit_runs();
    const uintptr_t open_end = arena->committed_finish();
    const size_t fresh = (open_end - (arena->allocated_finish() + page - 1) / page * page) / page;
    std::vector<std::unique_ptr<Map_block_memory_region>> next;
    for (size_t i = 0; i < fresh + spare / page; ++i) {
        next.push_back(std::make_unique<Map_block_memory_region>(pool));
        auto* p = static_cast<uint8_t*>(next.back()->allocate(page - 64, 8, 0, "path"));
        if (i >= fresh) {
            EXPECT_EQ(uintptr_t(p), open_end + (i - fresh) * page);
        }
        for (size_t k = 0; k < page - 64; k += 97) ASSERT_EQ(p[k], 0) << "an opened page reads as zero";
        std::memset(p, 0xCD, page - 64);
        next.back()->release_arena();
    }
    EXPECT_EQ(arena->recycled_runs(), 1u);
    EXPECT_EQ(arena->commit_runs(), runs + 1);
    EXPECT_EQ(arena->committed_finish(), open_end + spare);
    EXPECT_EQ(arena->spare_bytes(), 0u);
    // The spare's pages are counted once: as spare pages before, as
    // reached pages now; the fresh pages count as they are reached.
    EXPECT_EQ(arena->committed_pages(), committed + int(fresh));
    EXPECT_EQ(counted() - before, uint64_t(arena->committed_pages()) * page);
    EXPECT_EQ(protection_of(uintptr_t(dead.front())), "---p");
    EXPECT_EQ(protection_of(uintptr_t(dead.back())), "---p");

    next.clear();
    keeper.reset();
    top.reset();
    EXPECT_EQ(counted() - before, uint64_t(arena->committed_pages()) * page);
    pool.give_back_kept_pages();
    EXPECT_EQ(arena->committed_pages(), 0);
    EXPECT_EQ(counted(), before);
}

// Blocks that die newest first, each before the next is decoded: the bump
// pointer takes their pages back at once, still open, and the next region
// reuses them, zeroed, without any system call. The arena keeps going round
// the same pages.
TEST(MapBlockArena, PagesOfTheNewestDeadBlocksAreReusedInPlace) {
    uint64_t before = counted();
    Map_block_arena_pool pool;
    std::vector<uintptr_t> addresses;
    Shared_ptr<Map_block_arena> arena;
    size_t page = 4096;
    for (int i = 0; i < 200; ++i) {
        auto region = std::make_unique<Map_block_memory_region>(pool);
        auto* p = static_cast<uint8_t*>(region->allocate(2 * page + 100, 8, 0, "path"));
        if (!arena) {
            arena = pool.arenas()[0];
            page = arena->page_size();
        }
        for (size_t k = 0; k < 2 * page + 100; k += 101) ASSERT_EQ(p[k], 0) << "an opened page reads as zero";
        std::memset(p, 0xEE, 2 * page + 100);
        addresses.push_back(uintptr_t(p));
        region->release_arena();
        region.reset();
        EXPECT_EQ(arena->allocated_finish(), addresses[0]);
    }
    ASSERT_EQ(pool.arenas().size(), 1u);
    for (uintptr_t address : addresses) ASSERT_EQ(address, addresses[0]);
    EXPECT_EQ(arena->reclaimed_runs(), 200u);
    // Fresh pages were opened once, at the start, and nothing was closed.
    EXPECT_EQ(arena->commit_runs(), 1u);
    EXPECT_EQ(arena->guarded_runs(), 0u);
    EXPECT_EQ(arena->recycled_runs(), 0u);
    EXPECT_EQ(arena->committed_pages(), 3);
    EXPECT_EQ(counted() - before, uint64_t(arena->committed_pages()) * page);
    pool.give_back_kept_pages();
    EXPECT_EQ(arena->committed_pages(), 0);
    EXPECT_EQ(counted(), before);
}

namespace {

// Regions of one page each, full of 0xAB, between a live region below and
// one above, so that none of them dies at the bump pointer.
struct Pages_between_live_regions {
    explicit Pages_between_live_regions(size_t count, Address_space& space = system_address_space()) : pool(space) {
        below = std::make_unique<Map_block_memory_region>(pool);
        below->allocate(64, 8, 0, "path");
        below->release_arena();
        arena = pool.arenas()[0];
        page = arena->page_size();
        for (size_t i = 0; i < count; ++i) {
            regions.push_back(std::make_unique<Map_block_memory_region>(pool));
            pages.push_back(static_cast<uint8_t*>(regions.back()->allocate(page, 8, 0, "path")));
            std::memset(pages.back(), 0xAB, page);
            regions.back()->release_arena();
        }
        above = std::make_unique<Map_block_memory_region>(pool);
        above->allocate(64, 8, 0, "path");
        above->release_arena();
    }

    Map_block_arena_pool pool;
    Shared_ptr<Map_block_arena> arena;
    size_t page = 0;
    std::unique_ptr<Map_block_memory_region> below, above;
    std::vector<std::unique_ptr<Map_block_memory_region>> regions;
    std::vector<uint8_t*> pages;
};

}  // namespace

// Dead pages wait open on the pending list, never more than guard_batch of
// them, and are closed together, one call for a contiguous run: a stale
// reader of a block that died a moment ago may still read it, of one whose
// batch was closed faults.
TEST(MapBlockArena, DeadPagesAreClosedInBatches) {
    // The cache manager has a thread of its own: the faulting read runs in
    // a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    uint64_t before = counted();
    {
        const size_t batch = Map_block_arena::guard_batch;
        Pages_between_live_regions town(2 * batch / 4096 + 3);
        const size_t page = town.page;
        const size_t per_batch = batch / page;
        for (size_t i = 0; i < town.regions.size(); ++i) {
            town.regions[i].reset();
            EXPECT_LT(town.arena->pending_bytes(), batch);
            EXPECT_EQ(town.arena->guarded_runs(), (i + 1) / per_batch);
        }
        const size_t guarded = town.regions.size() / per_batch * per_batch;
        // The window: the newest dead pages still read as they were.
        EXPECT_EQ(town.arena->pending_bytes(), (town.regions.size() - guarded) * page);
        EXPECT_EQ(protection_of(uintptr_t(town.pages[guarded])), "rw-p");
        EXPECT_EQ(town.pages[guarded][17], 0xAB);
        EXPECT_EQ(protection_of(uintptr_t(town.pages[0])), "---p");
        EXPECT_EQ(protection_of(uintptr_t(town.pages[guarded - 1])), "---p");
        EXPECT_DEATH(read_byte(town.pages[0]), "");
        // Pages counted all along: pending, closed and dead alike.
        EXPECT_EQ(counted() - before, uint64_t(town.arena->committed_pages()) * page);

        // Memory pressure closes the pending pages before they go back.
        uint8_t* last = town.pages.back();
        Cache_manager::instance().shrink_caches(0, true);
        EXPECT_EQ(town.arena->pending_bytes(), 0u);
        EXPECT_EQ(protection_of(uintptr_t(last)), "---p");
        EXPECT_DEATH(read_byte(last), "");
    }
    EXPECT_EQ(counted(), before);
}

// Pending pages right below a region that dies at the bump pointer are
// taken back with it, never closed: the next regions read them as zero and
// write them.
TEST(MapBlockArena, PendingPagesBelowTheNewestAreReusedOpen) {
    uint64_t before = counted();
    {
        Pages_between_live_regions town(3);
        const size_t page = town.page;
        const uintptr_t first = uintptr_t(town.pages[0]);
        town.regions.clear();
        EXPECT_EQ(town.arena->pending_bytes(), 3 * page);
        town.above.reset();
        EXPECT_EQ(town.arena->pending_bytes(), 0u);
        EXPECT_EQ(town.arena->guarded_runs(), 0u);
        EXPECT_EQ(town.arena->allocated_finish(), first);
        Map_block_memory_region next(town.pool);
        auto* p = static_cast<uint8_t*>(next.allocate(3 * page, 8, 0, "path_segment"));
        next.release_arena();
        EXPECT_EQ(uintptr_t(p), first);
        for (size_t k = 0; k < 3 * page; k += 61) ASSERT_EQ(p[k], 0) << "reused pages read as zero";
        std::memset(p, 0x5A, 3 * page);
        EXPECT_EQ(p[3 * page - 1], 0x5A);
        EXPECT_EQ(town.arena->commit_runs(), 1u);
        EXPECT_EQ(counted() - before, uint64_t(town.arena->committed_pages()) * page);
    }
    EXPECT_EQ(counted(), before);
}

// A call the system refuses (as it does once the process has as many
// mappings as the kernel allows) fails the one request that needed it with
// an allocation failure; where dead pages are closed or given back, which
// happens in destructors, it fails nothing: the pages stay open or kept and
// are counted as before.
TEST(MapBlockArena, RefusedCallsFailTheRequestOrNothing) {
    const uint64_t before = counted();
    navtest::Fake_address_space space;
    space.real_reserves = true;
    {
        Pages_between_live_regions town(Map_block_arena::guard_batch / 4096 + 2, space);
        space.fail_guards = true;
        EXPECT_NO_THROW(town.regions.clear());
        EXPECT_GT(space.guards, 0);
        EXPECT_EQ(protection_of(uintptr_t(town.pages[0])), "rw-p") << "left open";
        EXPECT_EQ(counted() - before, uint64_t(town.arena->committed_pages()) * town.page);
        space.fail_discards = true;
        EXPECT_NO_THROW(town.below.reset());
        EXPECT_NO_THROW(town.above.reset());
        EXPECT_NO_THROW(town.pool.give_back_kept_pages());
        EXPECT_EQ(town.arena->committed_pages(), 0);
        EXPECT_EQ(counted(), before);
        space.fail_guards = space.fail_discards = false;
    }
    {
        Map_block_arena_pool pool(space);
        space.fail_commits = 1000;
        auto region = std::make_unique<Map_block_memory_region>(pool);
        EXPECT_THROW(region->allocate(100, 8, 0, "path"), std::bad_alloc);
        EXPECT_NO_THROW(region.reset());
        EXPECT_EQ(counted(), before);
        space.fail_commits = 0;
        Map_block_memory_region next(pool);
        auto* p = static_cast<uint8_t*>(next.allocate(100, 8, 0, "path"));
        std::memset(p, 1, 100);
    }
    {
        auto pool = std::make_unique<Map_block_arena_pool>(space);
        Map_block_memory_region(*pool).allocate(100, 8, 0, "path");
        space.fail_releases = true;
        EXPECT_NO_THROW(pool.reset());
        space.fail_releases = false;
    }
    EXPECT_EQ(counted(), before);
}

// The spare run's move to the open end needs three calls; whichever the
// system refuses, the allocation that wanted the pages still gets them
// (fresh ones when the spare's cannot serve), reading as zero, and the
// count stays right.
TEST(MapBlockArena, ARefusedMoveOfTheSpareRunStillOpensThePages) {
    struct Case {
        const char* refused;
        int moves, commits;
        bool reserve_at;
    };
    for (const Case& c : {Case{"move", 1, 0, false}, Case{"re-reserving the old place", 0, 0, true},
                          Case{"opening the moved pages", 0, 1, false}}) {
        SCOPED_TRACE(c.refused);
        const uint64_t before = counted();
        navtest::Fake_address_space space;
        space.real_reserves = true;
        {
            Pages_between_live_regions town(Map_block_arena::spare_step / 4096, space);
            town.regions.clear();
            ASSERT_EQ(town.arena->spare_bytes(), Map_block_arena::spare_step);
            space.fail_moves = c.moves;
            space.fail_commits = c.commits;
            space.fail_reserve_at = c.reserve_at;
            Map_block_memory_region region(town.pool);
            const size_t n = town.arena->committed_finish() - town.arena->allocated_finish() + 2 * town.page;
            uint8_t* p = nullptr;
            ASSERT_NO_THROW(p = static_cast<uint8_t*>(region.allocate(n, 8, 0, "path")));
            for (size_t k = 0; k < n; k += 509) ASSERT_EQ(p[k], 0) << k;
            std::memset(p, 0x5A, n);
            region.release_arena();
            EXPECT_EQ(counted() - before, uint64_t(town.arena->committed_pages()) * town.page);
            space.fail_moves = space.fail_commits = 0;
            space.fail_reserve_at = false;
        }
        EXPECT_EQ(counted(), before);
    }
}
