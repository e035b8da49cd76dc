/*
 * CMappedBlockHeap hands out blocks rounded to 16 bytes from chunks mapped through an
 * Address_space, each block preceded by a header. Free blocks form one doubly linked list searched
 * first-fit, and a fit is split when its remainder can hold a header. Chunk records form a singly
 * linked list and count their used blocks, so free can detect an emptied chunk and rebuild it as
 * one block. Blocks are never merged, and the destructor releases every mapping.
 */
#include "navcore/mapped_block_heap.h"

#include <cstdint>
#include <new>

#include "platform/log.h"

namespace navcore {
namespace {

// Example: 1 becomes 16, 16 stays 16, and 17 becomes 32.
constexpr size_t round16(size_t n) { return (n + 15) & ~size_t{15}; }

}  // namespace

CMappedBlockHeap::CMappedBlockHeap(Address_space& space) : space_(space) {}

// Every chunk is released whether or not its blocks are still in use.
CMappedBlockHeap::~CMappedBlockHeap() {
    while (Chunk_record* c = chunks_) {
        chunks_ = c->next;
        space_.release(c->view, c->size);
        delete c;
    }
}

// Pushes at the head, in constant time.
void CMappedBlockHeap::push_free(Block_header* block) {
    block->previous_free = nullptr;
    block->next_free = free_list_;
    if (free_list_) free_list_->previous_free = block;
    free_list_ = block;
}

void CMappedBlockHeap::unlink(Block_header* block) {
    // A block with no predecessor is the head, so the list head moves on.
    if (block->previous_free)
        block->previous_free->next_free = block->next_free;
    else
        free_list_ = block->next_free;
    if (block->next_free) block->next_free->previous_free = block->previous_free;
    block->previous_free = block->next_free = nullptr;
}

// Maps at least min_chunk_size, or the request plus a header if larger. The whole chunk becomes
// one free block at the list head. On a mapping failure it logs and returns null.
CMappedBlockHeap::Block_header* CMappedBlockHeap::add_chunk(size_t size) {
    size_t chunk = size + header_size;
    if (chunk < min_chunk_size) chunk = min_chunk_size;
    auto* record = new Chunk_record{nullptr, chunk, nullptr, 0};
    record->view = space_.map(chunk);
    if (!record->view) {
        platform::log_printf("CMappedBlockHeap::allocate(%zu): mapping of %zu bytes failed", size, chunk);
        delete record;
        return nullptr;
    }
    record->next = chunks_;
    chunks_ = record;
    auto* block = static_cast<Block_header*>(record->view);
    block->size = chunk - header_size;
    push_free(block);
    return block;
}

void* CMappedBlockHeap::allocate(size_t size) {
    // Refuses sizes whose rounding or chunk arithmetic could wrap size_t.
    if (size > SIZE_MAX - 2 * header_size - min_chunk_size) throw std::bad_alloc();
    size = round16(size);
    // First fit: takes the earliest free block that is large enough, in list order.
    Block_header* block = free_list_;
    while (block && block->size < size) block = block->next_free;
    if (!block) block = add_chunk(size);
    if (!block) throw std::bad_alloc();

    // Split only when the tail can hold a header; a smaller tail stays with
    // the block.
    if (block->size >= size + header_size) {
        auto* tail = reinterpret_cast<Block_header*>(reinterpret_cast<char*>(block) + header_size + size);
        tail->size = block->size - size - header_size;
        // The tail takes the block's place in the free list directly, with no unlink and push.
        tail->previous_free = block->previous_free;
        tail->next_free = block->next_free;
        if (tail->previous_free)
            tail->previous_free->next_free = tail;
        else
            free_list_ = tail;
        if (tail->next_free) tail->next_free->previous_free = tail;
        block->size = size;
        block->previous_free = block->next_free = nullptr;
    } else {
        unlink(block);
    }
    // Counts the block's payload, including rounding and any unsplit slack.
    in_use_ += block->size;
    ++chunk_of(block)->used_blocks;
    return reinterpret_cast<char*>(block) + header_size;
}

void CMappedBlockHeap::free(void* p) {
    // Null, and pointers when no chunk exists or outside every chunk, are ignored.
    if (!p || !chunks_) return;
    auto* block = reinterpret_cast<Block_header*>(static_cast<char*>(p) - header_size);
    Chunk_record* chunk = chunk_of(block);
    if (!chunk) return;
    in_use_ -= block->size;
    // While other blocks of the chunk are in use, the block simply goes back on the free list.
    if (--chunk->used_blocks != 0) {
        push_free(block);
        return;
    }
    // Free blocks are never merged, so buffers of changing sizes (a window
    // resized back and forth) would add mappings for ever. An emptied chunk
    // becomes one whole block again instead, and one emptied chunk is kept
    // for the next buffer: any other empty one goes back to the system.
    drop_free_blocks(*chunk);
    for (Chunk_record** link = &chunks_; *link;) {
        Chunk_record* other = *link;
        // Each other empty chunk is unlinked from the list and unmapped, so at most one empty
        // chunk stays mapped.
        if (other != chunk && other->used_blocks == 0) {
            drop_free_blocks(*other);
            *link = other->next;
            space_.release(other->view, other->size);
            delete other;
        } else {
            link = &other->next;
        }
    }
    auto* whole = static_cast<Block_header*>(chunk->view);
    whole->size = chunk->size - header_size;
    push_free(whole);
}

// A linear scan over chunks, matching any address inside a chunk's mapped range.
CMappedBlockHeap::Chunk_record* CMappedBlockHeap::chunk_of(const void* p) const {
    const auto* at = static_cast<const char*>(p);
    for (Chunk_record* c = chunks_; c; c = c->next) {
        const auto* view = static_cast<const char*>(c->view);
        if (at >= view && at < view + c->size) return c;
    }
    return nullptr;
}

void CMappedBlockHeap::drop_free_blocks(const Chunk_record& chunk) {
    const auto* view = static_cast<const char*>(chunk.view);
    for (Block_header* block = free_list_; block;) {
        // next is saved first because unlink clears the block's links.
        Block_header* next = block->next_free;
        const auto* at = reinterpret_cast<const char*>(block);
        if (at >= view && at < view + chunk.size) unlink(block);
        block = next;
    }
}

size_t CMappedBlockHeap::chunk_count() const {
    size_t n = 0;
    for (Chunk_record* c = chunks_; c; c = c->next) ++n;
    return n;
}

bool CMappedBlockHeap::holds(const void* p) const { return chunk_of(p) != nullptr; }

size_t CMappedBlockHeap::bytes_mapped() const {
    size_t total = 0;
    for (Chunk_record* c = chunks_; c; c = c->next) total += c->size;
    return total;
}

// Index 0 is the most recently added chunk. An out-of-range index gives 0.
size_t CMappedBlockHeap::chunk_size(size_t index) const {
    Chunk_record* c = chunks_;
    while (c && index--) c = c->next;
    return c ? c->size : 0;
}

}  // namespace navcore
