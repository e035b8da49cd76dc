/*
 * Turns the GPS driver's position records into location fixes and satellite reports for the owning
 * provider. open() resets the events, clears the carried motion, opens the driver's device and
 * starts the poll runnable. Each new-location signal then runs pollOnce, which fetches a record,
 * builds a fix, delivers it and then the satellite list.
 */
#include "zozodi/location/CGPSAPIDevice.h"

#include <algorithm>
#include <cstdint>

#include "platform/event.h"
#include "platform/wait.h"
#include "zozodi/base/CRunnable.h"
#include "zozodi/base/CThread.h"
#include "zozodi/framework/CClassInfo.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CFSM.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/location/CLocationFix.h"
#include "zozodi/location/CLocationProvider.h"
#include "zozodi/location/CSatelliteInfo.h"
#include "zozodi/location/ILocationListener.h"

namespace zozodi {

namespace {

// Degrees to radians as the receiver's record is converted: in single
// precision, then widened.
double radians(double degrees) {
    // Example: 90 degrees gives 1.5707963 as a float and is widened unchanged, so the result keeps
    // only single precision.
    return static_cast<double>(static_cast<float>(degrees) * 0.017453292f);
}

// One knot is 1852 m per hour, so 10 knots give 5.144 m/s.
constexpr double metres_per_second_per_knot = 0.514444444;
// Turns a dilution into an accuracy estimate: a dilution of 1.4 gives 7 m.
constexpr double metres_per_dilution = 5.0;

}  // namespace

class CGPSAPIDevice::PollRunnable : public CRunnable {
public:
    explicit PollRunnable(CGPSAPIDevice& device) : m_Device(device) {}

    int run() override {
        // The order fixes the meaning of the index that wait_any returns: 0 exit, 1 new location,
        // 2 device state. A device-state signal is only consumed, and the loop waits again.
        const platform::Handle events[3] = {m_Device.m_ExitEvent, m_Device.m_NewLocationEvent,
                                            m_Device.m_DeviceStateEvent};
        for (;;) {
            const int which = platform::wait_any(events, 3, platform::infinite);
            if (which == 1) {
                m_Device.pollOnce();
            } else if (which != 2) {
                return 0;  // the exit event, or a failed wait
            }
        }
    }

