#pragma once
// Free lists of small blocks, so that small objects never reach the heap.
// Blocks are carved 20 at a time from chunks of heap 0 whose size grows with
// the total taken so far; they are never given back.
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

private:
    struct Free_block {
        Free_block* next;
    };

    static constexpr size_t class_of(size_t rounded) { return (rounded - 1) / granule; }
    char* take_from_chunk(size_t size, int& count);
    bool new_chunk(size_t size, size_t total);

    Heap_backend* heap_;
    std::mutex mutex_;
    Free_block* free_lists_[class_count] = {};
    char* chunk_start_ = nullptr;
    char* chunk_end_ = nullptr;
    size_t heap_size_ = 0;
};

}  // namespace navcore
