#pragma once
// The thread "GPSThreadProc": takes each fix the engine host hands over,
// projects it to map units, matches it to a road, writes the position and
// heading into the active map settings and tells the map-dataset listeners.
// Between fixes, while the map screen asks for it and the car moves, it
// extrapolates along the last heading for up to 10 s, each step from the
// last real fix.
#include <atomic>
#include <cstdint>

#include "navcore/mutex.h"
#include "zozodi/base/CRefPtr.h"
#include "zozodi/base/CRunnable.h"
#include "zozodi/base/CWinHandle.h"
#include "zozodi/location/CLocationFix.h"

namespace zozodi {

class CMapDataset;

class CGPSThreadProc : public CRunnable {
public:
    // How a wait of the loop ended.
    enum class Wake { Fix, Timeout };
    // Speeds from this value on (m/s) count as moving.
    static constexpr double kMovingSpeed = 0.55;
    // Extrapolation ends this long after the last fix (seconds).
    static constexpr float kExtrapolationLimit = 10.0f;
    static constexpr uint32_t kWaitMs = 100;

    explicit CGPSThreadProc(CMapDataset& host);

    int run() override;
    void requestStop() override;

    // Hands a fix over without blocking: five tries at the lock, then the
    // hand-over is dropped (false). The host's last fix stays for the next.
    bool post(const CLocationFix& fix);

    // One pass of the loop after a wait ended so, `tick` the millisecond
    // clock's reading.
    void step(Wake wake, int64_t tick);

    // Ends the loop after its current wait and waits up to `ms` for run()
    // to have returned (a run that starts later ends at once); true when it
    // has. Only for a runnable that a thread runs.
    bool stopAndWait(uint32_t ms);

    void setExtrapolate(bool on) { m_bExtrapolate.store(on, std::memory_order_relaxed); }
    bool extrapolate() const { return m_bExtrapolate.load(std::memory_order_relaxed); }
    bool isRunning() const { return m_bRunning.load(std::memory_order_acquire); }
    navcore::CMutex& lock() { return m_Lock; }

private:
    CMapDataset& m_Host;
    CRefPtr<CWinHandle> m_FixEvent;
    // Set when run() has returned.
    CRefPtr<CWinHandle> m_DoneEvent;
    CLocationFix m_FixCopy;
    navcore::CMutex m_Lock;
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bStopRequested{false};
    std::atomic<bool> m_bExtrapolate{false};

    // Loop state, touched only under m_Lock.
    bool m_bFirstValidNoted = false;
    bool m_bMoving = false;
    int32_t m_BaseX = 0;
    int32_t m_BaseY = 0;
    int64_t m_BaseTick = 0;
    float m_Speed = 0;
};

}  // namespace zozodi
