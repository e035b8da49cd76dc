/*
 * Decides in rounds whether to hold the power manager's keep-awake request. Each round compares
 * now with the tick time of the last movement, taken from a process-wide source that
 * setLastMovementSource replaces. run() repeats the round every periodMs until the thread's wait
 * ends the loop.
 */
#include "zozodi/device/CWakeLockThread.h"

#include <mutex>

#include "platform/clock.h"
#include "platform/log.h"
#include "zozodi/base/CThread.h"
#include "zozodi/device/CPowerManager.h"

namespace zozodi {

namespace {

std::mutex& sourceLock() {
    static std::mutex lock;
    return lock;
}
CWakeLockThread::LastMovement& source() {
    static CWakeLockThread::LastMovement fn;
    return fn;
}

}  // namespace

void CWakeLockThread::setLastMovementSource(LastMovement fn) {
    std::lock_guard<std::mutex> lock(sourceLock());
    source() = std::move(fn);
}

CWakeLockThread::CWakeLockThread() : m_StartTick(uint64_t(platform::tick_count_ms())) {}

bool CWakeLockThread::check(uint64_t now) {
    uint64_t last = m_StartTick;
    {
        std::lock_guard<std::mutex> lock(sourceLock());
        // The source is called under the lock, so setLastMovementSource cannot replace it
        // mid-call; without a source, the construction tick counts as the last movement.
        if (source()) last = source()();
    }
    // A last movement "after now" (clock read in between) is a stationary period of 0.
    const double stationary = now > last ? double(now - last) * 0.001 : 0.0;
    CPowerManager& power = power_manager();
    const bool onAc = power.isOnACPower();
    platform::log_printf("CWakeLockThread::run(): stationary period %.1lf s, ac power: %d", stationary, int(onAc));
    // Example: 1000 s stationary holds the request on mains power (limit 3600 s) but drops it on
    // battery (limit 900 s).
    const bool keep = stationary < (onAc ? acPowerLimitS : batteryLimitS);
    power.setKeepAwake(keep);
    return keep;
}

int CWakeLockThread::run() {
    for (;;) {
        check(uint64_t(platform::tick_count_ms()));
        CThread* self = thread();
        // A missing thread, or a false answer from waitAny, ends the loop with 0.
        if (!self || !self->waitAny(nullptr, periodMs)) return 0;
    }
}

}  // namespace zozodi
