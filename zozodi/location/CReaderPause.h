#pragma once
// CReaderPause: the waits of the NMEA reader thread (the replay's delay
// after each position, the pause after empty port reads), which a stop
// cuts short. Tests hand in a hook that records each requested wait and
// returns at once, so that no test waits on the clock.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "zozodi/base/CObjectBase.h"

namespace zozodi {

class CReaderPause : public CObjectBase {
public:
    // Called in place of waiting, with the milliseconds asked for.
    using Hook = std::function<void(uint32_t ms)>;

    CReaderPause() = default;
    explicit CReaderPause(Hook hook) : m_Hook(std::move(hook)) {}

    // Waits `ms` unless interrupted; false when interrupted (then or
    // earlier: once interrupted, every wait returns false at once).
    bool wait(uint32_t ms);
    // Any thread.
    void interrupt();
    bool interrupted() const;

private:
    Hook m_Hook;
    mutable std::mutex m_Lock;
    std::condition_variable m_Wake;
    bool m_Interrupted = false;
};

}  // namespace zozodi
