/*
 * Runs the position thread of a map dataset. run() waits on the fix event with a timeout, and each
 * wake goes to step(). step() either takes a new fix from the host or, between fixes, extrapolates
 * the position along the heading. post() stores a fix and signals the event from another thread
 * without blocking for long. requestStop() and stopAndWait() end the loop through the stop flag
 * and the done event. m_Lock guards the base position, tick and speed that both step paths share.
 */
#include "zozodi/host/CGPSThreadProc.h"

#include <cmath>

#include "navcore/errors.h"
#include "navcore/geo_math.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/wait.h"
#include "zozodi/base/CrashReport.h"
#include "zozodi/host/CMapDataset.h"

namespace zozodi {
namespace {
// The number of immediate try_lock attempts post() makes before it gives the fix up. It does not
// wait between attempts.
constexpr int kPostTries = 5;
}

CGPSThreadProc::CGPSThreadProc(CMapDataset& host)
    : m_Host(host),
      m_FixEvent(CWinHandle::createEvent(false, false)),
      m_DoneEvent(CWinHandle::createEvent(true, false)) {}

int CGPSThreadProc::run() {
    m_bRunning.store(true, std::memory_order_release);
    while (!m_bStopRequested.load(std::memory_order_acquire)) {
        // True when signalled and false on timeout; a timeout drives extrapolation.
        bool signalled = platform::wait_for(m_FixEvent->handle(), kWaitMs);
        // requestStop sets the fix event too, so the stop flag is checked again before that wake
        // is taken for a fix.
        if (m_bStopRequested.load(std::memory_order_acquire)) break;
        try {
            step(signalled ? Wake::Fix : Wake::Timeout, platform::tick_count_ms());
        } catch (const navcore::E_store_db_error& e) {
            // Matching read a damaged page: the map is refused, the thread
            // goes on with the next fix.
            if (!report_damaged_map(e)) throw;
        }
    }
    m_bRunning.store(false, std::memory_order_release);
    platform::event_set(m_DoneEvent->handle());
    return 0;
}

void CGPSThreadProc::requestStop() {
    m_bStopRequested.store(true, std::memory_order_release);
    platform::event_set(m_FixEvent->handle());
}

bool CGPSThreadProc::stopAndWait(uint32_t ms) {
    requestStop();
    // Returns false if the thread has not finished within ms.
    return platform::wait_for(m_DoneEvent->handle(), ms);
}

bool CGPSThreadProc::post(const CLocationFix& fix) {
    for (int i = 0; i < kPostTries; ++i) {
        // try_lock keeps the posting thread from blocking while step holds the lock. If every
        // attempt fails, the fix is dropped and false is returned.
        if (!m_Lock.try_lock()) continue;
        m_FixCopy = fix;
        platform::event_set(m_FixEvent->handle());
        m_Lock.unlock();
        return true;
    }
    return false;
}

void CGPSThreadProc::step(Wake wake, int64_t tick) {
    if (wake == Wake::Fix) {
        // Held through the whole update, so extrapolation never reads a half-updated base.
        navcore::Mutex_guard guard(m_Lock);
        CLocationFix fix = m_Host.currentLocationFix();
        navcore::Map_point point = CMapDataset::geoToMap({float(fix.latitude), float(fix.longitude)});
        m_BaseX = point.x;
        m_BaseY = point.y;
        m_BaseTick = tick;
        m_Host.setFixPosition(point.x, point.y);
        m_Host.m_GpsHeading.store(float(fix.heading), std::memory_order_relaxed);
        m_Host.m_bExtrapolated.store(false, std::memory_order_relaxed);
        m_Speed = float(fix.speed);
        // A NaN speed compares false and counts as standing.
        m_bMoving = kMovingSpeed <= double(m_Speed);
        // The first fix with a positive accuracy is announced once.
        if (!m_bFirstValidNoted && fix.horizontalAccuracy > 0) {
            m_Host.notifyListeners(IMapDatasetListener::FirstValidFix);
            m_bFirstValidNoted = true;
        }
        m_Host.updateMatchedPosition();
        // Only a moving receiver updates the moving heading, so a standing one keeps the last.
        if (m_bMoving) m_Host.m_MovingHeading.store(m_Host.m_MapHeading.load());
        m_Host.storeInSettings(m_bMoving);
        m_Host.notifyListeners(IMapDatasetListener::PositionChanged);
        return;
    }
    if (!extrapolate()) return;
    // A timeout wake that finds a fix update in progress skips this round.
    navcore::Unique_lock guard(m_Lock, std::try_to_lock);
    if (!guard.owns_lock() || !m_bMoving) return;
    // Seconds since the base fix: 2500 ms gives 2.5. Once this reaches the limit, extrapolation
    // stops until the next fix sets m_bMoving.
    float dt = float(tick - m_BaseTick) * 0.001f;
    if (dt >= kExtrapolationLimit) {
        m_bMoving = false;
        return;
    }
    float angle = navcore::bearing_angle_signed(m_Host.gpsHeading());
    // The reciprocal of map_dx_distance for one unit at the base point scales speed times elapsed
    // seconds into the offset added to the base.
    float k = float(1.0 / navcore::map_dx_distance(1, m_BaseX, m_BaseY));
    // Saturated: a position at the edge of the map units (a receiver's
    // garbage) must not overflow on its way back to integers.
    int32_t x = navcore::saturated_map_unit(std::cos(angle) * k * dt * m_Speed + float(m_BaseX));
    int32_t y = navcore::saturated_map_unit(std::sin(angle) * k * dt * m_Speed + float(m_BaseY));
    m_Host.setFixPosition(x, y);
    m_Host.m_bExtrapolated.store(true, std::memory_order_relaxed);
    m_Host.updateMatchedPosition();
    m_Host.notifyListeners(IMapDatasetListener::PositionChanged);
}

}  // namespace zozodi
