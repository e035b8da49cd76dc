/*
 * Shares one report record across threads, guarded by a mutex. report_close_save bumps a counter,
 * stores the outcome and wakes every waiter. A waiter passes the count it read before asking for
 * the close and returns as soon as the count differs from it.
 */
#include "zozodi/framework/CloseSaveReport.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zozodi {
namespace {

struct Reports {
    std::mutex lock;
    std::condition_variable reported;
    bool expected = false;
    // Counts reports, so that a waiter takes only one made after it asked.
    uint64_t count = 0;
    CloseSaveOutcome last;
};

Reports& reports() {
    static Reports* state = new Reports;  // waiters may outlive static destruction
    return *state;
}

}  // namespace

void expect_close_save_reports(bool expect) {
    Reports& r = reports();
    std::lock_guard<std::mutex> guard(r.lock);
    r.expected = expect;
}

bool close_save_reports_expected() {
    Reports& r = reports();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.expected;
}

void report_close_save(const CloseSaveOutcome& outcome) {
    Reports& r = reports();
    {
        std::lock_guard<std::mutex> guard(r.lock);
        ++r.count;
        r.last = outcome;
    }
    // Notified after the guard is released, so woken waiters do not block at once on the lock
    // still held here.
    r.reported.notify_all();
}

uint64_t close_save_reports_made() {
    Reports& r = reports();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.count;
}

std::optional<CloseSaveOutcome> wait_close_save(uint64_t made, uint32_t timeoutMs) {
    Reports& r = reports();
    std::unique_lock<std::mutex> guard(r.lock);
    // The predicate also guards against spurious wake-ups. If several reports come before the
    // waiter runs, it sees only the last one. With made 3 and two reports, the count is 5 and the
    // second outcome is returned.
    if (!r.reported.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return r.count != made; }))
        return std::nullopt;
    return r.last;
}

}  // namespace zozodi
