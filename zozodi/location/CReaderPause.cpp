/*
 * Waits that a stop can cut short: a test hook when one is set, otherwise a condition variable
 * that interrupt wakes, with the flag read under the lock.
 */
#include "zozodi/location/CReaderPause.h"

#include <chrono>

namespace zozodi {

bool CReaderPause::wait(uint32_t ms) {
    if (m_Hook) {
        if (interrupted()) return false;
        m_Hook(ms);
        // Checked again after the hook, since an interrupt may come while it runs.
        return !interrupted();
    }
    std::unique_lock<std::mutex> lock(m_Lock);
    return !m_Wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_Interrupted; });
}

void CReaderPause::interrupt() {
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Interrupted = true;
    }
    // Wakes every waiter; the predicate sees the flag already set.
    m_Wake.notify_all();
}

bool CReaderPause::interrupted() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Interrupted;
}

}  // namespace zozodi
