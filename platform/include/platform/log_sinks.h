#pragma once
// The registry of log sinks: every writer that buffers log lines registers
// here, so that the paths that end in a crash or an exception (failed
// assertions, crash reports, shutdown) can push buffered lines out before the
// stack unwinds or the process dies. The writers behind platform::log_printf
// are registered from the start.
#include <cstdint>

namespace platform {

class LogSink {
public:
    virtual ~LogSink() = default;
    // Writes out what the sink holds. Must not throw and must not log.
    virtual void flush() = 0;
};

// One process-wide instance, made on first use and kept until the process
// ends (sinks may be flushed from exit handlers).
class LogSinkRegistry {
public:
    static constexpr unsigned flush_period_ms = 1000;

    static LogSinkRegistry& instance();

    // A sink is flushed in the order of registration until it is removed;
    // registering one twice has no effect. The sink must outlive its
    // registration.
    void add(LogSink* sink);
    void remove(LogSink* sink);

    // Flushes every sink and records the time of the flush.
    void flush();
    // Monotonic milliseconds of the last flush (0 before the first).
    uint64_t last_flush_ms() const;

private:
    LogSinkRegistry();
    struct Impl;
    Impl* impl_;
};

// Creates the registry and the clock base; true. Start-up calls it early.
bool ensure_log_sinks();
// Flushes the registry (creating it on first use).
void flush_log_sinks();

// Local wall-clock milliseconds since 1970-01-01 minus the monotonic
// milliseconds, taken once: monotonic time plus this base gives local
// wall-clock time for the log writers' stamps.
int64_t log_clock_base_ms();
// Monotonic milliseconds the base refers to.
uint64_t log_monotonic_ms();

}  // namespace platform
