/*
 * Clock readings in milliseconds: monotonic ticks, and a wall clock that the program moves by
 * keeping an offset from the system's real-time clock instead of setting that clock. The local
 * zone offset follows the system's rules unless the program fixed one.
 */
#include "platform/clock.h"

#include <atomic>
#include <ctime>

namespace platform {
namespace {

std::atomic<int64_t> wall_offset_ms{0};
// The program's own zone; the system's rules apply while it is unset.
std::atomic<bool> local_offset_set{false};
std::atomic<int64_t> local_offset{0};

int64_t now_ms(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    // Whole seconds times 1000 plus the truncated part below a second: 12 s and 345678901 ns give
    // 12345.
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

int64_t tick_count_ms() { return now_ms(CLOCK_MONOTONIC); }

int64_t coarse_tick_count_ms() { return now_ms(CLOCK_MONOTONIC_COARSE); }

int64_t unix_time_ms() { return now_ms(CLOCK_REALTIME) + wall_offset_ms.load(std::memory_order_relaxed); }

void set_unix_time_ms(int64_t ms) {
    // Example: the system reads 1000 and the program asks for 5000, so 4000 is kept and later
    // readings run on from 5000.
    wall_offset_ms.store(ms - now_ms(CLOCK_REALTIME), std::memory_order_relaxed);
}

int64_t local_offset_seconds(int64_t unix_seconds) {
    // The acquire pairs with the release in set_local_offset_seconds, so a set flag means the
    // offset stored before it is seen.
    if (local_offset_set.load(std::memory_order_acquire)) return local_offset.load(std::memory_order_relaxed);
    time_t t = static_cast<time_t>(unix_seconds);
    tm local{};
    if (!localtime_r(&t, &local)) return 0;
    return local.tm_gmtoff;
}

void set_local_offset_seconds(int64_t seconds) {
    local_offset.store(seconds, std::memory_order_relaxed);
    local_offset_set.store(true, std::memory_order_release);
}

void use_system_time_zone() { local_offset_set.store(false, std::memory_order_release); }

}  // namespace platform