    // The exit event is manual reset, so it stays set until the next open() and is seen even if it
    // was set before the wait.
    void requestStop() override { platform::event_set(m_Device.m_ExitEvent); }

private:
    CGPSAPIDevice& m_Device;
};

CGPSAPIDevice::CGPSAPIDevice(CLocationProvider& owner, std::shared_ptr<platform::Gps_driver> driver)
    : m_Owner(owner), m_Driver(std::move(driver)) {
    m_Loaded = m_Driver && m_Driver->loaded();
    if (!m_Loaded) return;
    m_ExitEvent = platform::event_create(true, false);
    m_NewLocationEvent = platform::event_create(false, false);
    m_DeviceStateEvent = platform::event_create(false, false);
}

CGPSAPIDevice::~CGPSAPIDevice() {
    // The poll thread waits on these handles, so close() ends it before they are closed.
    close();
    platform::close_handle(m_ExitEvent);
    platform::close_handle(m_NewLocationEvent);
    platform::close_handle(m_DeviceStateEvent);
}

bool CGPSAPIDevice::isOpen() const {
    std::lock_guard<std::mutex> guard(m_OpenGuard);
    return m_Device != nullptr;
}

bool CGPSAPIDevice::open() {
    if (!m_Loaded) return false;
    std::lock_guard<std::mutex> guard(m_OpenGuard);
    if (m_Device) return true;
    // A previous close() leaves the manual-reset exit event set; without this reset the new thread
    // would end at its first wait.
    platform::event_reset(m_ExitEvent);
    platform::event_reset(m_NewLocationEvent);
    platform::event_reset(m_DeviceStateEvent);
    // Each session starts without carried speed or heading, and this happens before the poll
    // thread can write them.
    m_HasSpeed = m_HasHeading = false;
    m_LastSpeed = m_LastHeading = 0.0;
    m_Device = m_Driver->open(m_NewLocationEvent, m_DeviceStateEvent);
    if (!m_Device) return false;
    m_PollThread = CThread::create(new PollRunnable(*this), CString("GPSAPIPoll"), false, poll_thread_level, 0);
    // On failure the device is closed and cleared, so isOpen() stays false and a later open()
    // tries again.
    if (!m_PollThread) {
        m_Driver->close(m_Device);
        m_Device = nullptr;
        return false;
    }
    return true;
}

void CGPSAPIDevice::close() {
    if (!m_Loaded) return;
    std::lock_guard<std::mutex> guard(m_OpenGuard);
    if (m_PollThread) {
        // The thread's last delivery may still be under way; it ends before
        // the device it reads goes.
        CThread::Destroy(m_PollThread, true, platform::infinite);
        m_PollThread = nullptr;
    }
    if (m_Device) {
        m_Driver->close(m_Device);
        m_Device = nullptr;
    }
}

void CGPSAPIDevice::pollOnce() {
    // Only the poll thread calls this, and close() joins that thread before
    // it clears the device, so the device stays valid for the whole call.
    platform::Gps_position position;
    // A failed fetch delivers nothing; the next signal tries again.
    if (m_Driver->get_position(m_Device, position, max_position_age_ms) != 0) return;
    if (position.valid_fields == 0) return;

    CLocationFix fix;
    // carryMotion runs after positionToFix because it reads and overwrites the speed and heading
    // that positionToFix set.
    positionToFix(position, fix);
    carryMotion(position, fix);
    if (ILocationListener* listener = m_Owner.listener()) listener->onLocation(fix);
    deliverSatellites(position);
}

void CGPSAPIDevice::positionToFix(const platform::Gps_position& p, CLocationFix& fix) {
    using namespace platform::gps_valid;
    const uint32_t valid = p.valid_fields;
    fix.receiveTime.setUtcNow();
    fix.fixTime = fix.receiveTime;
    if (valid & utc_time) {
        fix.fixTime.set(p.utc_time.year, p.utc_time.month, p.utc_time.day, p.utc_time.hour, p.utc_time.minute,
                        p.utc_time.second);
    }
    // No validity test: a record without a position reads 0/0, which the
    // location manager drops.
    fix.latitude = radians(p.latitude);
    fix.longitude = radians(p.longitude);
    // -1 marks an unknown accuracy. Either position bit together with the dilution bit replaces
    // it.
    fix.horizontalAccuracy = -1.0;
    if ((valid & (latitude | longitude)) && (valid & horizontal_dilution))
        fix.horizontalAccuracy = static_cast<double>(p.horizontal_dilution) * metres_per_dilution;
    if (valid & altitude_sea_level) {
        fix.altitude = p.altitude_sea_level;
    } else if (valid & altitude_ellipsoid) {
        fix.altitude = p.altitude_ellipsoid;
    } else {
        fix.altitude = 0.0;
    }
    fix.verticalAccuracy =
        (valid & vertical_dilution) ? static_cast<double>(p.vertical_dilution) * metres_per_dilution : -1.0;
    fix.speed = (valid & speed) ? static_cast<double>(p.speed) * metres_per_second_per_knot : 0.0;
    fix.heading = (valid & heading) ? radians(p.heading) : 0.0;
}

void CGPSAPIDevice::carryMotion(const platform::Gps_position& p, CLocationFix& fix) {
    using namespace platform::gps_valid;
    // Example: a record with 10 knots stores 5.144 m/s, and the next record without speed gets
    // 5.144 instead of the 0 that positionToFix gave.
    if (p.valid_fields & speed) {
        m_LastSpeed = fix.speed;
        m_HasSpeed = true;
    } else if (m_HasSpeed) {
        fix.speed = m_LastSpeed;
    }
    if (p.valid_fields & heading) {
        m_LastHeading = fix.heading;
        m_HasHeading = true;
    } else if (m_HasHeading) {
        fix.heading = m_LastHeading;
    }
}

void CGPSAPIDevice::deliverSatellites(const platform::Gps_position& p) {
    using namespace platform::gps_valid;
    const uint32_t valid = p.valid_fields;
    const bool inView = (valid & satellites_in_view) && p.satellites_in_view != 0;
    const bool counted = (valid & satellite_count) && p.satellite_count != 0;
    // If neither the in-view count nor the satellite count is both valid and nonzero, no satellite
    // report is sent.
    if (!inView && !counted) return;

    // The record holds at most 12 satellites in view, whatever count the
    // driver reports.
    const int nodes = inView ? static_cast<int>(std::min<uint32_t>(p.satellites_in_view, platform::gps_max_satellites)) : 0;
    CSatelliteInfo* head = allocateSatelliteInfo();
    CSatelliteInfo* tail = head;
    for (int i = 0; i < nodes; ++i) {
        CSatelliteInfo* node = head;
        // The first node is the head already allocated; each later node is appended at the tail.
        if (i > 0) {
            node = allocateSatelliteInfo();
            tail->next = node;
            tail = node;
        }
        node->prn = (valid & in_view_prn) ? static_cast<uint8_t>(p.in_view_prn[i] & 0xFF) : 0;
        node->elevation = (valid & in_view_elevation) ? static_cast<float>(p.in_view_elevation[i]) : 0.0f;
        node->azimuth = (valid & in_view_azimuth) ? static_cast<float>(p.in_view_azimuth[i]) : 0.0f;
        node->snr = (valid & in_view_snr) ? static_cast<uint8_t>(p.in_view_snr[i] & 0xFF) : 0;
    }

    int32_t usedPrns[platform::gps_max_satellites];
    for (int i = 0; i < platform::gps_max_satellites; ++i) usedPrns[i] = static_cast<int32_t>(p.satellites_used_prns[i]);
    // The used count is 0 unless the used-PRN list is valid; every slot of usedPrns is copied
    // either way.
    const int usedCount = (valid & satellites_used_prns) ? static_cast<int>(std::min<uint32_t>(p.satellite_count, INT32_MAX)) : 0;
    if (ILocationListener* listener = m_Owner.listener())
        listener->onSatellites(platform::gps_max_satellites, usedCount, usedPrns, head);
    // The list is freed as soon as the listener returns, so a listener must copy whatever it
    // keeps.
    releaseSatelliteList(head);
}

CRefPtr<CFrameFSM> CGPSAPIDevice::infoFSM() {
    std::lock_guard<std::mutex> guard(m_ScreenGuard);
    if (!m_InfoFSM) assignCast(m_InfoFSM, createFSM(findClass("zozodi.fsm.frame.NMEAInfoFSM")));
    return m_InfoFSM;
}

CRefPtr<CDrawer> CGPSAPIDevice::infoDrawer() {
    std::lock_guard<std::mutex> guard(m_ScreenGuard);
    if (!m_InfoDrawer) {
        CObject* object = BuildByName("zozodi.drawer.nmeainfo");
        assignCast(m_InfoDrawer, object);
        // An object that is not a drawer is destroyed and null is returned, so the next call
        // builds again.
        if (object && !m_InfoDrawer) destroyInstance(object->getClass(), object);
    }
    return m_InfoDrawer;
}

}  // namespace zozodi
