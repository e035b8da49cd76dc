#pragma once
// What the engine heap does when memory cannot be found: give up at once on
// absurd requests, otherwise ask for memory back and let the caller retry,
// up to a fixed number of consecutive failures of one size.
#include <atomic>
#include <cstddef>

#include "navcore/heap.h"

namespace navcore {

class Out_of_memory_handler {
public:
    // Requests above this never retry.
    static constexpr size_t give_up_size = 0x40000000;
    // Failures of one size that are retried; the next one throws.
    static constexpr unsigned max_retries = 22;
    // Asked back beyond the failed request.
    static constexpr size_t release_margin = 0x100000;

    constexpr Out_of_memory_handler() = default;

    // Returns when the caller should retry; throws std::bad_alloc otherwise.
    // A success does not reset the count: only a failure of another size or
    // the throw does.
    void handle(size_t size);

    // A hook of this handler's own; null uses the process-wide one.
    void set_release_hook(Memory_release_hook hook) { hook_.store(hook, std::memory_order_release); }

private:
    std::atomic<size_t> last_size_{0};
    std::atomic<unsigned> failures_{0};
    std::atomic<Memory_release_hook> hook_{nullptr};
};

}  // namespace navcore
