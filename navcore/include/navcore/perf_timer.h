#pragma once
// Accumulating timers of the engine, in performance-counter ticks, and the
// statistics block of one render.
#include <cstdint>

namespace navcore {

struct Perf_timer {
    uint64_t start = 0;  // counter value when started; 0: not running
    uint64_t total = 0;  // accumulated ticks
    uint32_t count = 0;  // times stopped (or restarted while running)
};

// The statistics of one render: ten counters, then 25 timers (what runs or
// adds to each is the render pass's business).
struct Render_stats {
    static constexpr int counter_count = 10;
    static constexpr int timer_count = 25;
    int32_t counters[counter_count] = {};
    alignas(8) Perf_timer timers[timer_count] = {};
};

}  // namespace navcore
