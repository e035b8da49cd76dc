/*
 * Reads a performance counter from an installable clock, or from the platform's when none is
 * installed, and adds the intervals into Perf_timer records. Each read copies the clock's callback
 * under a mutex and calls it after unlocking. A timer whose start is 0 is stopped. Starting a
 * running timer first adds its running interval, stop adds it and clears start, and perf_timer_ms
 * turns the total ticks into milliseconds.
 */
#include "navcore/perf_timer.h"

#include <mutex>

#include "platform/performance_counter.h"

namespace navcore {
namespace {

std::mutex& clock_mutex() {
    static std::mutex m;
    return m;
}

Performance_clock& installed_clock() {
    static Performance_clock c;
    return c;
}

}  // namespace

void set_performance_clock(Performance_clock clock) {
    std::lock_guard<std::mutex> guard(clock_mutex());
    installed_clock() = std::move(clock);
}

uint64_t performance_counter_now() {
    std::function<int64_t()> counter;
    {
        std::lock_guard<std::mutex> guard(clock_mutex());
        counter = installed_clock().counter;
    }
    return static_cast<uint64_t>(counter ? counter() : platform::query_performance_counter());
}

int64_t performance_counter_frequency() {
    std::function<int64_t()> frequency;
    {
        std::lock_guard<std::mutex> guard(clock_mutex());
        frequency = installed_clock().frequency;
    }
    return frequency ? frequency() : platform::query_performance_frequency();
}

uint64_t perf_timer_start(Perf_timer& timer) {
    const uint64_t now = performance_counter_now();
    // Starting a running timer counts the interval so far as one completed interval.
    if (timer.start != 0) {
        timer.total += now - timer.start;
        ++timer.count;
    }
    timer.start = now;
    return now;
}

void perf_timer_stop(Perf_timer& timer) {
    // Stopping a stopped timer changes nothing.
    if (timer.start == 0) return;
    timer.total += performance_counter_now() - timer.start;
    ++timer.count;
    timer.start = 0;
}

float perf_timer_ms(const Perf_timer& timer) {
    int64_t frequency = performance_counter_frequency();
    // A frequency of 0 or less is treated as 1, so the division is always defined.
    if (frequency <= 0) frequency = 1;
    // Example: a total of 5000 ticks at 1000000 ticks per second gives 5 ms.
    return static_cast<float>(static_cast<float>(timer.total) * 1000.0f / static_cast<float>(frequency));
}

void clear_render_stats(Render_stats& stats) { stats = Render_stats{}; }

}  // namespace navcore
