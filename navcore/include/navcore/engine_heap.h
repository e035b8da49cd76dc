#pragma once
// The engine heap as an object: the pool, heap 0 and the out-of-memory
// sequence. The process has one (behind navcore_new_impl and friends); tests
// make their own over a backend they control.
#include <cstddef>

#include "navcore/heap_backend.h"
#include "navcore/out_of_memory_handler.h"
#include "navcore/small_block_pool.h"

namespace navcore {

class Engine_heap {
public:
    // Precedes the caller's bytes of navcore_new_impl and holds the block's
    // total size. 16 bytes keep the caller's pointer 16-byte aligned.
    static constexpr size_t header_size = 16;
    // Largest caller size of new_block that the pool serves (240).
    static constexpr size_t max_pooled_object = Small_block_pool::max_block - header_size;

    // Without the pool every block goes to the backend; sanitizer builds use
    // that so that each block stays visible to them. With thread caches the
    // pool keeps a cache of free blocks for each thread (see
    // Small_block_pool): the heap must then outlive the threads that use it,
    // or each of them must call flush_thread_cache().
    constexpr Engine_heap(Heap_backend& backend, bool use_pool, bool thread_caches = false)
        : backend_(&backend), pool_(backend), use_pool_(use_pool), thread_caches_(use_pool && thread_caches) {}

    // navcore_new_impl / navcore_delete_impl.
    void* new_block(size_t size);
    void delete_block(void* p) noexcept;
    // navcore_heap_alloc / navcore_heap_free.
    void* allocate(size_t size) noexcept;
    void free(void* p, size_t size) noexcept;

    Out_of_memory_handler& new_handler() { return new_handler_; }
    // Returns this thread's cached blocks to the shared pool.
    void flush_thread_cache() { pool_.flush_thread_cache(); }

private:
    void* take(size_t size) noexcept;
    void give_back(void* block, size_t size) noexcept;

    Heap_backend* backend_;
    Small_block_pool pool_;
    Out_of_memory_handler new_handler_;
    bool use_pool_;
    bool thread_caches_;
};

}  // namespace navcore
