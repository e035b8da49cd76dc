#include "navcore/engine_heap.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/log.h"

namespace navcore {
namespace {

// Logging allocates the first time it runs; a failure while the log itself
// is being set up must not log again.
thread_local bool logging_failure = false;

template <typename... Args>
void log_failure(const char* format, Args... args) {
    if (logging_failure) return;
    logging_failure = true;
    platform::log_printf(format, args...);
    logging_failure = false;
}

}  // namespace

void* Engine_heap::take(size_t size) noexcept {
    if (use_pool_ && size <= Small_block_pool::max_block)
        return thread_caches_ ? pool_.allocate_cached(size) : pool_.allocate(size);
    return backend_->allocate(size);
}

void Engine_heap::give_back(void* block, size_t size) noexcept {
    if (use_pool_ && size <= Small_block_pool::max_block) {
        if (thread_caches_)
            pool_.free_cached(block, size);
        else
            pool_.free(block, size);
    } else
        backend_->free(block, size);
}

void* Engine_heap::new_block(size_t size) {
    if (size == 0) return nullptr;
    for (;;) {
        // A size whose total would wrap around is simply a failure (and one
        // far above the give-up size).
        void* block = size <= SIZE_MAX - header_size ? take(size + header_size) : nullptr;
        if (block) {
            // The whole word, not 32 bits of it: a block of 4 GiB and more
            // would otherwise be routed to the pool when deleted.
            size_t total = size + header_size;
            std::memcpy(block, &total, sizeof total);
            return static_cast<char*>(block) + header_size;
        }
        log_failure("navcore_new_impl(%zu): failed", size);
        // Blocks this thread keeps become usable as chunks of other classes.
        if (thread_caches_) pool_.flush_thread_cache();
        new_handler_.handle(size);
    }
}

void Engine_heap::delete_block(void* p) noexcept {
    if (!p) return;
    char* block = static_cast<char*>(p) - header_size;
    size_t total;
    std::memcpy(&total, block, sizeof total);
    give_back(block, total);
}

void* Engine_heap::allocate(size_t size) noexcept {
    if (size == 0) return nullptr;
    void* block = take(size);
    if (!block) log_failure("navcore_heap_alloc(%zu, %d): error %d", size, 0, errno);
    return block;
}

void Engine_heap::free(void* p, size_t size) noexcept {
    if (p) give_back(p, size);
}

}  // namespace navcore
