/*
 * Runs an autosave thread: run() waits on the stop event for period() milliseconds and saves only
 * when that wait times out; any other wait result, or a missing stop event, ends the thread with
 * 0.
 */
#include "zozodi/bookmarks/CAutosaveRunnable.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/event.h"
#include "platform/wait.h"

namespace zozodi {

CAutosaveRunnable::CAutosaveRunnable(uint32_t periodMs, Save save)
    : m_Period(periodMs), m_StopEvent(CWinHandle::createEvent(false, false)), m_Save(std::move(save)) {}

void CAutosaveRunnable::requestStop() {
    if (m_StopEvent) platform::event_set(m_StopEvent->handle());
}

int CAutosaveRunnable::run() {
    for (;;) {
        if (!m_StopEvent) return 0;
        platform::Handle stop = m_StopEvent->handle();
        if (platform::wait_any(&stop, 1, period()) != platform::wait_timeout) return 0;
        if (m_Save) m_Save();
        m_Saves.fetch_add(1, std::memory_order_relaxed);
    }
}

uint32_t CAutosaveRunnable::periodFromSeconds(float seconds) {
    if (!(seconds > 0)) return 0;
    const double ms = static_cast<double>(seconds) * 1000.0;
    if (ms >= 4294967294.0) return 4294967294u;
    // Rounds to whole milliseconds with a floor of 1, so a tiny positive period such as 0.0004 s
    // (0.4 ms, rounding to 0) still becomes 1 ms and saves.
    return std::max<uint32_t>(1u, static_cast<uint32_t>(std::lround(ms)));
}

}  // namespace zozodi
