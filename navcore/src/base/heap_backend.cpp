/*
 * C_library_heap passes allocations straight to malloc and free, and ignores the size given to
 * free.
 */
#include "navcore/heap_backend.h"

#include <cstdlib>

namespace navcore {

void* C_library_heap::allocate(size_t size) noexcept { return std::malloc(size); }

void C_library_heap::free(void* block, size_t) noexcept { std::free(block); }

}  // namespace navcore
