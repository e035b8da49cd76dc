#pragma once
// Free lists of small blocks, so that small objects never reach the heap.
// Blocks are carved 20 at a time from chunks of heap 0 whose size grows with
// the total taken so far; they are never given back.
//
// In front of the shared lists a pool may keep per-thread caches
// (allocate_cached / free_cached): each thread keeps up to cache_limit free
// blocks of a class for itself, takes and returns them cache_batch at a
// time under the pool's lock, and returns them all when it ends. A thread's
// cache serves one pool, the first that used it there; on that thread other
// pools go straight to their shared lists. A pool whose caches are in use
// must outlive the threads that use it, or have them call
// flush_thread_cache() first.
#include <cstddef>
#include <mutex>

#include "navcore/heap_backend.h"

namespace navcore {

class Small_block_pool {
public:
    // Size classes are multiples of 16 bytes, so that every block (and the
    // caller's bytes behind a 16-byte header) keeps the alignment operator
    // new owes on x86-64.
    static constexpr size_t granule = 16;
    static constexpr size_t class_count = 16;
    static constexpr size_t max_block = granule * class_count;  // 256
    static constexpr int refill_count = 20;
    static constexpr int cache_batch = 32;
    static constexpr int cache_limit = 2 * cache_batch;

    constexpr explicit Small_block_pool(Heap_backend& heap) : heap_(&heap) {}
    Small_block_pool(const Small_block_pool&) = delete;
    Small_block_pool& operator=(const Small_block_pool&) = delete;

    static constexpr size_t round_up(size_t size) { return (size + granule - 1) & ~(granule - 1); }

    // `size` (1 to max_block) is rounded up to its class in place. Null only
    // when heap 0 refuses even a chunk of exactly the blocks wanted and no
    // free block of this or a larger class is left.
    void* allocate(size_t& size);
    // `size` is the size the block was allocated with (rounded or not).
    void free(void* block, size_t size);

    // The same through this thread's cache.
    void* allocate_cached(size_t& size);
    void free_cached(void* block, size_t size);
    // Returns this thread's cached blocks to this pool's shared lists.
    void flush_thread_cache();
    // Runs when a thread ends: its cached blocks go back to their pool, and
    // the thread's later calls use the shared lists.
    static void end_thread_cache();

    // Free blocks of the class of `size` in the shared lists (not in any
    // thread's cache).
    size_t shared_free_count(size_t size);

private:
    struct Free_block {
        Free_block* next;
    };
    struct Thread_cache;

    static constexpr size_t class_of(size_t rounded) { return (rounded - 1) / granule; }
    char* take_from_chunk(size_t size, int& count);
    bool new_chunk(size_t size, size_t total);
    Thread_cache* own_cache();
    // Under the lock: fills the empty cache list of class `size` with up
    // to cache_batch blocks.
    void refill_cache(Thread_cache& cache, size_t size);
    // Under the lock: moves `count` blocks of class `c` (all when count is
    // negative) from the cache to the shared list.
    void drain_cache(Thread_cache& cache, size_t c, int count);

    static thread_local Thread_cache thread_cache_;

    Heap_backend* heap_;
    std::mutex mutex_;
    Free_block* free_lists_[class_count] = {};
    char* chunk_start_ = nullptr;
    char* chunk_end_ = nullptr;
    size_t heap_size_ = 0;
};

}  // namespace navcore
