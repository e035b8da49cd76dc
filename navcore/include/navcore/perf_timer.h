#pragma once
// Accumulating timers of the engine, in performance-counter ticks, and the
// statistics block of one render.
#include <cstdint>
#include <functional>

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

// The counter the timers read: the platform's performance counter unless a
// test installs another. Either function may be left empty to keep the
// platform's.
struct Performance_clock {
    std::function<int64_t()> counter;
    std::function<int64_t()> frequency;  // counts per second
};
void set_performance_clock(Performance_clock clock);
uint64_t performance_counter_now();
int64_t performance_counter_frequency();

// Starts the timer (a running one first adds its time and counts once);
// returns the counter value.
uint64_t perf_timer_start(Perf_timer& timer);
// Adds the time since the start and counts once; nothing when not running.
void perf_timer_stop(Perf_timer& timer);
// The total in milliseconds, single precision; a frequency that is not
// positive counts as 1.
float perf_timer_ms(const Perf_timer& timer);
void clear_render_stats(Render_stats& stats);

}  // namespace navcore
