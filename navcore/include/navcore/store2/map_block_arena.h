#pragma once
// Memory of decoded map blocks. A decoded block's many small records live
// exactly as long as the block, so they are carved out of large reserved
// stretches of address space (arenas) by a bump pointer, one memory region
// per block, and given back to the system page by page when the block dies.
// Every committed page is counted by the cache manager.
//
// Pages are opened and given back in runs, not one by one: an allocation
// past the open pages opens what it needs and at least commit_step in one
// call. A dead region's pages are closed (PROT_NONE) at once and leave
// with their dead neighbours once those make a run of commit_step, or when
// the arena's last live region dies. While other regions live, one such run
// per arena (up to max_spare bytes) is kept as the spare: the next opening
// moves its pages, zeroed, to the open end (mremap) instead of opening
// fresh ones, which the kernel would fault in and zero one by one; further
// runs, and the spare once the last live region dies, are given back to
// the system. A page counts as committed (here and with the cache
// manager) from the moment the bump pointer reaches it until it is given
// back; spare pages and the spare pages moved ahead of the bump pointer
// count too (they hold memory), fresh pages opened ahead and not yet
// reached do not.
//
// A region takes an arena from the pool (owned by the map block cache) and
// holds it locked while its block is being decoded; each region's spans
// start on a page boundary, so no page is shared by two regions and freeing
// a region decommits whole pages.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "navcore/mutex.h"
#include "navcore/shared_ptr.h"

namespace navcore {

class Map_block_arena {
public:
    static constexpr size_t min_reservation = 16u << 20;
    static constexpr size_t commit_step = 64u << 10;
    static constexpr size_t max_spare = 1u << 20;

    Map_block_arena();
    ~Map_block_arena();
    Map_block_arena(const Map_block_arena&) = delete;
    Map_block_arena& operator=(const Map_block_arena&) = delete;

    // Reserves max(n rounded to pages, 16 MiB) of address space; throws
    // std::bad_alloc when the system refuses.
    void create(size_t n);
    // Bump allocation, committing pages in runs as the pointer advances.
    // The caller holds the arena's lock.
    uintptr_t allocate(size_t n, size_t alignment);
    // Closes the pages of a dead region's span and gives them back in runs
    // (called before the region leaves the users, under the pool's mutex).
    void decommit_range(uintptr_t start, uintptr_t end);
    // Releases the address space once the bump pointer has reached the last
    // page and no page is committed now: the arena is used up.
    void decommit();

    bool try_lock() { return lock_.try_lock(); }
    void unlock() { lock_.unlock(); }

    uintptr_t reserved_start() const { return reserved_start_; }
    uintptr_t reserved_finish() const { return reserved_finish_; }
    uintptr_t allocated_finish() const { return allocated_finish_; }
    uintptr_t committed_finish() const { return committed_finish_; }
    size_t page_size() const { return page_size_; }
    size_t wasted() const { return wasted_; }
    // Runs of pages opened: fresh ones (one system call each) and moved
    // spares (three: move, re-reserve the old place, open).
    size_t commit_runs() const { return commit_runs_; }
    size_t recycled_runs() const { return recycled_runs_; }
    size_t spare_bytes() const { return spare_finish_ - spare_start_; }
    int committed_pages() const { return committed_pages_.load(); }
    int users() const { return users_.load(); }

    // Moves the bump pointer to the next page boundary, counting the gap as
    // waste: a new region starts there.
    uintptr_t start_region();
    void add_user() { ++users_; }
    void remove_user() { --users_; }

private:
    // Opens the pages from committed_finish_ on to cover `end`.
    void commit_run(uintptr_t end);
    // Moves the spare to the open end when it covers `end`; true then.
    bool recycle_spare(uintptr_t end);
    // With `keep_spare` the run may become the spare instead.
    void give_back_dead_pages(bool keep_spare);
    // The spare's pages to the system; with `only_when_all_open`, only
    // when the arena has no page left to open.
    void give_back_spare(bool only_when_all_open);
    void destroy();

    uintptr_t reserved_start_ = 0;
    uintptr_t reserved_finish_ = 0;
    uintptr_t allocated_finish_ = 0;
    uintptr_t committed_finish_ = 0;
    size_t page_size_;
    size_t wasted_ = 0;
    size_t commit_runs_ = 0;
    size_t recycled_runs_ = 0;
    // Closed pages of dead regions not yet given back: one run.
    uintptr_t dead_start_ = 0;
    uintptr_t dead_finish_ = 0;
    // The spare run (closed, populated, counted) and the pages it became at
    // the open end that the bump pointer has not reached yet (counted
    // already). Taken under spare_lock_: dead runs arrive under the pool's
    // mutex, openings under the arena's lock.
    CMutex spare_lock_;
    uintptr_t spare_start_ = 0;
    uintptr_t spare_finish_ = 0;
    uintptr_t prepaid_start_ = 0;
    uintptr_t prepaid_finish_ = 0;
    double commit_ms_ = 0;
    std::atomic<int> committed_pages_{0};
    std::atomic<int> users_{0};
    CMutex lock_;
};

// The arenas of the map block cache: appended to, never shortened.
class Map_block_arena_pool {
public:
    Map_block_arena_pool() = default;
    Map_block_arena_pool(const Map_block_arena_pool&) = delete;
    Map_block_arena_pool& operator=(const Map_block_arena_pool&) = delete;

    // An arena with room for n bytes from its next page boundary, locked
    // for the caller; a new one when none has room. Takes the pool's mutex.
    Shared_ptr<Map_block_arena> new_region(size_t n);
    // Under the pool's mutex: lets a used-up arena go, then unlocks it.
    void give_back(const Shared_ptr<Map_block_arena>& arena);

    CMutex& mutex() { return mutex_; }
    std::vector<Shared_ptr<Map_block_arena>> arenas();

private:
    CMutex mutex_;
    std::list<Shared_ptr<Map_block_arena>> arenas_;
};

// The memory of one decoded block.
class Map_block_memory_region {
public:
    explicit Map_block_memory_region(Map_block_arena_pool& pool) : pool_(pool) {}
    ~Map_block_memory_region();
    Map_block_memory_region(const Map_block_memory_region&) = delete;
    Map_block_memory_region& operator=(const Map_block_memory_region&) = delete;

    // `value` and `type_name` only go to the log.
    void* allocate(size_t n, size_t alignment, int value, const char* type_name);
    // Decoding is done: the arena goes back to the pool for the next region.
    void release_arena();
    // Bytes of its spans.
    size_t size() const;
    size_t span_count() const { return spans_.size(); }

private:
    struct Span {
        uintptr_t start;
        uintptr_t end;
        Shared_ptr<Map_block_arena> arena;
    };

    Map_block_arena_pool& pool_;
    Shared_ptr<Map_block_arena> current_;
    std::list<Span> spans_;
};

}  // namespace navcore
