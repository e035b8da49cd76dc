/*
 * Reserved_block_manager hands out regions of address space reserved through Address_space. Small
 * requests are cut one after another from the current block, and large ones get a block of their
 * own. Each block counts its regions, and deallocate releases the whole reservation when that
 * count reaches zero, leaving the entry empty for new_block to reuse. Entries come from a fixed
 * array first, then from the heap, and stay linked in one list; committed bytes are tracked apart
 * from reserved ones.
 */
#include "navcore/reserved_block.h"

#include <cerrno>

#include "platform/log.h"

namespace navcore {

Reserved_block_manager::Reserved_block_manager(Address_space& space) : space_(space) {}

// Releases every reservation still held, whatever its count; only heap entries are deleted, since
// fixed ones live in the object.
Reserved_block_manager::~Reserved_block_manager() {
    for (Entry* e = first_; e;) {
        Entry* next = e->next;
        if (e->block.base) space_.release(e->block.base, e->block.size);
        if (e->from_heap) delete e;
        e = next;
    }
}

size_t Reserved_block_manager::entry_count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (Entry* e = first_; e; e = e->next) ++n;
    return n;
}

void* Reserved_block_manager::allocate(size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Requests of at least separate_block_size get their own block, counted once, and current_
    // stays as it was; if reserving fails, they fall through to the shared path.
    if (size >= separate_block_size) {
        platform::log_printf("Reserved_block::allocate(%zu): using separate block", size);
        if (Reserved_block* block = new_block(size)) {
            block->handed_out = size;
            block->ref_count = 1;
            return block->base;
        }
        platform::log_printf("Reserved_block::allocate(%zu): (separate) new_block() failed, error %d", size, errno);
    }

    // With no current block or too little left, a new block of block_size (or of the request's
    // size if larger) becomes current; the old block's tail stays unused.
    if (!current_ || current_->size - current_->handed_out < size) {
        Reserved_block* block = new_block(size > block_size ? size : block_size);
        if (!block) {
            platform::log_printf("Reserved_block::allocate(%zu): new_block() failed, error %d", size, errno);
            return nullptr;
        }
        // The previous block keeps its address space until its regions are
        // released.
        current_ = block;
    }
    char* result = current_->base + current_->handed_out;
    current_->handed_out += size;
    ++current_->ref_count;
    return result;
}

Reserved_block_manager::Entry* Reserved_block_manager::new_entry() {
    Entry* e;
    if (fixed_used_ < fixed_entries) {
        e = &fixed_[fixed_used_++];
    } else {
        e = new Entry;
        e->from_heap = true;
    }
    if (last_)
        last_->next = e;
    else
        first_ = e;
    last_ = e;
    return e;
}

Reserved_block* Reserved_block_manager::new_block(size_t size) {
    // An entry whose block was released has a null base and is reused before the list grows.
    Entry* e = first_;
    while (e && e->block.base) e = e->next;
    if (e) {
        platform::log_printf("Reserved_block::new_block(%zu): using existing block", size);
    } else {
        platform::log_printf("Reserved_block::new_block(%zu): using new block", size);
        e = new_entry();
    }

    // Rounds up to a multiple of reservation_granule, a power of two: with a granule of 65536, a
    // size of 100000 becomes 131072. If the addition wraps, rounded falls below size and nothing
    // is reserved.
    size_t rounded = (size + reservation_granule - 1) & ~(reservation_granule - 1);
    void* base = rounded >= size ? space_.reserve(rounded) : nullptr;
    if (!base) {
        platform::log_printf("Reserved_block::create(%zu): error %d", size, errno);
        return nullptr;
    }
    platform::log_printf("Reserved_block::create(%zu): allocated %zuMB at %p", size, rounded >> 20, base);
    e->block = Reserved_block{static_cast<char*>(base), rounded, 0, 0};
    reserved_total_.fetch_add(rounded, std::memory_order_relaxed);
    return &e->block;
}

bool Reserved_block_manager::deallocate(void* address) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Entry* e = first_; e; e = e->next) {
        Reserved_block& block = e->block;
        if (!block.holds(address)) continue;
        platform::log_printf("Reserved_block::deallocate(%p, %u)", address, block.ref_count);
        if (--block.ref_count == 0) release_block(block);
        return true;
    }
    return false;
}

void Reserved_block_manager::release_block(Reserved_block& block) {
    platform::log_printf("Reserved_block::deallocate(%p, %u): ref count is 0, releasing memory", block.base,
                         block.ref_count);
    if (!space_.release(block.base, block.size)) platform::log_printf("Reserved_block::deallocate(): error %d", errno);
    reserved_total_.fetch_sub(block.size, std::memory_order_relaxed);
    // Without this, the next allocate would cut from released address space.
    if (current_ == &block) current_ = nullptr;
    block = Reserved_block{};
}

void Reserved_block_manager::commit(void* address, size_t size) {
    while (!space_.commit(address, size)) commit_handler_.handle(size);
    size_t total = committed_total_.fetch_add(size, std::memory_order_relaxed) + size;
    platform::log_printf("CeAllocHeapMem(%p, %zu, MEM_COMMIT): success, result: %p (total %zuKB)", address, size,
                         address, total >> 10);
}

bool Reserved_block_manager::decommit(void* address, size_t size) {
    if (!space_.decommit(address, size)) {
        platform::log_printf("CeFreeHeapMem(%p, %zu, MEM_DECOMMIT): error %d", address, size, errno);
        return false;
    }
    committed_total_.fetch_sub(size, std::memory_order_relaxed);
    return true;
}

}  // namespace navcore
