#include "navcore/store2/map_block_arena.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>

#include "navcore/assert.h"
#include "navcore/cache_manager.h"
#include "platform/log.h"

namespace navcore {
namespace {

uintptr_t align_up(uintptr_t value, size_t alignment) { return (value + alignment - 1) & ~uintptr_t(alignment - 1); }

// Tries of the cache manager to make room for a run before giving up.
constexpr int commit_retries = 22;

}  // namespace

Map_block_arena::Map_block_arena(Address_space& space) : space_(space), page_size_(size_t(sysconf(_SC_PAGESIZE))) {}

Map_block_arena::~Map_block_arena() { destroy(); }

void Map_block_arena::create(size_t n) {
    // Address space comes in pages here; there is no coarser granularity.
    size_t size = std::max(align_up(n, page_size_), min_reservation);
    void* p = space_.reserve(size);
    if (!p) {
        platform::log_printf("Map_block_arena::create(%zuK): allocation failed (%d)", size / 1024, errno);
        throw std::bad_alloc();
    }
    reserved_start_ = allocated_finish_ = committed_finish_ = uintptr_t(p);
    reserved_finish_ = reserved_start_ + size;
    platform::log_printf("Map_block_arena::create(%zuK): allocated at %p", size / 1024, p);
}

void Map_block_arena::open_pages(uintptr_t from, size_t bytes) {
    void* run = reinterpret_cast<void*>(from);
    auto started = std::chrono::steady_clock::now();
    for (int tries = 0; !space_.commit(run, bytes); ++tries) {
        if (tries >= commit_retries || !Cache_manager::instance().shrink_caches(bytes + (1u << 20), true)) {
            platform::log_printf("Map_block_arena::commit(%p, %zuK): allocation failed", run, bytes / 1024);
            throw std::bad_alloc();
        }
    }
    commit_ms_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

void Map_block_arena::commit_run(uintptr_t end) {
    if (recycle_spare(end)) return;
    // The whole of what is wanted at once, and at least commit_step: the
    // regions that follow usually find their pages open already.
    uintptr_t finish = std::max(align_up(end, page_size_), committed_finish_ + commit_step);
    finish = std::min(finish, reserved_finish_);
    open_pages(committed_finish_, finish - committed_finish_);
    {
        // Dead runs, arriving on other threads, read it to judge a spare.
        Unique_lock lock(spare_lock_);
        committed_finish_ = finish;
    }
    ++commit_runs_;
}

bool Map_block_arena::recycle_spare(uintptr_t end) {
    Unique_lock lock(spare_lock_);
    // The first run that covers what is wanted and still fits.
    auto it = std::find_if(spares_.begin(), spares_.end(), [&](const Run& run) {
        size_t bytes = run.finish - run.start;
        return committed_finish_ + bytes >= end && committed_finish_ + bytes <= reserved_finish_;
    });
    if (it == spares_.end()) return false;
    const Run spare = *it;
    const size_t bytes = spare.finish - spare.start;
    spares_.erase(it);
    spare_total_ -= bytes;
    void* from = reinterpret_cast<void*>(spare.start);
    void* to = reinterpret_cast<void*>(committed_finish_);
    // The pages travel with their contents: no fault and no zeroing by the
    // kernel for each of them. The place they leave is reserved again at
    // once, so that the arena's address space stays whole.
    if (!space_.move(from, bytes, to)) {
        lock.unlock();
        release_pages(spare.start, bytes);
        return false;
    }
    if (!space_.reserve_at(from, bytes)) {
        // The pages serve where they are now; the place they left stays a
        // hole that the arena must not release with the rest, since another
        // mapping may come to lie there.
        platform::log_printf("Map_block_arena::recycle_spare(%p, %zuK): the old place could not be reserved again (%d)",
                             from, bytes / 1024, errno);
        holes_.push_back(spare);
    }
    if (!space_.commit(to, bytes)) {
        // Fresh pages are tried next, and refused as any commit is.
        lock.unlock();
        release_pages(uintptr_t(to), bytes);
        return false;
    }
    // Opened pages read as zero, whoever had them before.
    std::memset(to, 0, bytes);
    prepaid_start_ = committed_finish_;
    prepaid_finish_ = committed_finish_ + bytes;
    committed_finish_ = prepaid_finish_;
    ++commit_runs_;
    ++recycled_runs_;
    return true;
}

void Map_block_arena::open_reclaimed() {
    const size_t bytes = reclaimed_finish_ - reclaimed_start_;
    open_pages(reclaimed_start_, bytes);
    // Opened pages read as zero, whoever had them before.
    std::memset(reinterpret_cast<void*>(reclaimed_start_), 0, bytes);
    // Open pages that count already may follow: they begin where these end.
    NAVCORE_ASSERT(prepaid_start_ == prepaid_finish_ || prepaid_start_ == reclaimed_finish_);
    if (prepaid_start_ == prepaid_finish_) prepaid_finish_ = reclaimed_finish_;
    prepaid_start_ = reclaimed_start_;
    reclaimed_start_ = reclaimed_finish_ = 0;
    ++commit_runs_;
}

uintptr_t Map_block_arena::allocate(size_t n, size_t alignment) {
    uintptr_t start = align_up(allocated_finish_, alignment);
    NAVCORE_ASSERT(start + n <= reserved_finish_);
    // Pages count from the moment the bump pointer reaches them, except
    // those that count already.
    const uintptr_t from = align_up(allocated_finish_, page_size_), to = align_up(start + n, page_size_);
    size_t reached = to - from;
    auto take_prepaid = [&] {
        if (prepaid_start_ == prepaid_finish_) return;
        uintptr_t lo = std::max(from, prepaid_start_), hi = std::min(to, prepaid_finish_);
        if (lo < hi) reached -= hi - lo;
        if (to >= prepaid_finish_) prepaid_start_ = prepaid_finish_ = 0;
        else if (to > prepaid_start_) prepaid_start_ = to;
    };
    if (reclaimed_start_ < reclaimed_finish_ && to > reclaimed_start_) open_reclaimed();
    if (committed_finish_ < start + n) {
        // This allocation reaches every open page: those that count are
        // settled before the opening brings new ones.
        take_prepaid();
        commit_run(start + n);
    }
    take_prepaid();
    allocated_finish_ = start + n;
    if (reached != 0) {
        committed_pages_ += int(reached / page_size_);
        Cache_manager::instance().add_allocated(reached);
    }
    return start;
}

uintptr_t Map_block_arena::start_region() {
    uintptr_t start = align_up(allocated_finish_, page_size_);
    wasted_ += start - allocated_finish_;
    allocated_finish_ = start;
    return start;
}

void Map_block_arena::decommit_range(uintptr_t start, uintptr_t end) {
    const bool pressure = Cache_manager::instance().shrinking();
    uintptr_t first = align_up(start, page_size_), last = align_up(end, page_size_);
    if (first < last && (pressure || !take_back_open(first, last))) {
        // The span waits, open, for the rest of its batch: closing dead
        // pages costs a system call a run, not a block. Blocks usually die
        // in the order they were decoded, so their spans meet.
        auto it = std::lower_bound(pending_.begin(), pending_.end(), first,
                                   [](const Run& run, uintptr_t at) { return run.finish < at; });
        if (it != pending_.end() && it->finish == first) {
            it->finish = last;
            auto next = std::next(it);
            if (next != pending_.end() && next->start == last) {
                it->finish = next->finish;
                pending_.erase(next);
            }
        } else if (it != pending_.end() && it->start == last) {
            it->start = first;
        } else {
            pending_.insert(it, {first, last});
        }
        pending_total_ += last - first;
    }
    // The batch is closed when full, when the arena's last live region
    // dies (nothing stays unguarded while the arena idles) and when memory
    // is short (the pages may go back to the system).
    if (pending_total_ >= guard_batch || users_.load() <= 1 || pressure) guard_pending(!pressure);
    const size_t dead = dead_finish_ - dead_start_;
    // The bump pointer and the pages taken back belong to the region
    // decoding into the arena, if there is one.
    if (dead != 0 && !pressure && !in_use_ && dead_finish_ == align_up(allocated_finish_, page_size_) &&
        dead + reclaimed_bytes() <= max_spare) {
        // The newest pages died. Once they make a run of commit_step the
        // bump pointer takes them back, and the next regions open them
        // again where they are, all in one call; until then the run waits,
        // closed, for its neighbours below (blocks dying newest first).
        const bool little_room = reserved_finish_ - dead_finish_ < commit_step;
        if (dead >= commit_step || reclaimed_start_ != reclaimed_finish_ || little_room) {
            if (reclaimed_start_ == reclaimed_finish_) reclaimed_finish_ = dead_finish_;
            reclaimed_start_ = dead_start_;
            allocated_finish_ = dead_start_;
            dead_start_ = dead_finish_ = 0;
            ++reclaimed_runs_;
        }
    } else if (dead >= spare_step || users_.load() <= 1 || pressure) {
        // Dead spans that met are kept or given back together.
        give_back_dead_pages(!pressure);
    }
    if (pressure && !in_use_) give_back_kept_pages();
    give_back_spares(pressure);
    decommit();
}

bool Map_block_arena::take_back_open(uintptr_t first, uintptr_t last) {
    // Open pages taken back sit right below the open pages that count
    // already, never below closed ones.
    if (in_use_ || reclaimed_start_ != reclaimed_finish_ || last != align_up(allocated_finish_, page_size_))
        return false;
    if (prepaid_start_ != prepaid_finish_ && prepaid_start_ != last) return false;
    size_t kept = prepaid_finish_ - prepaid_start_;
    if (kept + (last - first) > max_spare) return false;
    if (prepaid_start_ == prepaid_finish_) prepaid_finish_ = last;
    prepaid_start_ = first;
    kept += last - first;
    // Dead pages pending right below join them: they were never closed.
    while (!pending_.empty() && pending_.back().finish == prepaid_start_ &&
           kept + (pending_.back().finish - pending_.back().start) <= max_spare) {
        const Run run = pending_.back();
        pending_.pop_back();
        pending_total_ -= run.finish - run.start;
        kept += run.finish - run.start;
        prepaid_start_ = run.start;
    }
    // The next regions reach them as they reach any opened page: zeroed.
    std::memset(reinterpret_cast<void*>(prepaid_start_), 0, last - prepaid_start_);
    allocated_finish_ = prepaid_start_;
    ++reclaimed_runs_;
    return true;
}

void Map_block_arena::guard_pending(bool keep) {
    for (const Run& run : pending_) {
        // Refused (the process may hold as many mappings as the kernel
        // allows): the pages stay open, which only a stale reader notices.
        if (space_.guard(reinterpret_cast<void*>(run.start), run.finish - run.start)) {
            ++guarded_runs_;
        } else if (refused_guards_++ == 0) {
            platform::log_printf("Map_block_arena::guard_pending(%p, %zuK): refused (%d); dead pages stay open",
                                 reinterpret_cast<void*>(run.start), (run.finish - run.start) / 1024, errno);
        }
        add_dead_run(run.start, run.finish, keep);
    }
    pending_.clear();
    pending_total_ = 0;
}

void Map_block_arena::add_dead_run(uintptr_t first, uintptr_t last, bool keep) {
    if (first == dead_finish_) {
        dead_finish_ = last;
    } else if (last == dead_start_) {
        dead_start_ = first;
    } else {
        give_back_dead_pages(keep);
        dead_start_ = first;
        dead_finish_ = last;
    }
}

void Map_block_arena::give_back_dead_pages(bool keep) {
    if (dead_start_ == dead_finish_) return;
    size_t bytes = dead_finish_ - dead_start_;
    if (keep) {
        Unique_lock lock(spare_lock_);
        if (spare_total_ + bytes <= max_spare && committed_finish_ + bytes <= reserved_finish_) {
            spares_.push_back({dead_start_, dead_finish_});
            spare_total_ += bytes;
            dead_start_ = dead_finish_ = 0;
            return;
        }
    }
    release_pages(dead_start_, bytes);
    dead_start_ = dead_finish_ = 0;
}

bool Map_block_arena::release_pages(uintptr_t from, size_t bytes) {
    // Runs from destructors: a refusal is logged, never thrown. The pages
    // stop counting all the same, since nothing here will use them again
    // before they are opened (and zeroed) anew.
    const bool released = space_.discard(reinterpret_cast<void*>(from), bytes);
    if (!released)
        platform::log_printf("Map_block_arena::release_pages(%p, %zuK): refused (%d)", reinterpret_cast<void*>(from),
                             bytes / 1024, errno);
    committed_pages_ -= int(bytes / page_size_);
    Cache_manager::instance().remove_allocated(bytes);
    return released;
}

void Map_block_arena::give_back_spares(bool all) {
    Unique_lock lock(spare_lock_);
    for (auto it = spares_.begin(); it != spares_.end();) {
        size_t bytes = it->finish - it->start;
        if (all || committed_finish_ + bytes > reserved_finish_) {
            release_pages(it->start, bytes);
            spare_total_ -= bytes;
            it = spares_.erase(it);
        } else {
            ++it;
        }
    }
}

size_t Map_block_arena::spare_bytes() const {
    Unique_lock lock(spare_lock_);
    return spare_total_;
}

size_t Map_block_arena::give_back_kept_pages() {
    if (reserved_start_ == 0 || in_use_) return 0;
    size_t bytes = pending_total_ + spare_bytes() + reclaimed_bytes() + dead_bytes() +
                   (prepaid_finish_ - prepaid_start_);
    // Closed before they go: given back, they would read as zero.
    guard_pending(false);
    give_back_dead_pages(false);
    give_back_spares(true);
    if (prepaid_start_ < prepaid_finish_) {
        // Open pages ahead of the bump pointer that counted already: fresh
        // ones now, counted when reached.
        // They stay open and are reached without an opening: if the system
        // kept their memory, they must read as zero all the same.
        if (!release_pages(prepaid_start_, prepaid_finish_ - prepaid_start_))
            std::memset(reinterpret_cast<void*>(prepaid_start_), 0, prepaid_finish_ - prepaid_start_);
        prepaid_start_ = prepaid_finish_ = 0;
    }
    if (reclaimed_start_ < reclaimed_finish_) {
        // The bump pointer passes over them again: they stay closed.
        release_pages(reclaimed_start_, reclaimed_finish_ - reclaimed_start_);
        wasted_ += reclaimed_finish_ - allocated_finish_;
        allocated_finish_ = reclaimed_finish_;
        reclaimed_start_ = reclaimed_finish_ = 0;
    }
    decommit();
    return bytes;
}

void Map_block_arena::decommit() {
    if (committed_pages_.load() != 0) return;
    Unique_lock lock(lock_, std::try_to_lock);
    // Used up: the bump pointer has reached the last page.
    if (lock.owns_lock() && reserved_finish_ != 0 && align_up(allocated_finish_, page_size_) == reserved_finish_) {
        platform::log_printf("Map_block_arena::decommit(): all reserved pages decommitted; calling destroy");
        destroy();
    }
}

void Map_block_arena::destroy() {
    if (reserved_start_ == 0) return;
    int pages = committed_pages_.load();
    if (pages != 0) {
        platform::log_printf("~Map_block_arena(): %d pages committed (%zuK), %.1lf ms in commit()", pages,
                             size_t(pages) * page_size_ / 1024, commit_ms_);
        committed_pages_ = 0;
        Cache_manager::instance().remove_allocated(uint64_t(pages) * page_size_);
    }
    // Regions start on whole pages: this is what that cost over the arena's
    // life (logged here rather than per block).
    platform::log_printf("Map_block_arena(%p)::destroy(): %zuK of storage was wasted, %zu commit runs",
                         static_cast<void*>(this), wasted_ / 1024, commit_runs_);
    // Around the holes, which are no longer the arena's. Runs from the
    // destructor: a refusal is logged, never thrown.
    std::sort(holes_.begin(), holes_.end(), [](const Run& a, const Run& b) { return a.start < b.start; });
    uintptr_t from = reserved_start_;
    holes_.push_back({reserved_finish_, reserved_finish_});
    for (const Run& hole : holes_) {
        if (hole.start > from && !space_.release(reinterpret_cast<void*>(from), hole.start - from))
            platform::log_printf("Map_block_arena::destroy(): releasing %p, %zuK refused (%d)",
                                 reinterpret_cast<void*>(from), (hole.start - from) / 1024, errno);
        from = hole.finish;
    }
    holes_.clear();
    reserved_start_ = reserved_finish_ = allocated_finish_ = committed_finish_ = 0;
    dead_start_ = dead_finish_ = 0;
    pending_.clear();
    pending_total_ = 0;
    reclaimed_start_ = reclaimed_finish_ = prepaid_start_ = prepaid_finish_ = 0;
    Unique_lock lock(spare_lock_);
    spares_.clear();
    spare_total_ = 0;
}

Shared_ptr<Map_block_arena> Map_block_arena_pool::new_region(size_t n) {
    Unique_lock lock(mutex_);
    // An arena with room for a step of blocks first: one whose end is
    // nearly reached would split every region that starts there in two
    // (and get its end back as each of them dies). Then any with room.
    for (size_t want : {std::max(n, Map_block_arena::commit_step), n}) {
        for (const Shared_ptr<Map_block_arena>& arena : arenas_) {
            if (!arena->try_lock()) continue;
            if (arena->reserved_finish() != 0 &&
                arena->reserved_finish() >= want + align_up(arena->allocated_finish(), arena->page_size())) {
                arena->set_in_use(true);
                return arena;
            }
            arena->unlock();
            arena->decommit();
        }
    }
    Shared_ptr<Map_block_arena> arena(new Map_block_arena(space_));
    NAVCORE_ASSERT(arena->try_lock());
    try {
        arena->create(n);
    } catch (...) {
        arena->unlock();
        throw;
    }
    arenas_.push_back(arena);
    arena->set_in_use(true);
    return arena;
}

void Map_block_arena_pool::give_back(const Shared_ptr<Map_block_arena>& arena) {
    Unique_lock lock(mutex_);
    arena->set_in_use(false);
    arena->unlock();
    arena->decommit();
}

size_t Map_block_arena_pool::give_back_kept_pages(bool wait) {
    Unique_lock lock(mutex_, std::try_to_lock);
    if (wait) lock.lock();
    if (!lock.owns_lock()) return 0;
    size_t bytes = 0;
    for (const Shared_ptr<Map_block_arena>& arena : arenas_) bytes += arena->give_back_kept_pages();
    return bytes;
}

std::vector<Shared_ptr<Map_block_arena>> Map_block_arena_pool::arenas() {
    Unique_lock lock(mutex_);
    return {arenas_.begin(), arenas_.end()};
}

Map_block_memory_region::~Map_block_memory_region() {
    release_arena();
    Unique_lock lock(pool_.mutex());
    for (Span& span : spans_) {
        span.arena->decommit_range(span.start, span.end);
        span.arena->remove_user();
    }
}

void* Map_block_memory_region::allocate(size_t n, size_t alignment, int value, const char* type_name) {
    if (current_) {
        if (align_up(current_->allocated_finish(), alignment) + n <= current_->reserved_finish()) {
            uintptr_t p = current_->allocate(n, alignment);
            spans_.back().end = current_->allocated_finish();
            return reinterpret_cast<void*>(p);
        }
        platform::log_printf(
            "Map_block_memory_region::allocate(%zu, %zu, %d, %s): arena %p could not allocate the required amount of "
            "storage",
            n, alignment, value, type_name, static_cast<void*>(current_.get()));
        release_arena();
    }
    Shared_ptr<Map_block_arena> arena = pool_.new_region(align_up(n, alignment));
    uintptr_t start = arena->start_region();
    current_ = arena;
    spans_.push_back({start, start, arena});
    arena->add_user();
    uintptr_t p = arena->allocate(n, alignment);
    spans_.back().end = arena->allocated_finish();
    return reinterpret_cast<void*>(p);
}

void Map_block_memory_region::release_arena() {
    if (!current_) return;
    pool_.give_back(current_);
    current_.reset();
}

size_t Map_block_memory_region::size() const {
    size_t total = 0;
    for (const Span& span : spans_) total += span.end - span.start;
    return total;
}

}  // namespace navcore
