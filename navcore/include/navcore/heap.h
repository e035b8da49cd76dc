#pragma once
// The engine heap: every object allocation of the program goes through
// navcore_new_impl / navcore_delete_impl; the engine's containers and strings
// use the sized pair navcore_heap_alloc / navcore_heap_free.
//
// Blocks of at most Small_block_pool::max_block bytes (with the 16-byte
// header of navcore_new_impl) come from the small-block pool, larger ones
// from heap 0, the C library heap. See engine_heap.h for the pieces.
#include <cstddef>

// Returns null for size 0; otherwise never null: after a failure the memory
// release hook runs and the allocation is retried, until std::bad_alloc at
// the 23rd failure of one size or at once for a request over 1 GiB.
void* navcore_new_impl(size_t size);
// Null is allowed.
void navcore_delete_impl(void* p);

// Null for size 0 or on failure (logged); no retry.
void* navcore_heap_alloc(size_t size);
// `size` must be the size the block was allocated with.
void navcore_heap_free(void* p, size_t size);

namespace navcore {

class Heap_backend;

// Number of heap slots; the program uses heap 0 only.
constexpr unsigned navcore_heap_last = 3;

// The heap of a slot. Every slot is the C library heap here: there is no
// system heap that takes address-space callbacks. An index of
// navcore_heap_last or more fails an engine check.
Heap_backend& navcore_get_heap(unsigned heap);

// Called when an allocation of the engine heap fails, with the number of
// bytes to give back (the request plus 1 MiB). The cache manager installs
// its forced shrink here; until then nothing is released and the retries
// only wait for other threads to free memory.
using Memory_release_hook = void (*)(size_t bytes);
void set_memory_release_hook(Memory_release_hook hook);
Memory_release_hook memory_release_hook();

}  // namespace navcore
