#pragma once
// The engine's cache budget. Caches register with the Cache_manager and
// report the bytes they hold; buffers that nobody has pinned wait in its
// buffer queue (newest at the front), where they can be taken back by their
// owner or dropped, oldest first, when the total goes over the budget.
//
// Lock order: a cache's own lock, then the manager's mutex. Shrinking only
// tries the manager's mutex, so a cache that reports bytes while holding its
// own lock never waits for a shrink. Managed_cache::shrink runs under the
// manager's mutex and must not wait for a lock held while reporting.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "navcore/named_mutex.h"
#include "navcore/shared_ptr.h"

namespace navcore {

struct Buffer_queue_node;

// An object the buffer queue can hold: held through Shared_ptr, reports its
// size, and knows its queue node while queued.
class Managed_buffer {
public:
    Managed_buffer() = default;
    Managed_buffer(const Managed_buffer&) = delete;
    Managed_buffer& operator=(const Managed_buffer&) = delete;
    virtual ~Managed_buffer() = default;
    virtual size_t size() const { return 0; }

    static Buffer_queue_node* invalid_queue_pos() { return nullptr; }
    Buffer_queue_node* queue_pos = invalid_queue_pos();  // guarded by the manager's mutex
};

// A cache that the manager may ask to give memory back. Registers itself on
// construction and leaves on destruction.
class Managed_cache {
public:
    Managed_cache();
    virtual ~Managed_cache();
    Managed_cache(const Managed_cache&) = delete;
    Managed_cache& operator=(const Managed_cache&) = delete;

    virtual std::string name() const = 0;
    // Frees about `bytes` if it can; returns what it freed.
    virtual size_t shrink(size_t bytes) { return 0; }
};

class Cache_manager {
public:
    static constexpr uint64_t default_limit = 0x10000000;  // 256 MiB; 0 = unlimited
    static constexpr uint64_t low_mark = 0x100000;         // below this an unforced shrink stops
    static constexpr uint64_t min_shrink = 0x80000;
    static constexpr size_t max_counters = 64;

    // Made on first use and never destroyed: buffers may still be released
    // while static objects are torn down at exit. The first use also starts
    // the memory watcher, which is stopped and joined at exit.
    static Cache_manager& instance();

    void add_allocated(uint64_t bytes);
    // Fails "currently_allocated_ >= bytes" when fewer are counted.
    void remove_allocated(uint64_t bytes);
    uint64_t currently_allocated() const { return currently_allocated_.load(std::memory_order_acquire); }

    // Bytes reported by caches that keep their own total (the renderer's):
    // a counter each, at most max_counters at a time. A given-back counter is
    // handed out again before a new one; with all of them taken the check
    // "index < max_counters" fails.
    size_t new_counter();
    // Sets the counter to 0 and gives it back.
    void release_counter(size_t index);
    size_t counters_used() const { return counters_used_.load(std::memory_order_acquire); }
    void set_counter(size_t index, uint64_t bytes);
    void clear_counter(size_t index) { set_counter(index, 0); }
    uint64_t counter(size_t index) const { return counters_[index].load(std::memory_order_acquire); }

    // Fixed limit and the budget from the memory watcher; 0 means none.
    void set_limit(uint64_t bytes);
    void set_budget(uint64_t bytes);
    uint64_t limit() const { return limit_.load(std::memory_order_acquire); }
    uint64_t budget() const { return budget_.load(std::memory_order_acquire); }

    // Takes over the reference; the buffer must not be queued already.
    void enqueue_buffer(Shared_ptr<Managed_buffer> buffer);
    // Takes a buffer back out of the queue; empty once the buffer is gone.
    Shared_ptr<Managed_buffer> dequeue_buffer(const Weak_ptr<Managed_buffer>& buffer);
    size_t queued_buffers();

    // Shrinks when the total is over the effective budget.
    void check_budget();
    // Asks the caches, then drops queued buffers oldest first; true when at
    // least `bytes` were freed from the queue. Gives up at once when another
    // thread holds the manager's mutex.
    bool shrink_caches(uint64_t bytes, bool force);
    // True while a shrink runs: memory freed then should go back to the
    // system rather than wait for reuse.
    bool shrinking() const { return shrinking_.load(std::memory_order_acquire) != 0; }

private:
    friend class Managed_cache;
    Cache_manager();

    void unlink_locked(Buffer_queue_node* node);

    Named_mutex mutex_{"Cache_manager::mutex_"};
    std::set<Managed_cache*> caches_;
    std::atomic<uint64_t> limit_{default_limit};
    std::atomic<uint64_t> budget_{0};
    std::atomic<uint64_t> currently_allocated_{0};
    std::atomic<int> shrinking_{0};
    Buffer_queue_node* front_ = nullptr;
    Buffer_queue_node* back_ = nullptr;
    size_t queued_ = 0;
    std::atomic<uint64_t> counters_[max_counters] = {};
    std::atomic<size_t> counters_used_{0};
    uint64_t released_counters_ = 0;  // bit i: counter i was given back; guarded by mutex_
};

// Moves the device's division between storage and program memory towards
// programs. Linux has no such division: nothing to do.
inline void check_platform_memory_settings(bool force) {}

}  // namespace navcore
