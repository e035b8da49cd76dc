#pragma once
// Large buffers (drawing surfaces) from anonymous page mappings instead of
// the process heap. First fit over a free list; free blocks are never merged
// and mappings go back only when the heap is destroyed. One owner at a time;
// no lock.
#include <cstddef>

#include "navcore/address_space.h"

namespace navcore {

class CMappedBlockHeap {
public:
    static constexpr size_t min_chunk_size = 0x100000;  // 1 MiB

    struct Block_header {
        Block_header* previous_free;
        Block_header* next_free;
        size_t size;  // data bytes behind the header
    };
    // Padded so that the data keeps 16-byte alignment.
    static constexpr size_t header_size = (sizeof(Block_header) + 15) & ~size_t{15};

    explicit CMappedBlockHeap(Address_space& space = system_address_space());
    ~CMappedBlockHeap();
    CMappedBlockHeap(const CMappedBlockHeap&) = delete;
    CMappedBlockHeap& operator=(const CMappedBlockHeap&) = delete;

    // Data sizes are rounded up to 16 bytes. Throws std::bad_alloc when no
    // free block fits and no mapping can be added: callers draw into the
    // buffer straight away.
    void* allocate(size_t size);
    // Null, or any pointer while the heap has no mapping, is ignored.
    void free(void* p);

    // Sizes of the mappings, newest first, for tests and diagnostics.
    size_t chunk_count() const;
    size_t chunk_size(size_t index) const;

private:
    struct Chunk_record {
        void* view;
        size_t size;
        Chunk_record* next;
    };

    Block_header* add_chunk(size_t size);
    void push_free(Block_header* block);
    void unlink(Block_header* block);

    Address_space& space_;
    Chunk_record* chunks_ = nullptr;
    Block_header* free_list_ = nullptr;
};

}  // namespace navcore
