#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "base/heap_fakes.h"
#include "navcore/mapped_block_heap.h"

namespace {

using navcore::CMappedBlockHeap;
using navtest::Fake_address_space;

constexpr size_t MiB = 0x100000;
constexpr size_t header = CMappedBlockHeap::header_size;

TEST(MappedBlockHeap, ChunksFitTheRequestOrAreOneMib) {
    Fake_address_space space;
    {
        CMappedBlockHeap heap(space);
        void* big = heap.allocate(2 * MiB);
        std::memset(big, 1, 2 * MiB);
        void* small = heap.allocate(100);
        std::memset(small, 2, 100);
        EXPECT_EQ(space.mapped, (std::vector<size_t>{2 * MiB + header, MiB}));
        EXPECT_EQ(heap.chunk_count(), 2u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % 16, 0u);
    }
    EXPECT_EQ(space.released, (std::vector<size_t>{MiB, 2 * MiB + header}));
}

TEST(MappedBlockHeap, FirstFitSplitsAndReusesFreedBlocks) {
    Fake_address_space space;
    CMappedBlockHeap heap(space);
    auto* a = static_cast<char*>(heap.allocate(1000));  // rounded to 1008
    auto* b = static_cast<char*>(heap.allocate(5000));
    EXPECT_EQ(b, a + 1008 + header);

    heap.free(a);
    EXPECT_EQ(heap.allocate(500), a);  // the freed block is first on the list
    auto* c = static_cast<char*>(heap.allocate(400));  // its split tail comes next
    EXPECT_EQ(c, a + 512 + header);
    EXPECT_EQ(space.mapped.size(), 1u);

    // A tail too small for a header stays with the block: the chunk's rest is
    // taken whole.
    size_t rest = MiB - 3 * header - 1008 - 5008;
    heap.allocate(rest - 16);
    EXPECT_EQ(space.mapped.size(), 1u);
    heap.allocate(64);  // more than the 32 bytes left behind c
    EXPECT_EQ(space.mapped.size(), 2u);
}

// Free blocks are not merged; a mapping whose blocks are all free is whole
// again, and of such mappings only the one emptied last stays.
TEST(MappedBlockHeap, EmptiedMappingsAreWholeAgainAndOneIsKept) {
    Fake_address_space space;
    CMappedBlockHeap heap(space);
    void* a = heap.allocate(700000);
    void* small = heap.allocate(1000);  // behind a
    void* b = heap.allocate(700000);
    EXPECT_EQ(heap.chunk_count(), 2u);
    heap.free(a);
    heap.free(b);  // b's mapping is empty, but the only empty one
    EXPECT_TRUE(space.released.empty());
    EXPECT_EQ(heap.allocate(1000000), b);  // whole again: no new mapping
    EXPECT_EQ(heap.chunk_count(), 2u);
    heap.free(b);
    heap.free(small);  // a's mapping is emptied last: b's goes
    EXPECT_EQ(space.released, std::vector<size_t>{MiB});
    EXPECT_EQ(heap.chunk_count(), 1u);
    EXPECT_EQ(heap.bytes_in_use(), 0u);
    EXPECT_EQ(heap.allocate(MiB - header), a);

    // Pairs of screen buffers of changing sizes, each new pair made before
    // the old one goes: the mappings stay those of two pairs and a spare.
    heap.free(a);
    void* pair[2] = {nullptr, nullptr};
    for (int round = 0; round < 40; ++round) {
        const size_t size = round % 2 ? 1280 * 720 * 2 : 800 * 480 * 2;
        void* next[2] = {heap.allocate(size), heap.allocate(size)};
        heap.free(pair[0]);
        heap.free(pair[1]);
        pair[0] = next[0];
        pair[1] = next[1];
        EXPECT_LE(heap.bytes_mapped(), 4 * (1280 * 720 * 2 + header) + MiB);
    }
}

TEST(MappedBlockHeap, RefusedMappingThrows) {
    Fake_address_space space;
    CMappedBlockHeap heap(space);
    int unrelated = 0;
    heap.free(&unrelated);  // no chunk yet: ignored
    heap.free(nullptr);
    space.fail_map = true;
    EXPECT_THROW(heap.allocate(100), std::bad_alloc);
    EXPECT_THROW(heap.allocate(SIZE_MAX - 8), std::bad_alloc);
    EXPECT_EQ(heap.chunk_count(), 0u);
}

TEST(MappedBlockHeap, SystemMappings) {
    CMappedBlockHeap heap;
    std::vector<char*> buffers;
    for (size_t size : {size_t{640 * 480 * 2}, size_t{800 * 480 * 4}, size_t{64}}) {
        auto* p = static_cast<char*>(heap.allocate(size));
        std::memset(p, 0x33, size);
        buffers.push_back(p);
    }
    for (char* p : buffers) heap.free(p);
    EXPECT_NE(heap.allocate(800 * 480 * 4), nullptr);
}

}  // namespace
