#pragma once
// CGPSAPIDevice: the system GPS driver as one provider sees it. It opens the
// driver with a new-location and a device-state event and, while open, runs
// a poll thread that answers each new-location signal: it asks the driver
// for its latest position (at most 2 s old) and hands the owner's listener a
// fix and a satellite report.
//
// A record may hold a position without speed or course: gpsd reports what
// the receiver's latest sentences carried (a receiver that never sends RMC,
// or a stream joined mid-way, gives positions alone). Such a fix keeps the
// speed and heading of the last record of this session that had them, so
// a moving car's heading does not snap to north for one fix; before any
// record had them they are 0.
//
// The poll thread lives only while the device is open: close() ends and
// joins it before the driver's device is closed, so the thread never reads
// a closed device, and a provider that is stopped (or was never started)
// holds up no wait for the program's threads.
#include <memory>
#include <mutex>

#include "platform/gps_driver.h"
#include "platform/handle.h"
#include "zozodi/base/CRefPtr.h"

namespace zozodi {

class CDrawer;
class CFrameFSM;
class CLocationProvider;
class CThread;
struct CLocationFix;

class CGPSAPIDevice {
public:
    // The largest age of a position the poll thread accepts.
    static constexpr uint32_t max_position_age_ms = 2000;
    // Priority level of the poll thread.
    static constexpr int poll_thread_level = 1;

    // A driver that is null or not loaded leaves the device not loaded.
    CGPSAPIDevice(CLocationProvider& owner, std::shared_ptr<platform::Gps_driver> driver);
    ~CGPSAPIDevice();
    CGPSAPIDevice(const CGPSAPIDevice&) = delete;
    CGPSAPIDevice& operator=(const CGPSAPIDevice&) = delete;

    bool isLoaded() const { return m_Loaded; }
    bool isOpen() const;
    // False when not loaded or when the driver cannot open; true when open,
    // also when it was open already.
    bool open();
    // Ends the poll thread, then closes the driver's device.
    void close();

    CRefPtr<CFrameFSM> infoFSM();
    CRefPtr<CDrawer> infoDrawer();

    // The fix of a driver record, built into a fresh fix.
    static void positionToFix(const platform::Gps_position& position, CLocationFix& fix);

private:
    class PollRunnable;
    friend class PollRunnable;

    // One new-location signal: fetch, convert, deliver.
    void pollOnce();
    void deliverSatellites(const platform::Gps_position& position);
    // Fills in a fix's missing speed and heading from the session's last
    // record that had them, and remembers those the record has.
    void carryMotion(const platform::Gps_position& position, CLocationFix& fix);

    CLocationProvider& m_Owner;
    std::shared_ptr<platform::Gps_driver> m_Driver;
    bool m_Loaded = false;
    platform::Handle m_ExitEvent = nullptr;         // manual reset
    platform::Handle m_NewLocationEvent = nullptr;  // auto reset
    platform::Handle m_DeviceStateEvent = nullptr;  // auto reset

    // open and close come from the application's threads; the poll thread
    // reads the device only between them.
    mutable std::mutex m_OpenGuard;
    platform::Gps_device* m_Device = nullptr;
    CThread* m_PollThread = nullptr;

    // The session's last speed (m/s) and heading (radians): written by
    // open() before the poll thread starts, then by the poll thread only.
    bool m_HasSpeed = false;
    bool m_HasHeading = false;
    double m_LastSpeed = 0.0;
    double m_LastHeading = 0.0;

    std::mutex m_ScreenGuard;
    CRefPtr<CFrameFSM> m_InfoFSM;
    CRefPtr<CDrawer> m_InfoDrawer;
};

}  // namespace zozodi
