#pragma once
// Standard-library allocator over the engine heap's sized interface, for the
// engine's strings and containers.
#include <cstddef>
#include <new>

#include "navcore/heap.h"

namespace navcore {

template <class T>
struct Heap_allocator {
    using value_type = T;

    Heap_allocator() noexcept = default;
    template <class U>
    Heap_allocator(const Heap_allocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        void* p = navcore_heap_alloc(n * sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) noexcept { navcore_heap_free(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const Heap_allocator<U>&) const noexcept { return true; }
};

}  // namespace navcore
