#include "navcore/store2/map_block_arena.h"

#include <sys/mman.h>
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

Map_block_arena::Map_block_arena() : page_size_(size_t(sysconf(_SC_PAGESIZE))) {}

Map_block_arena::~Map_block_arena() { destroy(); }

void Map_block_arena::create(size_t n) {
    // Address space comes in pages here; there is no coarser granularity.
    size_t size = std::max(align_up(n, page_size_), min_reservation);
    void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        platform::log_printf("Map_block_arena::create(%zuK): allocation failed (%d)", size / 1024, errno);
        throw std::bad_alloc();
    }
    reserved_start_ = allocated_finish_ = committed_finish_ = uintptr_t(p);
    reserved_finish_ = reserved_start_ + size;
    platform::log_printf("Map_block_arena::create(%zuK): allocated at %p", size / 1024, p);
}

void Map_block_arena::commit_run(uintptr_t end) {
    if (recycle_spare(end)) return;
    // The whole of what is wanted at once, and at least commit_step: the
    // regions that follow usually find their pages open already.
    uintptr_t finish = std::max(align_up(end, page_size_), committed_finish_ + commit_step);
    finish = std::min(finish, reserved_finish_);
    size_t bytes = finish - committed_finish_;
    void* run = reinterpret_cast<void*>(committed_finish_);
    auto started = std::chrono::steady_clock::now();
    for (int tries = 0; mprotect(run, bytes, PROT_READ | PROT_WRITE) != 0; ++tries) {
        if (tries >= commit_retries || !Cache_manager::instance().shrink_caches(bytes + (1u << 20), true)) {
            platform::log_printf("Map_block_arena::commit(%p, %zuK): allocation failed", run, bytes / 1024);
            throw std::bad_alloc();
        }
    }
    commit_ms_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    {
        // Dead runs, arriving on other threads, read it to judge a spare.
        Unique_lock lock(spare_lock_);
        committed_finish_ = finish;
    }
    ++commit_runs_;
}

bool Map_block_arena::recycle_spare(uintptr_t end) {
    Unique_lock lock(spare_lock_);
    const size_t bytes = spare_finish_ - spare_start_;
    if (bytes == 0 || committed_finish_ + bytes < end || committed_finish_ + bytes > reserved_finish_) return false;
    void* from = reinterpret_cast<void*>(spare_start_);
    void* to = reinterpret_cast<void*>(committed_finish_);
    // The pages travel with their contents: no fault and no zeroing by the
    // kernel for each of them. The place they leave is reserved again at
    // once, so that the arena's address space stays whole.
    if (mremap(from, bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, to) != to) {
        lock.unlock();
        give_back_spare(false);
        return false;
    }
    if (mmap(from, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0) != from)
        navcore_winapi_failed("VirtualAlloc(spare, MEM_RESERVE)", __FILE__, __LINE__);
    if (mprotect(to, bytes, PROT_READ | PROT_WRITE) != 0)
        navcore_winapi_failed("VirtualAlloc(spare, MEM_COMMIT)", __FILE__, __LINE__);
    // Opened pages read as zero, whoever had them before.
    std::memset(to, 0, bytes);
    prepaid_start_ = committed_finish_;
    prepaid_finish_ = committed_finish_ + bytes;
    committed_finish_ = prepaid_finish_;
    spare_start_ = spare_finish_ = 0;
    ++commit_runs_;
    ++recycled_runs_;
    return true;
}

