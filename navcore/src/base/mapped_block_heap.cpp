#include "navcore/mapped_block_heap.h"

#include <cstdint>
#include <new>

#include "platform/log.h"

namespace navcore {
namespace {

constexpr size_t round16(size_t n) { return (n + 15) & ~size_t{15}; }

}  // namespace

CMappedBlockHeap::CMappedBlockHeap(Address_space& space) : space_(space) {}

CMappedBlockHeap::~CMappedBlockHeap() {
    while (Chunk_record* c = chunks_) {
        chunks_ = c->next;
        space_.release(c->view, c->size);
        delete c;
    }
}

void CMappedBlockHeap::push_free(Block_header* block) {
    block->previous_free = nullptr;
    block->next_free = free_list_;
    if (free_list_) free_list_->previous_free = block;
    free_list_ = block;
}

void CMappedBlockHeap::unlink(Block_header* block) {
    if (block->previous_free)
        block->previous_free->next_free = block->next_free;
    else
        free_list_ = block->next_free;
    if (block->next_free) block->next_free->previous_free = block->previous_free;
    block->previous_free = block->next_free = nullptr;
}

CMappedBlockHeap::Block_header* CMappedBlockHeap::add_chunk(size_t size) {
    size_t chunk = size + header_size;
    if (chunk < min_chunk_size) chunk = min_chunk_size;
    auto* record = new Chunk_record{nullptr, chunk, nullptr};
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
    if (size > SIZE_MAX - 2 * header_size - min_chunk_size) throw std::bad_alloc();
    size = round16(size);
    Block_header* block = free_list_;
    while (block && block->size < size) block = block->next_free;
    if (!block) block = add_chunk(size);
    if (!block) throw std::bad_alloc();

    // Split only when the tail can hold a header; a smaller tail stays with
    // the block.
    if (block->size >= size + header_size) {
        auto* tail = reinterpret_cast<Block_header*>(reinterpret_cast<char*>(block) + header_size + size);
        tail->size = block->size - size - header_size;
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
    return reinterpret_cast<char*>(block) + header_size;
}

void CMappedBlockHeap::free(void* p) {
    if (!p || !chunks_) return;
    push_free(reinterpret_cast<Block_header*>(static_cast<char*>(p) - header_size));
}

size_t CMappedBlockHeap::chunk_count() const {
    size_t n = 0;
    for (Chunk_record* c = chunks_; c; c = c->next) ++n;
    return n;
}

size_t CMappedBlockHeap::chunk_size(size_t index) const {
    Chunk_record* c = chunks_;
    while (c && index--) c = c->next;
    return c ? c->size : 0;
}

}  // namespace navcore
