#pragma once
// High-resolution counter for measuring short intervals (the program's clock
// for time-outs and stamps is tick_count_ms in platform/clock.h).
#include <cstdint>

namespace platform {

int64_t query_performance_counter();
int64_t query_performance_frequency();  // counts per second

}  // namespace platform