uintptr_t Map_block_arena::allocate(size_t n, size_t alignment) {
    uintptr_t start = align_up(allocated_finish_, alignment);
    NAVCORE_ASSERT(start + n <= reserved_finish_);
    if (committed_finish_ < start + n) commit_run(start + n);
    // Pages count from the moment the bump pointer reaches them, except
    // those of a moved spare, which count already.
    uintptr_t from = align_up(allocated_finish_, page_size_), to = align_up(start + n, page_size_);
    size_t reached = to - from;
    if (prepaid_start_ < prepaid_finish_) {
        uintptr_t lo = std::max(from, prepaid_start_), hi = std::min(to, prepaid_finish_);
        if (lo < hi) reached -= hi - lo;
        if (to >= prepaid_finish_) prepaid_start_ = prepaid_finish_ = 0;
        else if (to > prepaid_start_) prepaid_start_ = to;
    }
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
    uintptr_t first = align_up(start, page_size_), last = align_up(end, page_size_);
    if (first < last) {
        // PROT_NONE at once keeps a stray reader of a dead block from
        // seeing anything but a fault.
        if (mprotect(reinterpret_cast<void*>(first), last - first, PROT_NONE) != 0)
            navcore_winapi_failed("VirtualProtect(span, PAGE_NOACCESS)", __FILE__, __LINE__);
        if (first == dead_finish_) {
            dead_finish_ = last;
        } else if (last == dead_start_) {
            dead_start_ = first;
        } else {
            give_back_dead_pages(true);
            dead_start_ = first;
            dead_finish_ = last;
        }
    }
    // Blocks usually die in the order they were decoded, so dead spans meet
    // and are given back together; the arena's last live region gives back
    // whatever is left.
    const bool last_region = users_.load() <= 1;
    if (dead_finish_ - dead_start_ >= commit_step || last_region) give_back_dead_pages(!last_region);
    // The spare waits only beside live regions, and only while the arena
    // has pages left to open.
    give_back_spare(!last_region);
    decommit();
}

void Map_block_arena::give_back_dead_pages(bool keep_spare) {
    if (dead_start_ == dead_finish_) return;
    size_t bytes = dead_finish_ - dead_start_;
    if (keep_spare) {
        // Kept for the next opening while there is none and the arena has
        // room left to open.
        Unique_lock lock(spare_lock_);
        if (spare_start_ == spare_finish_ && bytes <= max_spare && committed_finish_ + bytes <= reserved_finish_) {
            spare_start_ = dead_start_;
            spare_finish_ = dead_finish_;
            dead_start_ = dead_finish_ = 0;
            return;
        }
    }
    if (madvise(reinterpret_cast<void*>(dead_start_), bytes, MADV_DONTNEED) != 0)
        navcore_winapi_failed("VirtualFree(run, bytes, MEM_DECOMMIT)", __FILE__, __LINE__);
    committed_pages_ -= int(bytes / page_size_);
    Cache_manager::instance().remove_allocated(bytes);
    dead_start_ = dead_finish_ = 0;
}

void Map_block_arena::give_back_spare(bool only_when_all_open) {
    Unique_lock lock(spare_lock_);
    size_t bytes = spare_finish_ - spare_start_;
    if (bytes == 0 || (only_when_all_open && committed_finish_ != reserved_finish_)) return;
    if (madvise(reinterpret_cast<void*>(spare_start_), bytes, MADV_DONTNEED) != 0)
        navcore_winapi_failed("VirtualFree(spare, bytes, MEM_DECOMMIT)", __FILE__, __LINE__);
    committed_pages_ -= int(bytes / page_size_);
    Cache_manager::instance().remove_allocated(bytes);
    spare_start_ = spare_finish_ = 0;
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
    if (munmap(reinterpret_cast<void*>(reserved_start_), reserved_finish_ - reserved_start_) != 0)
        navcore_winapi_failed("VirtualFree(reserved_start_, 0, MEM_RELEASE)", __FILE__, __LINE__);
    reserved_start_ = reserved_finish_ = allocated_finish_ = committed_finish_ = 0;
    dead_start_ = dead_finish_ = 0;
    spare_start_ = spare_finish_ = prepaid_start_ = prepaid_finish_ = 0;
}

Shared_ptr<Map_block_arena> Map_block_arena_pool::new_region(size_t n) {
    Unique_lock lock(mutex_);
    for (const Shared_ptr<Map_block_arena>& arena : arenas_) {
        if (!arena->try_lock()) continue;
        if (arena->reserved_finish() != 0 &&
            arena->reserved_finish() >= n + align_up(arena->allocated_finish(), arena->page_size()))
            return arena;
        arena->unlock();
        arena->decommit();
    }
    Shared_ptr<Map_block_arena> arena(new Map_block_arena);
    NAVCORE_ASSERT(arena->try_lock());
    try {
        arena->create(n);
    } catch (...) {
        arena->unlock();
        throw;
    }
    arenas_.push_back(arena);
    return arena;
}

void Map_block_arena_pool::give_back(const Shared_ptr<Map_block_arena>& arena) {
    Unique_lock lock(mutex_);
    arena->unlock();
    arena->decommit();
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
