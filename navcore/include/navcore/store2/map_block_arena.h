#pragma once
// Memory of decoded map blocks. A decoded block's many small records live
// exactly as long as the block, so they are carved out of large reserved
// stretches of address space (arenas) by a bump pointer, one memory region
// per block, and given back to the system page by page when the block dies.
// Every committed page is counted by the cache manager.
//
// Pages are opened in runs, not one by one: an allocation past the open
// pages opens what it needs and at least commit_step in one call. A dead
// region's pages are closed (PROT_NONE), so that a stray reader of a dead
// block faults, but not one call per block: they wait, still open, on a
// pending list of at most guard_batch bytes, and are closed together, one
// call per contiguous run, when the list is full, when the arena's last
// live region dies, under memory pressure, and before any of them is given
// back. Until its batch is closed, a pointer into a block that died a
// moment ago may still read it. The dead pages keep their memory for the
// next blocks:
// - the pages of a region that dies at the bump pointer of an arena no
//   region is decoding into (blocks dying newest first, or each before the
//   next is decoded) are taken back by the bump pointer at once, open and
//   zeroed, with the pending runs right below them: the next regions reuse
//   them without any system call (up to max_spare bytes); a stale reader
//   of such a block reads zeros or the next block's records;
// - closed dead pages that end at that bump pointer are taken back once
//   they make a run of commit_step and opened again, zeroed, in one call
//   when a region reaches them (up to max_spare bytes);
// - other closed dead pages, once they make a run of spare_step or the
//   arena's last live region dies, become spare runs (up to max_spare
//   bytes per arena), which the next openings move, zeroed, to the open
//   end (mremap) instead of fresh pages that the kernel would fault in and
//   zero one by one; runs past that bound are given back to the system.
// Kept pages go back to the system when the cache manager shrinks the
// caches (memory pressure), when a database's blocks are dropped, when
// they can no longer be used (no room left to open), and with the arena.
// A page counts as committed (here and with the cache manager) from the
// moment the bump pointer first reaches it until it is given back: kept
// pages count, fresh pages opened ahead and not yet reached do not.
//
// The system may refuse a call: closing pages between open ones adds
// mappings, of which a process may hold a bounded number. A refused opening
// fails the allocation that needed it (std::bad_alloc); a refused closing
// leaves the dead pages open, a refused giving back or release is logged,
// and neither ever throws, since both run from destructors.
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

#include "navcore/address_space.h"
#include "navcore/cache_manager.h"
#include "navcore/mutex.h"
#include "navcore/shared_ptr.h"

namespace navcore {

class Map_block_arena {
public:
    static constexpr size_t min_reservation = 16u << 20;
    static constexpr size_t commit_step = 64u << 10;
    static constexpr size_t max_spare = 1u << 20;
    // Dead pages below live ones wait, closed, until they make a run of
    // this size: one move brings them to the open end.
    static constexpr size_t spare_step = 256u << 10;
    // Dead pages wait open, unguarded, up to this many bytes per arena;
    // then they are closed together.
    static constexpr size_t guard_batch = 64u << 10;

    explicit Map_block_arena(Address_space& space = system_address_space());
    ~Map_block_arena();
    Map_block_arena(const Map_block_arena&) = delete;
    Map_block_arena& operator=(const Map_block_arena&) = delete;

    // Reserves max(n rounded to pages, 16 MiB) of address space; throws
    // std::bad_alloc when the system refuses.
    void create(size_t n);
    // Bump allocation, committing pages in runs as the pointer advances.
    // The caller holds the arena's lock.
    uintptr_t allocate(size_t n, size_t alignment);
    // Takes a dead region's span back at the bump pointer or puts it on
    // the pending list, closing the list's pages when it is due, and keeps
    // or gives back closed pages (called before the region leaves the
    // users, under the pool's mutex).
    void decommit_range(uintptr_t start, uintptr_t end);
    // Under the pool's mutex: closes the pending dead pages, one call per
    // contiguous run, and files them with the closed dead pages (kept or,
    // without `keep`, given back).
    void guard_pending(bool keep);
    // Under the pool's mutex, with no region decoding into the arena: the
    // kept pages (pending, dead, spare and taken back) are closed and go to
    // the system. Returns their bytes.
    size_t give_back_kept_pages();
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
    size_t spare_bytes() const;
    // Open pages of dead regions waiting to be closed together.
    size_t pending_bytes() const { return pending_total_; }
    // Runs of pending pages closed, one system call each.
    size_t guarded_runs() const { return guarded_runs_; }
    // Closed pages of dead regions waiting for their neighbours.
    size_t dead_bytes() const { return dead_finish_ - dead_start_; }
    // Dead pages taken back by the bump pointer, closed until reached.
    size_t reclaimed_bytes() const { return reclaimed_finish_ - reclaimed_start_; }
    size_t reclaimed_runs() const { return reclaimed_runs_; }
    int committed_pages() const { return committed_pages_.load(); }
    int users() const { return users_.load(); }

