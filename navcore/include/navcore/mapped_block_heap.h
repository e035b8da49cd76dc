#pragma once
// Large buffers (drawing surfaces) from anonymous page mappings instead of
// the process heap. First fit over a free list; free blocks are not merged,
// but a mapping whose blocks are all free is whole again, and of such
// mappings one is kept and the others go back to the system. One owner at a
// time; no lock.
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
    // Null, or any pointer outside the heap's mappings, is ignored.
    void free(void* p);

    // Sizes of the mappings, newest first, for tests and diagnostics.
    size_t chunk_count() const;
    size_t chunk_size(size_t index) const;
    // Data bytes handed out and not yet freed; bytes of all mappings;
    // whether p lies in a mapping of this heap. For tests and diagnostics.
    size_t bytes_in_use() const { return in_use_; }
    size_t bytes_mapped() const;
    bool holds(const void* p) const;

private:
    struct Chunk_record {
        void* view;
        size_t size;
        Chunk_record* next;
        size_t used_blocks;
    };

    Block_header* add_chunk(size_t size);
    Chunk_record* chunk_of(const void* p) const;
    // Takes the chunk's free blocks off the free list.
    void drop_free_blocks(const Chunk_record& chunk);
    void push_free(Block_header* block);
    void unlink(Block_header* block);

    Address_space& space_;
    Chunk_record* chunks_ = nullptr;
    Block_header* free_list_ = nullptr;
    size_t in_use_ = 0;
};

}  // namespace navcore
