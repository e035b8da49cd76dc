#include "platform/log.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// Constant-initialised so that logging works during static initialisation of
// other files.
struct Log_state {
    std::mutex mutex;
    Log_options options;
    FILE* file = nullptr;
    std::string file_path;
    std::chrono::steady_clock::time_point last_flush{};
    // Lines written since the last flush; the flusher writes them out one
    // period later at most, so that the last lines before a quiet spell
    // reach the file too.
    bool unflushed = false;
    bool flusher_started = false;
    std::condition_variable wake_flusher;
    Log_observer observer;
};

Log_state& state() {
    static Log_state* s = new Log_state;  // never destroyed: logging may run in exit handlers
    return *s;
}

// Whether a line can go anywhere: a writer is switched on or an observer is
// installed. Read without the lock before anything is formatted, so that a
// call nobody listens to costs one load; written under the lock whenever
// the writers or the observer change.
constinit std::atomic<bool> listening{true};

void update_listening_locked(const Log_state& s) {
    bool writer = s.options.enabled && (s.options.console || !s.options.file_path.empty());
    listening.store(writer || static_cast<bool>(s.observer), std::memory_order_relaxed);
}

void run_flusher(Log_state& s) {
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
        const unsigned period = s.options.flush_period_ms > 0 ? s.options.flush_period_ms : 1000;
        s.wake_flusher.wait_for(lock, std::chrono::milliseconds(period));
        if (s.file && s.unflushed) {
            fflush(s.file);
            s.unflushed = false;
            s.last_flush = std::chrono::steady_clock::now();
        }
    }
}

void open_file_locked(Log_state& s) {
    if (s.file_path == s.options.file_path) return;
    if (s.file) fclose(s.file);
    s.file = nullptr;
    s.unflushed = false;
    s.file_path = s.options.file_path;
    if (s.file_path.empty()) return;
    // Only the user may read the log: it tells where and how the program ran.
    int fd = open(s.file_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    s.file = fdopen(fd, "a");
    if (!s.file) {
        close(fd);
        return;
    }
    if (!s.flusher_started) {
        // Lives as long as the process, like the state it flushes; never
        // counted among the program's threads.
        s.flusher_started = true;
        std::thread([&s] { run_flusher(s); }).detach();
    }
}

}  // namespace

void log_vprintf(const char* format, va_list args) {
    if (!listening.load(std::memory_order_relaxed)) return;
    Log_state& s = state();
    char text[max_log_line];
    int n = vsnprintf(text, sizeof text, format ? format : "(null)", args);
    if (n < 0) return;
    size_t len = static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1;
    while (len > 0 && (text[len - 1] == '\n' || text[len - 1] == '\r')) text[--len] = 0;

    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    char stamp[48];
    snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03ld [%ld] ", local.tm_hour, local.tm_min, local.tm_sec,
             ts.tv_nsec / 1000000, static_cast<long>(syscall(SYS_gettid)));

    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.observer) s.observer(std::string_view(text, len));
    if (!s.options.enabled) return;
    if (s.options.console) fprintf(stderr, "%s%.*s\n", stamp, static_cast<int>(len), text);
    open_file_locked(s);
    if (s.file) {
        fprintf(s.file, "%s%.*s\n", stamp, static_cast<int>(len), text);
        auto now = std::chrono::steady_clock::now();
        if (now - s.last_flush >= std::chrono::milliseconds(s.options.flush_period_ms)) {
            fflush(s.file);
            s.last_flush = now;
            s.unflushed = false;
        } else {
            s.unflushed = true;
        }
    }
}

void log_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    log_vprintf(format, args);
    va_end(args);
}

void configure_log(const Log_options& options) {
    Log_state& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.options = options;
    update_listening_locked(s);
    open_file_locked(s);
    s.wake_flusher.notify_all();  // a new period counts from now
}

Log_options log_options() {
    Log_state& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.options;
}

void flush_log() {
    Log_state& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.file) fflush(s.file);
    s.unflushed = false;
    fflush(stderr);
}

void set_log_observer(Log_observer observer) {
    Log_state& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.observer = std::move(observer);
    update_listening_locked(s);
}

}  // namespace platform
