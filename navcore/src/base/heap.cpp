// The process-wide engine heap. Everything here is constant-initialised:
// as the global operator new the heap serves static initialisers of other
// files and of the C++ library, which run before any order Linux guarantees.
#include "navcore/heap.h"

#include <atomic>

#include "navcore/assert.h"
#include "navcore/engine_heap.h"

namespace {

#ifdef NAV_SANITIZED
// Sanitizers track each block of the C library heap; blocks carved out of
// pool chunks would hide overflows, use after free and leaks from them.
constexpr bool use_pool = false;
#else
constexpr bool use_pool = true;
#endif

constinit navcore::C_library_heap c_library_heap;
// Each thread keeps a cache of free small blocks: threads do not meet at the
// pool's lock on every allocation.
constinit navcore::Engine_heap engine_heap(c_library_heap, use_pool, true);
constinit std::atomic<navcore::Memory_release_hook> release_hook{nullptr};

}  // namespace

void* navcore_new_impl(size_t size) { return engine_heap.new_block(size); }

void navcore_delete_impl(void* p) { engine_heap.delete_block(p); }

void* navcore_heap_alloc(size_t size) { return engine_heap.allocate(size); }

void navcore_heap_free(void* p, size_t size) { engine_heap.free(p, size); }

namespace navcore {

Heap_backend& navcore_get_heap(unsigned heap) {
    NAVCORE_ASSERT(heap < navcore_heap_last);
    return c_library_heap;
}

void set_memory_release_hook(Memory_release_hook hook) { release_hook.store(hook, std::memory_order_release); }

Memory_release_hook memory_release_hook() { return release_hook.load(std::memory_order_acquire); }

}  // namespace navcore
