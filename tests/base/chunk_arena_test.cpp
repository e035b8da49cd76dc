/*
 * Tests the chunk arena against recording callbacks that keep every chunk size asked for and every
 * chunk freed, with the memory taken from a fake heap. They cover lazy and eager first chunks,
 * freeing back to a mark, moving an object still being built into a bigger chunk, dropping
 * recycled objects that lie in freed chunks, refused chunks, and the default heap.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "base/heap_fakes.h"
#include "navcore/chunk_arena.h"

namespace {

using navcore::Chunk_arena;

// Chunk callbacks that record sizes and frees.
struct Chunk_log {
    std::vector<size_t> allocated;
    std::vector<void*> freed;
    bool refuse = false;
    navtest::Fake_heap heap;

    // The size is logged even when the chunk is refused, so a test can see that the arena asked.
    static void* allocate(size_t size, size_t* provided, void* user) {
        auto* log = static_cast<Chunk_log*>(user);
        log->allocated.push_back(size);
        if (log->refuse) return nullptr;
        *provided = size;
        return log->heap.allocate(size);
    }
    static void free(void* chunk, void* user) {
        auto* log = static_cast<Chunk_log*>(user);
        log->freed.push_back(chunk);
        // The fake heap is told 0 as the size; only the pointer is recorded.
        log->heap.free(chunk, 0);
    }
};

TEST(ChunkArena, LazyArenaTakesItsFirstChunkOnFirstAllocation) {
    Chunk_log log;
    Chunk_arena arena;
    // A size of -1 makes the arena lazy: no chunk is asked for until the first allocation.
    arena.init(-1, &Chunk_log::allocate, &Chunk_log::free, &log);
    EXPECT_TRUE(log.allocated.empty());
    EXPECT_EQ(arena.memory(), 0u);
    void* p = arena.allocate(10);
    ASSERT_NE(p, nullptr);
    // The first lazy chunk is 8192 bytes, and memory() reports that whole chunk, not the 10 bytes
    // used.
    EXPECT_EQ(log.allocated, std::vector<size_t>{8192});
    EXPECT_EQ(arena.memory(), 8192u);

    // Objects follow each other, aligned.
    auto* q = static_cast<char*>(arena.allocate(1));
    // The 10-byte object takes exactly one alignment step, so the 1-byte object starts right after
    // it.
    EXPECT_EQ(q, static_cast<char*>(p) + Chunk_arena::alignment);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % Chunk_arena::alignment, 0u);

    // An eager arena takes a chunk of the given size at once.
    Chunk_arena eager;
    eager.init(1000, &Chunk_log::allocate, &Chunk_log::free, &log);
    EXPECT_EQ(log.allocated.back(), 1000u);
}

TEST(ChunkArena, FreeingToAnOlderChunkFreesTheNewerOnes) {
    Chunk_log log;
    Chunk_arena arena;
    arena.init(256, &Chunk_log::allocate, &Chunk_log::free, &log);
    std::vector<void*> objects;
    for (int i = 0; i < 40; ++i) objects.push_back(arena.allocate(48));
    // The chunk count is read from the fake heap rather than fixed, so the free counts below
    // follow whatever the arena took.
    ASSERT_GE(log.heap.requests.size(), 4u);
    size_t chunks = log.heap.requests.size();

    void* mark = objects[2];  // in the first chunk (five fit)
    arena.free(mark);
    // Freeing an object in the first chunk frees every later chunk and keeps the first, and
    // allocation restarts at the freed object.
    EXPECT_EQ(log.freed.size(), chunks - 1);
    EXPECT_EQ(arena.allocate(48), mark);
    EXPECT_EQ(arena.memory(), 256u);

    // A pointer that no chunk holds empties the arena.
    int outside = 0;
    arena.free(&outside);
    // A pointer outside every chunk frees the first chunk too, so memory() drops to 0.
    EXPECT_EQ(log.freed.size(), chunks);
    EXPECT_EQ(arena.memory(), 0u);
    EXPECT_NE(arena.allocate(48), nullptr);  // and it starts again
}

TEST(ChunkArena, NewChunkMovesTheObjectBeingBuilt) {
    Chunk_log log;
    Chunk_arena arena;
    arena.init(256, &Chunk_log::allocate, &Chunk_log::free, &log);
    std::vector<unsigned char> bytes(600);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7);

    arena.grow(bytes.data(), 200);
    // The first 200 bytes of the object are copied into the new chunk, so the object keeps growing
    // in one piece.
    arena.grow(bytes.data() + 200, 400);  // does not fit: moves the first 200 along
    // length + chunk size / 2 + object / 4 + object + header
    EXPECT_EQ(log.allocated.back(), 400u + 128 + 50 + 200 + 16);
    // allocate(0) closes the grown object and returns its start; all 600 patterned bytes must have
    // survived the move.
    auto* object = static_cast<unsigned char*>(arena.allocate(0));
    EXPECT_EQ(std::memcmp(object, bytes.data(), bytes.size()), 0);
    EXPECT_EQ(arena.object_size(), 0u);
}

TEST(ChunkArena, FreedChunksTakeTheirRecycledObjects) {
    Chunk_log log;
    Chunk_arena arena;
    arena.init(256, &Chunk_log::allocate, &Chunk_log::free, &log);
    void* old_object = arena.allocate(48);
    void* mark = arena.allocate(48);
    std::vector<void*> newer;
    for (int i = 0; i < 20; ++i) newer.push_back(arena.allocate(48));

    // The owner's recycle list: an object of the first chunk, then two of
    // later chunks in front of it.
    void*& list = arena.recycle_list();
    *static_cast<void**>(old_object) = nullptr;
    list = old_object;
    for (void* p : {newer[10], newer[19]}) {
        *static_cast<void**>(p) = list;
        list = p;
    }
    arena.free(mark);
    // Freeing the mark drops the two recycled objects that lay in freed chunks, leaving the
    // first-chunk object at the head of the list.
    EXPECT_EQ(arena.recycle_list(), old_object);
}

TEST(ChunkArena, RefusedChunk) {
    Chunk_log log;
    log.refuse = true;
    Chunk_arena lazy;
    lazy.init(-1, &Chunk_log::allocate, &Chunk_log::free, &log);
    // A lazy arena turns a refused chunk into a null allocation.
    EXPECT_EQ(lazy.allocate(16), nullptr);
    Chunk_arena eager;
    // An eager arena asks for its chunk in init, so a refusal throws bad_alloc there.
    EXPECT_THROW(eager.init(512, &Chunk_log::allocate, &Chunk_log::free, &log), std::bad_alloc);
}

TEST(ChunkArena, DefaultsToTheEngineHeap) {
    Chunk_arena arena;
    for (int i = 0; i < 1000; ++i) std::memset(arena.allocate(100), i, 100);
    // Without init the arena uses its default heap; 1000 objects of 100 bytes plus chunk overhead
    // must come to more than 100000 bytes.
    EXPECT_GT(arena.memory(), 100000u);
}

}  // namespace
