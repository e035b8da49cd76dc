#pragma once
// The engine heap: every object allocation of the program goes through
// navcore_new_impl / navcore_delete_impl; the engine's containers and strings
// use the sized pair navcore_heap_alloc / navcore_heap_free.
#include <cstddef>

// Returns null for size 0; otherwise never null (throws std::bad_alloc).
void* navcore_new_impl(size_t size);
// Null is allowed.
void navcore_delete_impl(void* p);

// Null for size 0 or on failure (logged).
void* navcore_heap_alloc(size_t size);
// `size` must be the size the block was allocated with.
void navcore_heap_free(void* p, size_t size);
