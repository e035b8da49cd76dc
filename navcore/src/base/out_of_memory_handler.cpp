#include "navcore/out_of_memory_handler.h"

#include <new>

namespace navcore {

void Out_of_memory_handler::handle(size_t size) {
    if (size > give_up_size) throw std::bad_alloc();

    if (last_size_.exchange(size, std::memory_order_acq_rel) != size) failures_.store(0, std::memory_order_release);
    if (failures_.fetch_add(1, std::memory_order_acq_rel) + 1 > max_retries) {
        failures_.store(0, std::memory_order_release);
        throw std::bad_alloc();
    }

    // The memory division of the device has no counterpart here; what is left
    // is asking the caches for the request and a margin.
    Memory_release_hook hook = hook_.load(std::memory_order_acquire);
    if (!hook) hook = memory_release_hook();
    if (hook) hook(size + release_margin);
}

}  // namespace navcore
