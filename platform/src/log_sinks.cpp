/*
 * Keeps a process-wide list of log sinks, starting with the built-in one that flushes log_printf's
 * writers, and flushes them all on request while recording when it did. It also gives a steady
 * millisecond clock and a fixed offset that turns that clock into local wall-clock time.
 */
#include "platform/log_sinks.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <mutex>
#include <vector>

#include "platform/log.h"

namespace platform {
namespace {

// The writers behind log_printf (stderr and the optional file).
class Builtin_log_sink final : public LogSink {
public:
    void flush() override { flush_log(); }
};

}  // namespace

struct LogSinkRegistry::Impl {
    std::mutex mutex;
    std::vector<LogSink*> sinks;
    uint64_t last_flush_ms = 0;
    Builtin_log_sink builtin;
};

LogSinkRegistry::LogSinkRegistry() : impl_(new Impl) { impl_->sinks.push_back(&impl_->builtin); }

LogSinkRegistry& LogSinkRegistry::instance() {
    static LogSinkRegistry* registry = new LogSinkRegistry;  // never destroyed: see header
    return *registry;
}

// Null is ignored and a sink already listed is not added again, so each sink is flushed at most
// once per round.
void LogSinkRegistry::add(LogSink* sink) {
    if (!sink) return;
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (std::find(impl_->sinks.begin(), impl_->sinks.end(), sink) == impl_->sinks.end())
        impl_->sinks.push_back(sink);
}

void LogSinkRegistry::remove(LogSink* sink) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    std::erase(impl_->sinks, sink);
}

// The stamp is taken before the sinks run. Each sink's flush runs with the registry mutex held, so
// a sink must not call add, remove or flush from inside it.
void LogSinkRegistry::flush() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->last_flush_ms = log_monotonic_ms();
    for (LogSink* sink : impl_->sinks) sink->flush();
}

uint64_t LogSinkRegistry::last_flush_ms() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->last_flush_ms;
}

uint64_t log_monotonic_ms() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// Computed once as local wall time in ms minus the steady clock, so base plus log_monotonic_ms()
// gives local time; e.g. wall 5,000 ms and steady 1,200 ms give a base of 3,800.
int64_t log_clock_base_ms() {
    static const int64_t base = [] {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        tm local{};
        localtime_r(&ts.tv_sec, &local);
        int64_t wall_ms = static_cast<int64_t>(ts.tv_sec + local.tm_gmtoff) * 1000 + ts.tv_nsec / 1000000;
        return wall_ms - static_cast<int64_t>(log_monotonic_ms());
    }();
    return base;
}

bool ensure_log_sinks() {
    LogSinkRegistry::instance();
    log_clock_base_ms();
    return true;
}

void flush_log_sinks() { LogSinkRegistry::instance().flush(); }

}  // namespace platform
