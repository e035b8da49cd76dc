#include "navcore/render/props_arena.h"

#include <atomic>
#include <cinttypes>

#include "navcore/assert.h"
#include "navcore/heap.h"
#include "platform/log.h"

namespace navcore {

namespace {

std::atomic<Props_arena*> g_scoped_arena{nullptr};

}  // namespace

Props_arena::Props_arena(Objects objects) : objects_(objects), lock_("") {}

Props_arena::~Props_arena() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) it->second(it->first);
    for (uint8_t* b : blocks_) navcore_heap_free(b, block_size);
}

void Props_arena::remember(void* object, Destroy destroy) {
    Mutex_guard guard(lock_);
    made_.emplace_back(object, destroy);
}

void* Props_arena::allocate(size_t size, size_t alignment) {
    NAVCORE_ASSERT(alignment != 0 && (alignment & (alignment - 1)) == 0 && alignment <= 16);
    NAVCORE_ASSERT(size <= block_size);
    Mutex_guard guard(lock_);
    size_t start = (used_ + alignment - 1) & ~(alignment - 1);
    if (blocks_.empty() || start + size > block_size) {
        allocate_new_block();
        start = 0;
    }
    used_ = start + size;
    return blocks_.back() + start;
}

void Props_arena::allocate_new_block() {
    // Room in the list first, so that a failure leaves the arena as it was.
    blocks_.reserve(blocks_.size() + 1);
    void* p = navcore_heap_alloc(block_size);
    if (!p) throw std::bad_alloc();
    blocks_.push_back(static_cast<uint8_t*>(p));
    used_ = 0;
    platform::log_printf("allocate_new_block(): new block at %08" PRIxPTR ", total %dK",
                         reinterpret_cast<uintptr_t>(p), static_cast<int>(blocks_.size() * block_size / 1024));
}

size_t Props_arena::block_count() const {
    Mutex_guard guard(lock_);
    return blocks_.size();
}

const uint8_t* Props_arena::block(size_t i) const {
    Mutex_guard guard(lock_);
    NAVCORE_ASSERT(i < blocks_.size());
    return blocks_[i];
}

size_t Props_arena::used() const {
    Mutex_guard guard(lock_);
    return used_;
}

Props_arena& props_arena() {
    if (Props_arena* scoped = g_scoped_arena.load(std::memory_order_acquire)) return *scoped;
    // Never destroyed: the values in its blocks are reachable until the end.
    static Props_arena* arena = new Props_arena;
    return *arena;
}

Props_arena_scope::Props_arena_scope(Props_arena& arena) {
    Props_arena* expected = nullptr;
    NAVCORE_ASSERT(g_scoped_arena.compare_exchange_strong(expected, &arena));
}

Props_arena_scope::~Props_arena_scope() { g_scoped_arena.store(nullptr, std::memory_order_release); }

}  // namespace navcore
