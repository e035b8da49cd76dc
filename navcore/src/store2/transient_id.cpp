#include "navcore/store2/transient_id.h"

#include <atomic>

namespace navcore {

std::uint32_t next_transient_id() {
    // Constant-initialised, so it exists before any thread can draw; wraps
    // only after 2^32 draws in one run.
    static std::atomic<std::uint32_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace navcore
