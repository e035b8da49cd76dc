/*
 * Counts monotonic-clock nanoseconds, so the frequency reported is a constant 10^9 ticks per
 * second.
 */
#include "platform/performance_counter.h"

#include <ctime>

namespace platform {

int64_t query_performance_counter() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t query_performance_frequency() { return 1000000000; }

}  // namespace platform
