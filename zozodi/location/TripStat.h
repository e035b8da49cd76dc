#pragma once
// TripStat: the process-wide collector of trip statistics. It listens to
// every fix the location manager delivers and keeps the distance travelled,
// the trip time and the start of the current trip; a worker thread of its
// own, "TripStat", does the arithmetic and hands the new values to its
// listeners. A trip runs from the first valid fix after start-up or after a
// reset; nothing is stored.
//
// Threads: onLocation runs on the location delivery thread and never waits
// for the lock (a fix that finds it taken is dropped); listeners are added,
// removed and resets made on the UI side. One re-entrant lock guards the
// values, the flags and the listener list; listener nodes come from a pool
// of their own, whose lock is only ever taken inside this one.
//
// Lifetime: the worker starts with the first valid fix and runs until the
// program's orderly exit stops it and waits for it (the location manager's
// exit step), or, failing that, until the destructor does the same before
// anything the worker reads goes. After that no fix is processed.
#include <cstdint>
#include <functional>

#include "navcore/mutex.h"
#include "platform/handle.h"
#include "zozodi/base/CRefPtr.h"
#include "zozodi/base/CRunnable.h"
#include "zozodi/base/CWinHandle.h"
#include "zozodi/location/CLocationFix.h"
#include "zozodi/location/ILocationListener.h"
#include "zozodi/location/ITripStatListener.h"
#include "zozodi/location/TripStatRecord.h"

namespace zozodi {

class CLocationManager;
class CThread;

class TripStat : public CRunnable, public ILocationListener {
public:
    // How the worker waits for its wake event: true when the event was
    // signalled, false when the time ran out. Tests hand in their own.
    using Wait = std::function<bool(platform::Handle event, uint32_t ms)>;

    static constexpr uint32_t wake_timeout_ms = 1000;
    // Fixes faster than this move the trip's position (km/h).
    static constexpr double moving_speed_kmh = 3.0;
    // Longer steps are jumps, not travel (metres).
    static constexpr double max_step_m = 1000.0;
    // Longer gaps between fixes are not trip time (seconds).
    static constexpr double max_gap_s = 25.0;

    // The program's collector, registered with the program's location
    // manager; made on first use, destroyed at exit.
    static TripStat& instance();
    // The exit step: stops the program's collector when there is one.
    static void shutdownInstance();

    // Registers with `manager` when one is given. An empty `wait` waits on
    // the event itself.
    explicit TripStat(CLocationManager* manager, Wait wait = {});
    ~TripStat() override;
    TripStat(const TripStat&) = delete;
    TripStat& operator=(const TripStat&) = delete;

    // Not owned. The listener added last is called first; one added twice
    // is called twice and removed once per call.
    void addListener(ITripStatListener* listener);
    void removeListener(ITripStatListener* listener);
    // Zeroes the distance and the time; the next valid fix starts a new
    // trip. With `notify` the listeners get the zeroed record (with the old
    // start) at once, on the calling thread.
    void reset(bool notify);
    TripStatRecord record() const;

    void onLocation(const CLocationFix& fix) override;
    void onSatellites(int, int, const int32_t*, const CSatelliteInfo*) override {}

    // The worker's body.
    int run() override;

    // Stops the worker and waits until its thread has ended; fixes after it
    // are not processed. Later calls do nothing. Not from a listener.
    void shutdown();
    // Whether the worker thread has been started and not yet stopped.
    bool isWorkerRunning() const;

    struct ListenerNode;

private:
    void notifyLocked();

    CLocationManager* m_pManager;
    Wait m_Wait;

    mutable navcore::CMutex m_Lock;
    bool m_bRunning = false;
    bool m_bResetRequested = false;
    bool m_bFixPending = false;
    bool m_bShutDown = false;
    CLocationFix m_PreviousFix;
    CLocationFix m_MovingFix;
    int64_t m_PreviousTick = 0;
    int64_t m_LastTick = 0;
    TripStatRecord m_Record;
    CRefPtr<CWinHandle> m_WakeEvent;
    ListenerNode* m_Listeners = nullptr;
    CThread* m_pThread = nullptr;
};

}  // namespace zozodi
