/*
 * Keeps engine memory under the smaller of a limit and a budget, either of which may be zero for
 * none. The total is the directly allocated bytes plus the per-owner counters, and every change
 * goes through check_budget, which calls shrink_caches. Shrinking asks each registered
 * Managed_cache to shrink and then frees queued buffers from the back, the oldest end. Buffers
 * enter at the front through enqueue_buffer and leave through dequeue_buffer. mutex_ guards the
 * queue, the cache set and the counter bitmap.
 */
#include "navcore/cache_manager.h"

#include <memory>

#include "navcore/memory_usage_watcher.h"
#include "platform/log.h"
#include "platform/system_info.h"

namespace navcore {

// A buffer's queue_pos points back at its node, so dequeue needs no search. The node holds the
// queue's reference to the buffer.
struct Buffer_queue_node {
    Buffer_queue_node* prev = nullptr;  // towards the front (newer)
    Buffer_queue_node* next = nullptr;  // towards the back (older)
    Shared_ptr<Managed_buffer> buffer;
};

Cache_manager::Cache_manager() = default;

namespace {

// Stops the watcher at exit, before the statics it reads (the engine
// environment) are destroyed: they were made before it.
struct Process_watcher {
    Memory_usage_watcher watcher;
    explicit Process_watcher(Cache_manager& manager) : watcher(manager, &platform::available_physical_memory) {
        watcher.start();
    }
};

}  // namespace

Cache_manager& Cache_manager::instance() {
    // The manager is never deleted, so Managed_cache destructors that run during exit still find
    // it. The watcher starts on the first call.
    static Cache_manager* manager = new Cache_manager;
    static Process_watcher watcher(*manager);
    return *manager;
}

Managed_cache::Managed_cache() {
    Cache_manager& m = Cache_manager::instance();
    Unique_lock lock(m.mutex_);
    m.caches_.insert(this);
}

Managed_cache::~Managed_cache() {
    Cache_manager& m = Cache_manager::instance();
    Unique_lock lock(m.mutex_);
    m.caches_.erase(this);
}

void Cache_manager::add_allocated(uint64_t bytes) {
    currently_allocated_.fetch_add(bytes, std::memory_order_acq_rel);
    check_budget();
}

void Cache_manager::remove_allocated(uint64_t bytes) {
    // Subtract only what is there, so that a mistaken caller cannot wrap
    // the total around.
    uint64_t current = currently_allocated_.load(std::memory_order_acquire);
    // The check sits inside the loop because a failed compare_exchange reloads `current`, and the
    // check must hold for the value actually replaced.
    do {
        NAVCORE_ASSERT(current >= bytes);
    } while (!currently_allocated_.compare_exchange_weak(current, current - bytes, std::memory_order_acq_rel));
}

size_t Cache_manager::new_counter() {
    Unique_lock lock(mutex_);
    if (released_counters_ != 0) {
        // The lowest released index is reused first: ctz finds the lowest set bit, and x & (x-1)
        // clears it. For 0b0110 the index is 1, which leaves 0b0100.
        size_t index = static_cast<size_t>(__builtin_ctzll(released_counters_));
        released_counters_ &= released_counters_ - 1;
        return index;
    }
    size_t index = counters_used_.load(std::memory_order_acquire);
    NAVCORE_ASSERT(index < max_counters);
    counters_used_.store(index + 1, std::memory_order_release);
    return index;
}

void Cache_manager::release_counter(size_t index) {
    // The counter is zeroed before its index is handed back, so check_budget stops counting it and
    // a new user starts from zero.
    set_counter(index, 0);
    Unique_lock lock(mutex_);
    NAVCORE_ASSERT((released_counters_ & (uint64_t{1} << index)) == 0);
    released_counters_ |= uint64_t{1} << index;
}

void Cache_manager::set_counter(size_t index, uint64_t bytes) {
    NAVCORE_ASSERT(index < counters_used());
    counters_[index].store(bytes, std::memory_order_release);
    check_budget();
}

void Cache_manager::set_limit(uint64_t bytes) {
    limit_.store(bytes, std::memory_order_release);
    check_budget();
}

void Cache_manager::set_budget(uint64_t bytes) {
    budget_.store(bytes, std::memory_order_release);
    check_budget();
}

void Cache_manager::check_budget() {
    uint64_t total = currently_allocated();
    for (size_t i = 0, n = counters_used(); i < n; ++i) total += counters_[i].load(std::memory_order_acquire);
    uint64_t limit = limit_.load(std::memory_order_acquire), budget = budget_.load(std::memory_order_acquire);
    // With limit 0 and budget 500 MB the ceiling is 500 MB. When both are set, the smaller one
    // wins.
    uint64_t effective = limit == 0 ? budget : (budget == 0 ? limit : std::min(limit, budget));
    if (effective == 0) return;  // unlimited
    if (currently_allocated() > low_mark + min_shrink && effective < total) shrink_caches(total - effective, false);
}

void Cache_manager::enqueue_buffer(Shared_ptr<Managed_buffer> buffer) {
    // Allocated before the lock: every thread that releases a buffer takes
    // this mutex, and an allocation may itself wait for the heap.
    auto owned = std::make_unique<Buffer_queue_node>();
    Unique_lock lock(mutex_);
    NAVCORE_ASSERT(buffer->queue_pos == buffer->invalid_queue_pos());
    Buffer_queue_node* node = owned.release();
    node->next = front_;
    if (front_) front_->prev = node;
    front_ = node;
    if (!back_) back_ = node;
    ++queued_;
    buffer->queue_pos = node;
    node->buffer = std::move(buffer);
}

// Unlinks without freeing. A null neighbour means the node was at that end, so front_ or back_
// takes its neighbour instead.
void Cache_manager::unlink_locked(Buffer_queue_node* node) {
    (node->prev ? node->prev->next : front_) = node->next;
    (node->next ? node->next->prev : back_) = node->prev;
    --queued_;
    node->buffer->queue_pos = Managed_buffer::invalid_queue_pos();
}

Shared_ptr<Managed_buffer> Cache_manager::dequeue_buffer(const Weak_ptr<Managed_buffer>& weak) {
    std::unique_ptr<Buffer_queue_node> node;
    Shared_ptr<Managed_buffer> buffer;
    {
        Unique_lock lock(mutex_);
        buffer = weak.lock();
        if (buffer && buffer->queue_pos != Managed_buffer::invalid_queue_pos()) {
            node.reset(buffer->queue_pos);
            unlink_locked(node.get());
        }
    }
    // The node goes after the lock, with the queue's reference; ours keeps
    // the buffer.
    return buffer;
}

size_t Cache_manager::queued_buffers() {
    Unique_lock lock(mutex_);
    return queued_;
}

bool Cache_manager::shrink_caches(uint64_t bytes, bool force) {
    if (!force && currently_allocated() <= low_mark + min_shrink) return false;
    // If the mutex is busy, the call returns at once instead of waiting, and it reports success
    // only when zero bytes were asked for.
    Unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return bytes == 0;
    struct Shrinking {
        std::atomic<int>& depth;
        explicit Shrinking(std::atomic<int>& d) : depth(d) { ++depth; }
        ~Shrinking() { --depth; }
    } shrinking(shrinking_);
    // Both caches and queue are asked for at least min_shrink, so a tiny excess still frees
    // min_shrink.
    uint64_t amount = std::max(bytes, min_shrink);
    for (Managed_cache* cache : caches_) cache->shrink(amount);

    uint64_t freed = 0;
    while (back_) {
        if (!force && currently_allocated() <= low_mark) break;
        if (freed >= amount) break;
        Buffer_queue_node* node = back_;
        unlink_locked(node);
        Weak_ptr<Managed_buffer> watch = node->buffer;
        size_t size = node->buffer->size();
        delete node;  // the buffer dies here unless someone else holds it
        // Expired means the queue held the last reference and the bytes really went back.
        // Otherwise another holder keeps the buffer alive and nothing is freed.
        if (watch.expired()) {
            freed += size;
        } else {
            platform::log_printf("Cache_manager::shrink_caches(%lluK of %lluK): unable to free buffer",
                                 static_cast<unsigned long long>(bytes / 1024),
                                 static_cast<unsigned long long>(currently_allocated() / 1024));
        }
    }
    return freed >= bytes;
}

}  // namespace navcore
