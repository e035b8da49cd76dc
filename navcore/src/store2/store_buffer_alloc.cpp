#include "navcore/store2/store_buffer_alloc.h"

#include <sanitizer/asan_interface.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <sys/mman.h>

#include "navcore/assert.h"
#include "navcore/cache_manager.h"
#include "platform/log.h"

namespace navcore {
namespace {

// A failed commit: ask the caches for the chunk plus a margin and retry a
// bounded number of times.
constexpr int max_commit_retries = 22;
constexpr uint64_t commit_release_margin = 0x100000;

}  // namespace

size_t get_vm_page_size() {
    static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

Store_buffer_alloc_impl::Vm_region::Vm_region(Address_space& space, size_t size_, size_t chunk_size_)
    : size(size_), chunk_size(chunk_size_) {
    NAVCORE_ASSERT(chunk_size >= get_vm_page_size() && size % chunk_size == 0);
    committed.assign(size / chunk_size, 0);
    free_chunks = static_cast<uint32_t>(committed.size());
    void* p = space.reserve(size);
    if (!p) {
        platform::log_printf("Store_buffer_alloc_impl::Vm_region(): reserving %zu KB failed (%d)", size / 1024, errno);
        throw std::bad_alloc();
    }
    base = static_cast<uint8_t*>(p);
    platform::log_printf("Store_buffer_alloc_impl::Vm_region(): created %zu KB region at %p (%zu byte chunks)",
                         size / 1024, p, chunk_size);
}

Store_buffer_alloc_impl::~Store_buffer_alloc_impl() {
    for (Vm_region& r : regions_) {
        // Whatever the system maps here next must not look poisoned.
        ASAN_UNPOISON_MEMORY_REGION(r.base, r.size);
        space_.release(r.base, r.size);
    }
}

void* Store_buffer_alloc_impl::allocate(uint32_t bytes) {
    NAVCORE_ASSERT(bytes != 0);
    Unique_lock lock(mutex_);
    for (auto it = regions_.rbegin(); it != regions_.rend(); ++it) {
        if (it->chunk_size == bytes && it->free_chunks > 0) {
            void* p = allocate_chunk(*it);
            allocated_ += bytes;
            return p;
        }
    }
    regions_.emplace_back(space_, region_size, bytes);
    void* p = allocate_chunk(regions_.back());
    allocated_ += bytes;
    return p;
}

void* Store_buffer_alloc_impl::allocate_chunk(Vm_region& region) {
    size_t index = 0;
    while (index < region.committed.size() && region.committed[index]) ++index;
    NAVCORE_ASSERT(index < region.committed.size());  // free_chunks said there was one
    Cache_manager::instance().add_allocated(region.chunk_size);
    uint8_t* p = region.base + index * region.chunk_size;
    // Chunks are handed out lowest first, so the chunks ever opened form a
    // prefix of the region: opening moves the one boundary between the
    // read-write pages and the reserved rest, and a region never costs the
    // system more than two mappings, however chunks come and go.
    if (index >= region.opened) {
        uint8_t* from = region.base + region.opened * region.chunk_size;
        const size_t bytes = (index + 1 - region.opened) * region.chunk_size;
        for (int attempt = 0; !space_.commit(from, bytes); ++attempt) {
            if (attempt >= max_commit_retries) {
                platform::log_printf("Store_buffer_alloc_impl::allocate(%zu): commit failed (%d)", region.chunk_size,
                                     errno);
                Cache_manager::instance().remove_allocated(region.chunk_size);
                throw std::bad_alloc();
            }
            Cache_manager::instance().shrink_caches(region.chunk_size + commit_release_margin, true);
        }
        region.opened = index + 1;
    }
    ASAN_UNPOISON_MEMORY_REGION(p, region.chunk_size);
    region.committed[index] = 1;
    --region.free_chunks;
    return p;
}

void Store_buffer_alloc_impl::deallocate(void* ptr, uint32_t bytes) {
    NAVCORE_ASSERT(bytes != 0);
    if (!ptr) return;
    Unique_lock lock(mutex_);
    auto* p = static_cast<uint8_t*>(ptr);
    for (Vm_region& r : regions_) {
        if (p < r.base || p >= r.base + r.size) continue;
        size_t index = static_cast<size_t>(p - r.base) / r.chunk_size;
        if (!r.committed[index]) return;  // returned twice: nothing more to give back
        uint8_t* chunk = r.base + index * r.chunk_size;
        // The pages go back to the system and the chunk stays open (it reads
        // as zeros when handed out again): closing each returned chunk would
        // split the region into a mapping per chunk, and the system's count
        // of mappings runs out. Buffers are returned from destructors, so a
        // refusal is reported, and the chunk is free all the same.
        if (!space_.discard(chunk, r.chunk_size))
            platform::log_printf("Store_buffer_alloc_impl::deallocate(%p, %u): giving the pages back failed (%d)",
                                 ptr, bytes, errno);
        // Sanitizer builds still catch a stale pointer into the chunk.
        ASAN_POISON_MEMORY_REGION(chunk, r.chunk_size);
        r.committed[index] = 0;
        ++r.free_chunks;
        allocated_ -= bytes;
        Cache_manager::instance().remove_allocated(r.chunk_size);
        return;
    }
    platform::log_printf("Store_buffer_alloc_impl::deallocate(%p, %u): no region found", ptr, bytes);
}

void Store_buffer_alloc_impl::protect(void* ptr, uint32_t bytes, bool read_only) {
    Unique_lock lock(mutex_);
    NAVCORE_CHECK_CALL(mprotect(ptr, bytes, read_only ? PROT_READ : PROT_READ | PROT_WRITE) == 0);
}

uint64_t Store_buffer_alloc_impl::allocated_bytes() {
    Unique_lock lock(mutex_);
    return allocated_;
}

std::vector<Store_buffer_alloc_impl::Region_info> Store_buffer_alloc_impl::regions() {
    Unique_lock lock(mutex_);
    std::vector<Region_info> out;
    for (auto it = regions_.rbegin(); it != regions_.rend(); ++it)
        out.push_back({it->base, it->chunk_size, it->free_chunks});
    return out;
}

}  // namespace navcore
