#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "base/heap_fakes.h"
#include "navcore/cache_manager.h"
#include "navcore/errors.h"
#include "navcore/store2/store_buffer_alloc.h"

namespace {

using navcore::Store_buffer_alloc_impl;

// The system's mappings of this process, one a line.
size_t mapping_count() {
    std::ifstream maps("/proc/self/maps");
    size_t n = 0;
    for (std::string line; std::getline(maps, line);) ++n;
    return n;
}

TEST(StoreBufferAlloc, RegionsOfOneChunkSizeEach) {
    Store_buffer_alloc_impl alloc;
    uint64_t counted = navcore::Cache_manager::instance().currently_allocated();
    std::vector<void*> chunks;
    for (int i = 0; i < 8192; ++i) chunks.push_back(alloc.allocate(4096));
    ASSERT_EQ(alloc.regions().size(), 1u);
    EXPECT_EQ(alloc.regions()[0].free_chunks, 0u);
    // Chunks are whole, writable and apart.
    std::memset(chunks.front(), 0xAA, 4096);
    std::memset(chunks.back(), 0xBB, 4096);
    EXPECT_EQ(static_cast<char*>(chunks.back()) - static_cast<char*>(chunks.front()), 8191 * 4096);

    // The 8,193rd makes a second region, which comes first in the list.
    void* extra = alloc.allocate(4096);
    auto regions = alloc.regions();
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].free_chunks, 8191u);
    EXPECT_EQ(extra, regions[0].base);

    // Another chunk size never shares a region.
    void* big = alloc.allocate(8192);
    regions = alloc.regions();
    ASSERT_EQ(regions.size(), 3u);
    EXPECT_EQ(regions[0].chunk_size, 8192u);
    EXPECT_EQ(big, regions[0].base);

    EXPECT_EQ(alloc.allocated_bytes(), 8193u * 4096 + 8192);
    EXPECT_EQ(navcore::Cache_manager::instance().currently_allocated(), counted + 8193u * 4096 + 8192);

    // A returned chunk is the next one handed out (the lowest free one of
    // the newest region that has one).
    alloc.deallocate(chunks[10], 4096);
    alloc.deallocate(chunks[5], 4096);
    EXPECT_EQ(alloc.allocate(4096), static_cast<char*>(extra) + 4096);  // newest 4 KiB region first
    alloc.deallocate(extra, 4096);
    alloc.deallocate(static_cast<char*>(extra) + 4096, 4096);
    EXPECT_EQ(alloc.allocate(4096), extra);

    for (void* p : chunks) alloc.deallocate(p, 4096);  // 5 and 10 again: ignored
    alloc.deallocate(extra, 4096);
    alloc.deallocate(big, 8192);
    EXPECT_EQ(alloc.allocated_bytes(), 0u);
    EXPECT_EQ(navcore::Cache_manager::instance().currently_allocated(), counted);
}

TEST(StoreBufferAlloc, RefusesSizesThatDoNotDivideTheRegion) {
    Store_buffer_alloc_impl alloc;
    EXPECT_THROW(alloc.allocate(12288), navcore::E_assertion_failed);
    EXPECT_THROW(alloc.allocate(1024), navcore::E_assertion_failed);  // below the system page
    EXPECT_THROW(alloc.allocate(0), navcore::E_assertion_failed);
    EXPECT_TRUE(alloc.regions().empty());
    EXPECT_EQ(alloc.allocated_bytes(), 0u);
    int outside = 0;
    alloc.deallocate(&outside, 4096);  // no region: reported and ignored
    EXPECT_EQ(alloc.allocated_bytes(), 0u);
}

// Page buffers come and go in any order for as long as the program runs; the
// kernel allows a process about 65,000 mappings. Here a region of 8,192
// chunks is filled, then chunks are returned in sparse patterns and taken
// again, over more allocations than that limit.
TEST(StoreBufferAlloc, MappingsStayFewWhateverTheOrderOfReturns) {
    Store_buffer_alloc_impl alloc;
    const size_t before = mapping_count();
    size_t most = before, allocations = 0;
    std::vector<void*> chunks;
    for (int i = 0; i < 8192; ++i, ++allocations) chunks.push_back(alloc.allocate(4096));
    for (int round = 0; allocations <= 66000; ++round) {
        const size_t step = 2 + round % 3;
        const size_t offset = size_t(round) % step;
        for (size_t i = offset; i < chunks.size(); i += step) alloc.deallocate(chunks[i], 4096);
        most = std::max(most, mapping_count());
        for (size_t i = offset; i < chunks.size(); i += step, ++allocations) {
            chunks[i] = alloc.allocate(4096);
            static_cast<char*>(chunks[i])[100] = char(round);  // handed out again: writable
        }
        most = std::max(most, mapping_count());
    }
    EXPECT_GT(allocations, 65530u);
    EXPECT_LE(most, before + 8);
    ASSERT_EQ(alloc.regions().size(), 1u);
    for (void* p : chunks) alloc.deallocate(p, 4096);
    EXPECT_EQ(alloc.allocated_bytes(), 0u);
}

// A reservation or commit the system refuses fails that one request with an
// allocation failure (the pager's callers handle it); a refused return of
// pages fails nothing, since buffers are returned from destructors.
TEST(StoreBufferAlloc, RefusalsFailTheRequestOnly) {
    navtest::Fake_address_space space;
    space.real_reserves = true;
    Store_buffer_alloc_impl alloc(space);
    const uint64_t counted = navcore::Cache_manager::instance().currently_allocated();

    space.fail_reserves = 1;
    EXPECT_THROW(alloc.allocate(4096), std::bad_alloc);
    EXPECT_TRUE(alloc.regions().empty());

    space.fail_commits = 1000;
    EXPECT_THROW(alloc.allocate(4096), std::bad_alloc);
    EXPECT_EQ(alloc.allocated_bytes(), 0u);
    EXPECT_EQ(navcore::Cache_manager::instance().currently_allocated(), counted);
    ASSERT_EQ(alloc.regions().size(), 1u);
    EXPECT_EQ(alloc.regions()[0].free_chunks, 8192u);

    space.fail_commits = 2;  // the caches make room: the retry succeeds
    void* first = alloc.allocate(4096);
    std::memset(first, 1, 4096);
    space.fail_discards = true;
    EXPECT_NO_THROW(alloc.deallocate(first, 4096));
    EXPECT_EQ(alloc.allocated_bytes(), 0u);
    EXPECT_EQ(alloc.regions()[0].free_chunks, 8192u);
    const int commits = space.commits;
    EXPECT_EQ(alloc.allocate(4096), first);  // open already: no new commit
    EXPECT_EQ(space.commits, commits);
    alloc.deallocate(first, 4096);
    EXPECT_EQ(navcore::Cache_manager::instance().currently_allocated(), counted);
}

}  // namespace
