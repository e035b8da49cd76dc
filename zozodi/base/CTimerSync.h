#pragma once
// CTimerSync: a periodic timer. start() runs a self-deleting "TimerSync"
// thread that calls onTimer(counter) once per period; the counter starts at
// 0 and counts the ticks delivered. onTimer runs on the timer's thread and
// shares no lock with the owner: what it touches must be safe from there.
//
// States: idle (no thread), running (ticking), suspended (the thread waits
// at the run gate), stopping (the thread is ending). suspend(true) in the
// middle of a period wakes the thread, which skips that tick; after
// suspend(false) the next tick comes one full period later.
//
// The thread holds a counted reference on the timer, so a started timer
// lives until stop() has ended its thread: owners call stop() when they let
// go of the timer. The timer must be held by a counted reference while it is
// started.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "zozodi/base/CRefPtr.h"
#include "zozodi/base/CRunnable.h"
#include "zozodi/base/CWinHandle.h"

namespace zozodi {

class CTimerSync : public CRunnable {
public:
    CTimerSync() = default;
    ~CTimerSync() override;

    // The timer loop (runs on the timer thread).
    int run() override;
    // Same as stop().
    void requestStop() override;
    virtual void onTimer(int counter) = 0;

    // Starts the thread when there is none (at the stored level, default
    // stack), otherwise resumes ticking.
    void start();
    void suspend(bool suspended);
    // Ends the timer thread; start() may make a new one later.
    void stop();
    // stop(), then waits until the thread's loop has ended: no onTimer runs
    // once it returns (the thread then only lets go of its reference on the
    // timer). Never from onTimer itself.
    void stopAndWait();
    // Stores the level and passes it to a running thread.
    void setPriority(int level);

    // Read at every wait: a change takes effect from the next period.
    void setPeriod(int ms) { m_Period.store(ms, std::memory_order_relaxed); }
    int period() const { return m_Period.load(std::memory_order_relaxed); }
    int priority() const;
    bool isRunning() const;

private:
    enum class State { idle, running, suspended, stopping };

    std::atomic<int> m_Period{0};
    // Used by the timer thread only (one thread at a time).
    int m_Counter = 0;

    mutable std::mutex m_Lock;  // guards what follows; never held around waits or onTimer
    State m_State = State::idle;
    bool m_bThreadAlive = false;
    int m_Priority = 0;
    CRefPtr<CWinHandle> m_WakeEvent;  // auto-reset: cuts the current period short
    CRefPtr<CWinHandle> m_RunGate;    // manual-reset: closed while suspended
    std::condition_variable m_Ended;  // told when the loop has ended
};

}  // namespace zozodi
