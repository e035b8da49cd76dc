// Makes the engine heap the program's operator new and delete. Linked into
// every executable (not archived) when NAV_ENGINE_HEAP_OPERATOR_NEW is on, so
// that the definitions win over the C++ library's whatever the link order.
#include <cstdlib>
#include <new>

#include "navcore/heap.h"

namespace {

// operator new owes a distinct pointer even for 0 bytes.
void* engine_new(std::size_t size) { return navcore_new_impl(size ? size : 1); }

void* engine_new_nothrow(std::size_t size) noexcept {
    try {
        return engine_new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Over-aligned types are rare (SIMD buffers); they bypass the engine heap,
// whose header only promises 16 bytes.
void* aligned_new(std::size_t size, std::align_val_t alignment) {
    std::size_t align = static_cast<std::size_t>(alignment);
    if (align < sizeof(void*)) align = sizeof(void*);
    void* p = nullptr;
    if (posix_memalign(&p, align, size ? size : 1) != 0) throw std::bad_alloc();
    return p;
}

void* aligned_new_nothrow(std::size_t size, std::align_val_t alignment) noexcept {
    try {
        return aligned_new(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

void* operator new(std::size_t size) { return engine_new(size); }
void* operator new[](std::size_t size) { return engine_new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return engine_new_nothrow(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return engine_new_nothrow(size); }

void operator delete(void* p) noexcept { navcore_delete_impl(p); }
void operator delete[](void* p) noexcept { navcore_delete_impl(p); }
void operator delete(void* p, std::size_t) noexcept { navcore_delete_impl(p); }
void operator delete[](void* p, std::size_t) noexcept { navcore_delete_impl(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { navcore_delete_impl(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { navcore_delete_impl(p); }

void* operator new(std::size_t size, std::align_val_t a) { return aligned_new(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return aligned_new(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return aligned_new_nothrow(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return aligned_new_nothrow(size, a);
}

void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