    // Moves the bump pointer to the next page boundary, counting the gap as
    // waste: a new region starts there.
    uintptr_t start_region();
    void add_user() { ++users_; }
    void remove_user() { --users_; }
    // Whether a region decodes into the arena; under the pool's mutex.
    bool in_use() const { return in_use_; }
    void set_in_use(bool value) { in_use_ = value; }

private:
    // Opens the pages from committed_finish_ on to cover `end`.
    void commit_run(uintptr_t end);
    // Takes the open span [first, last), which ends at the bump pointer's
    // page, back at once with the pending runs right below it, when no
    // region decodes into the arena; true then.
    bool take_back_open(uintptr_t first, uintptr_t last);
    // Files a closed dead run with the dead pages waiting for neighbours.
    void add_dead_run(uintptr_t first, uintptr_t last, bool keep);
    // Moves the spare to the open end when it covers `end`; true then.
    bool recycle_spare(uintptr_t end);
    // Opens the pages taken back, zeroed; they count already.
    void open_reclaimed();
    // Opens [from, from + bytes), asking the cache manager for room while
    // the system refuses.
    void open_pages(uintptr_t from, size_t bytes);
    // With `keep` the run may become a spare run instead.
    void give_back_dead_pages(bool keep);
    // Spare runs to the system: all of them, or those that no longer fit
    // before the end of the reservation.
    void give_back_spares(bool all);
    // Gives the pages' memory back and stops counting them; false when the
    // system refused, and then they may keep their contents.
    bool release_pages(uintptr_t from, size_t bytes);
    void destroy();

    struct Run {
        uintptr_t start;
        uintptr_t finish;
    };

    Address_space& space_;
    uintptr_t reserved_start_ = 0;
    uintptr_t reserved_finish_ = 0;
    uintptr_t allocated_finish_ = 0;
    uintptr_t committed_finish_ = 0;
    size_t page_size_;
    size_t wasted_ = 0;
    size_t commit_runs_ = 0;
    size_t recycled_runs_ = 0;
    // Open pages of dead regions not yet closed (pending), in runs kept
    // apart and in address order; counted. Under the pool's mutex.
    std::vector<Run> pending_;
    size_t pending_total_ = 0;
    size_t guarded_runs_ = 0;
    size_t refused_guards_ = 0;
    // Parts of the reservation that a spare run left and that could not be
    // reserved again: not the arena's to release.
    std::vector<Run> holes_;
    // Closed pages of dead regions not yet given back: one run.
    uintptr_t dead_start_ = 0;
    uintptr_t dead_finish_ = 0;
    // Spare runs (closed, populated, counted). Taken under spare_lock_:
    // dead runs arrive under the pool's mutex, openings under the arena's
    // lock.
    mutable CMutex spare_lock_;
    std::vector<Run> spares_;
    size_t spare_total_ = 0;
    // Dead pages taken back by the bump pointer: closed, populated and
    // counted, starting at the bump pointer's page.
    uintptr_t reclaimed_start_ = 0;
    uintptr_t reclaimed_finish_ = 0;
    size_t reclaimed_runs_ = 0;
    bool in_use_ = false;
    // Open pages ahead of the bump pointer that count already (a moved
    // spare run or opened pages taken back).
    uintptr_t prepaid_start_ = 0;
    uintptr_t prepaid_finish_ = 0;
    double commit_ms_ = 0;
    std::atomic<int> committed_pages_{0};
    std::atomic<int> users_{0};
    CMutex lock_;
};

// The arenas of the map block cache: appended to, never shortened. Under
// memory pressure the cache manager has the arenas give back the pages
// they keep.
class Map_block_arena_pool {
public:
    // Its arenas take their address space from `space`.
    explicit Map_block_arena_pool(Address_space& space = system_address_space()) : space_(space) {}
    Map_block_arena_pool(const Map_block_arena_pool&) = delete;
    Map_block_arena_pool& operator=(const Map_block_arena_pool&) = delete;

    // An arena with room for n bytes from its next page boundary, locked
    // for the caller: one with room for commit_step bytes too if there is
    // one, else any, else a new one. Takes the pool's mutex.
    Shared_ptr<Map_block_arena> new_region(size_t n);
    // Under the pool's mutex: lets a used-up arena go, then unlocks it.
    void give_back(const Shared_ptr<Map_block_arena>& arena);

    CMutex& mutex() { return mutex_; }
    std::vector<Shared_ptr<Map_block_arena>> arenas();
    // The kept pages of the arenas no region decodes into go back to the
    // system; returns their bytes. Without `wait`, nothing happens while
    // another thread holds the pool's mutex (the cache manager's shrink
    // must not wait).
    size_t give_back_kept_pages(bool wait = false);

private:
    class Pressure : public Managed_cache {
    public:
        explicit Pressure(Map_block_arena_pool& pool) : pool_(pool) {}
        std::string name() const override { return "Map_block_arena_pool"; }
        size_t shrink(size_t) override { return pool_.give_back_kept_pages(); }

    private:
        Map_block_arena_pool& pool_;
    };

    Address_space& space_;
    CMutex mutex_;
    std::list<Shared_ptr<Map_block_arena>> arenas_;
    // Last, so that it leaves the cache manager before the arenas go.
    Pressure pressure_{*this};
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
