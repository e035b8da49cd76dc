/*
 * Runs a periodic timer on its own self-deleting thread. run() waits at the run gate, then waits
 * on the wake event for one period, and calls onTimer only when the period ran out and the state
 * is still running. start, suspend and stop change the state under m_Lock and set or reset the two
 * events. The loop reads the state only under that lock. When it ends, it clears m_bThreadAlive
 * and notifies m_Ended, which is what stopAndWait waits for.
 */
#include "zozodi/base/CTimerSync.h"

#include "platform/event.h"
#include "platform/log.h"
#include "platform/wait.h"
#include "zozodi/base/CThread.h"

namespace zozodi {

CTimerSync::~CTimerSync() = default;

int CTimerSync::run() {
    for (;;) {
        // Local counted copies let the waits below run without the lock and without reading the
        // members.
        CRefPtr<CWinHandle> gate;
        CRefPtr<CWinHandle> wake;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            // Stopping, or a missing event, ends the loop. It resets the state first, so a later
            // start() creates a fresh thread.
            if (m_State == State::stopping || !m_RunGate || !m_WakeEvent) {
                m_State = State::idle;
                m_bThreadAlive = false;
                m_Ended.notify_all();
                return 0;
            }
            gate = m_RunGate;
            wake = m_WakeEvent;
        }
        platform::wait_forever(gate->handle());
        const int period = m_Period.load(std::memory_order_relaxed);
        // Woken before the period ended: suspended or stopped, no tick.
        if (platform::wait_for(wake->handle(), period > 0 ? static_cast<uint32_t>(period) : 0)) continue;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            // A suspend or stop that came between the wait and this check cancels the tick.
            if (m_State != State::running) continue;
        }
        onTimer(m_Counter);
        // Counted only for ticks that were delivered.
        ++m_Counter;
    }
}

void CTimerSync::requestStop() { stop(); }

void CTimerSync::start() {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_bThreadAlive) {
        // Suspended, or stopping but not yet ended: the same thread goes on.
        m_State = State::running;
        platform::event_set(m_RunGate->handle());
        return;
    }
    // The wake event starts unsignalled and resets itself after each wake; the run gate starts
    // open and stays set until suspend resets it.
    m_WakeEvent = CWinHandle::createEvent(false, false);
    m_RunGate = CWinHandle::createEvent(true, true);
    m_State = State::running;
    m_bThreadAlive = true;
    // The new thread's loop waits for this lock, so it starts in a settled state.
    if (!CThread::create(this, "TimerSync", true, m_Priority, 0)) {
        // Back to idle, so a later start() tries again with new events.
        platform::log_printf("CTimerSync::start(): no timer thread");
        m_State = State::idle;
        m_bThreadAlive = false;
    }
}

void CTimerSync::suspend(bool suspended) {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (suspended && m_State == State::running) {
        m_State = State::suspended;
        // The wake comes first, so a loop in its period wait returns without ticking; the gate is
        // then closed, so the next pass waits there.
        platform::event_set(m_WakeEvent->handle());
        platform::event_reset(m_RunGate->handle());
    } else if (!suspended && m_State == State::suspended) {
        m_State = State::running;
        platform::event_set(m_RunGate->handle());
    }
}

void CTimerSync::stop() {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_bThreadAlive || m_State == State::stopping) return;
    m_State = State::stopping;
    // Both events are set, so the loop leaves whichever wait it is in and reaches the state check
    // at the top.
    platform::event_set(m_RunGate->handle());
    platform::event_set(m_WakeEvent->handle());
}

void CTimerSync::stopAndWait() {
    stop();
    std::unique_lock<std::mutex> lock(m_Lock);
    // The predicate returns at once when no thread was alive and covers spurious wakeups.
    m_Ended.wait(lock, [this] { return !m_bThreadAlive; });
}

void CTimerSync::setPriority(int level) {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Priority = level;
    // While the loop has not ended, its thread object exists.
    if (m_bThreadAlive) {
        if (CThread* t = thread()) t->setPriority(level);
    }
}

int CTimerSync::priority() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Priority;
}

bool CTimerSync::isRunning() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_State == State::running;
}

}  // namespace zozodi
