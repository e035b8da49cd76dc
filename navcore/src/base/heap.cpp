// Plain C-library heap behind the engine heap interface. The pooled engine
// heap replaces this file.
#include "navcore/heap.h"

#include <cstdlib>
#include <new>

void* navcore_new_impl(size_t size) {
    if (size == 0) return nullptr;
    void* p = std::malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}

void navcore_delete_impl(void* p) { std::free(p); }

void* navcore_heap_alloc(size_t size) { return size ? std::malloc(size) : nullptr; }

void navcore_heap_free(void* p, size_t) { std::free(p); }
