#include "navcore/render/props_arena.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <functional>
#include <map>
#include <mutex>
#include <shared_mutex>

#include "navcore/assert.h"
#include "navcore/heap.h"
#include "platform/log.h"

namespace navcore {

namespace {

std::atomic<Props_arena*> g_scoped_arena{nullptr};

// Every block of every arena, by start address: how a node's member finds
// the arena that holds the node. Never destroyed: arenas may outlive static
// destruction.
struct Block_registry {
    std::shared_mutex lock;
    std::map<const uint8_t*, Props_arena*, std::less<>> blocks;
};

Block_registry& block_registry() {
    static Block_registry* registry = new Block_registry;
    return *registry;
}

}  // namespace

Props_arena::Props_arena(Objects objects) : objects_(objects), lock_("") {}

Props_arena::~Props_arena() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) it->second(it->first);
    unregister_blocks();
    for (uint8_t* b : blocks_) navcore_heap_free(b, block_size);
}

Props_arena* Props_arena::holding(const void* address) {
    const auto* p = static_cast<const uint8_t*>(address);
    Block_registry& registry = block_registry();
    std::shared_lock guard(registry.lock);
    auto it = registry.blocks.upper_bound(p);
    if (it == registry.blocks.begin()) return nullptr;
    --it;
    // Pointer order across separate blocks: std::less gives the total order.
    return std::less<>()(p, it->first + block_size) ? it->second : nullptr;
}

void Props_arena::register_block(const uint8_t* block) {
    Block_registry& registry = block_registry();
    std::unique_lock guard(registry.lock);
    registry.blocks.emplace(block, this);
}

void Props_arena::unregister_blocks() {
    if (blocks_.empty()) return;
    Block_registry& registry = block_registry();
    std::unique_lock guard(registry.lock);
    for (uint8_t* b : blocks_) registry.blocks.erase(b);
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
    // Room in the list first, so that a failure leaves the arena as it was;
    // the room doubles, so that adding a block costs the same however many
    // there are.
    if (blocks_.size() == blocks_.capacity()) blocks_.reserve(std::max<size_t>(16, blocks_.capacity() * 2));
    void* p = navcore_heap_alloc(block_size);
    if (!p) throw std::bad_alloc();
    try {
        register_block(static_cast<uint8_t*>(p));
    } catch (...) {
        navcore_heap_free(p, block_size);
        throw;
    }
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

Props_arena& props_arena_for(const void* member) {
    if (Props_arena* arena = Props_arena::holding(member)) return *arena;
    return props_arena();
}

Props_arena_scope::Props_arena_scope(Props_arena& arena) {
    Props_arena* expected = nullptr;
    NAVCORE_ASSERT(g_scoped_arena.compare_exchange_strong(expected, &arena));
}

Props_arena_scope::~Props_arena_scope() { g_scoped_arena.store(nullptr, std::memory_order_release); }

}  // namespace navcore
