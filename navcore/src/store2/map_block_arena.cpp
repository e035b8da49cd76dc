#include "navcore/store2/map_block_arena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <new>

#include "navcore/assert.h"
#include "navcore/cache_manager.h"
#include "platform/log.h"

namespace navcore {
namespace {

uintptr_t align_up(uintptr_t value, size_t alignment) { return (value + alignment - 1) & ~uintptr_t(alignment - 1); }

// Tries of the cache manager to make room for a page before giving up.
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

void Map_block_arena::commit(uintptr_t page) {
    auto started = std::chrono::steady_clock::now();
    for (int tries = 0; mprotect(reinterpret_cast<void*>(page), page_size_, PROT_READ | PROT_WRITE) != 0; ++tries) {
        if (tries >= commit_retries || !Cache_manager::instance().shrink_caches(page_size_ + (1u << 20), true)) {
            platform::log_printf("Map_block_arena::commit(%p): allocation failed", reinterpret_cast<void*>(page));
            throw std::bad_alloc();
        }
    }
    commit_ms_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    committed_finish_ += page_size_;
    ++committed_pages_;
    Cache_manager::instance().add_allocated(page_size_);
}

uintptr_t Map_block_arena::allocate(size_t n, size_t alignment) {
    uintptr_t start = align_up(allocated_finish_, alignment);
    NAVCORE_ASSERT(start + n <= reserved_finish_);
    while (committed_finish_ < start + n) commit(committed_finish_);
    allocated_finish_ = start + n;
    return start;
}

uintptr_t Map_block_arena::start_region() {
    uintptr_t start = align_up(allocated_finish_, page_size_);
    wasted_ += start - allocated_finish_;
    allocated_finish_ = start;
    return start;
}

void Map_block_arena::decommit_range(uintptr_t start, uintptr_t end) {
    for (uintptr_t page = align_up(start, page_size_); page < align_up(end, page_size_); page += page_size_) {
        void* p = reinterpret_cast<void*>(page);
        // The pages go back to the system at once; PROT_NONE keeps a stray
        // reader of a dead block from seeing zeros instead of faulting.
        if (madvise(p, page_size_, MADV_DONTNEED) != 0 || mprotect(p, page_size_, PROT_NONE) != 0)
            navcore_winapi_failed("VirtualFree(page, page_size_, MEM_DECOMMIT)", __FILE__, __LINE__);
        --committed_pages_;
        Cache_manager::instance().remove_allocated(page_size_);
        decommit();
    }
}

void Map_block_arena::decommit() {
    if (committed_pages_.load() != 0) return;
    Unique_lock lock(lock_, std::try_to_lock);
    if (lock.owns_lock() && reserved_finish_ != 0 && reserved_finish_ == committed_finish_) {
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
    if (munmap(reinterpret_cast<void*>(reserved_start_), reserved_finish_ - reserved_start_) != 0)
        navcore_winapi_failed("VirtualFree(reserved_start_, 0, MEM_RELEASE)", __FILE__, __LINE__);
    reserved_start_ = reserved_finish_ = allocated_finish_ = committed_finish_ = 0;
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
    size_t wasted_before = arena->wasted();
    uintptr_t start = arena->start_region();
    platform::log_printf("Map_block_arena(%p)::new_region(): %zuK (of %zuK) storage was wasted",
                         static_cast<void*>(arena.get()), (arena->wasted() - wasted_before) / 1024,
                         arena->wasted() / 1024);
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
