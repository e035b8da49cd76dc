#pragma once
// Interlocked operations on 32-bit counters (reference counts, flags shared
// between threads). Sequentially consistent, like the system's own.
#include <atomic>
#include <cstdint>

namespace platform {

// Return the new value.
inline int32_t interlocked_increment(std::atomic<int32_t>& v) { return v.fetch_add(1) + 1; }
inline int32_t interlocked_decrement(std::atomic<int32_t>& v) { return v.fetch_sub(1) - 1; }

// Return the previous value.
inline int32_t interlocked_exchange(std::atomic<int32_t>& v, int32_t value) { return v.exchange(value); }
inline int32_t interlocked_compare_exchange(std::atomic<int32_t>& v, int32_t value, int32_t comparand) {
    v.compare_exchange_strong(comparand, value);
    return comparand;
}
inline int32_t interlocked_exchange_add(std::atomic<int32_t>& v, int32_t value) { return v.fetch_add(value); }

}  // namespace platform
