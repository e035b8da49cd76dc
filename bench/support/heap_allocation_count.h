#pragma once
// Counts the engine heap's allocations through the linker's --wrap of its two
// entry points (bench/CMakeLists.txt lists the benchmarks linked that way):
// every operator new of the program and every engine container allocation
// passes one of them. Include it in one source file of such a benchmark only:
// it defines the wrappers.
#include <atomic>
#include <cstddef>

namespace navbench {
inline std::atomic<long> heap_allocations{0};
}  // namespace navbench

// The wrapped symbols are the mangled names of navcore_new_impl(size_t)
// and navcore_heap_alloc(size_t).
extern "C" {
void* __real__Z16navcore_new_implm(size_t size);
void* __wrap__Z16navcore_new_implm(size_t size) {
    navbench::heap_allocations.fetch_add(1, std::memory_order_relaxed);
    return __real__Z16navcore_new_implm(size);
}
void* __real__Z18navcore_heap_allocm(size_t size);
void* __wrap__Z18navcore_heap_allocm(size_t size) {
    navbench::heap_allocations.fetch_add(1, std::memory_order_relaxed);
    return __real__Z18navcore_heap_allocm(size);
}
}
