#include "zozodi/host/CMapDataset.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "navcore/ecl.h"
#include "navcore/env.h"
#include "navcore/router/map_fixed_pos.h"
#include "navcore/router/route_manager.h"
#include "navcore/router/router.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/jam_table.h"
#include "navcore/store2/map_host.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "zozodi/base/CThread.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/location/CLocationProvider.h"

namespace zozodi {
namespace {

// Map heading follows the fix heading while the accuracy is at least this.
constexpr double kLatchAccuracy = 15.0;
// The clock is left alone when GPS time is closer than this (seconds).
constexpr int64_t kClockTolerance = 30;

int currentProviderKind() {
    CRefPtr<CLocationProvider> provider = CLocationManager::instance().getProvider();
    return provider ? provider->getKind() : 0;
}

CMapDataset::Hooks withDefaults(CMapDataset::Hooks hooks) {
    if (!hooks.profile) hooks.profile = &CProfile::instance();
    if (!hooks.mainSettings) hooks.mainSettings = &MainSettings::instance();
    if (!hooks.providerKind) hooks.providerKind = &currentProviderKind;
    if (!hooks.unixTimeMs) hooks.unixTimeMs = &platform::unix_time_ms;
    if (!hooks.setUnixTimeMs) hooks.setUnixTimeMs = &platform::set_unix_time_ms;
    return hooks;
}

}  // namespace

CMapDataset& CMapDataset::instance() {
    // A function-local static: two threads that come first build one host.
    static CMapDataset host{Hooks{}};
    return host;
}

CMapDataset::CListNodePool& CMapDataset::listenerNodePool() {
    static CListNodePool pool;
    return pool;
}

CMapDataset::CMapDataset(Hooks hooks)
    : m_Hooks(withDefaults(std::move(hooks))),
      m_MapSettings(*m_Hooks.profile),
      m_Jams(new navcore::Jam_table_ref) {
    m_MapSettings.load();
    // The dataset and its pager: the ones a tool or command installed first,
    // else made now; either way there is one of each.
    m_gds = navcore::install_map_dataset();
    {
        navcore::Env_write_lock lock;
        navcore::Env& env = lock.env();
        env.product_props = &m_Props;
        env.jam_table_ref = m_Jams;
        m_pRouter = navcore::Shared_ptr<navcore::Router>(new navcore::Router(0));
        env.router = m_pRouter;
        m_RouteManager = navcore::Shared_ptr<navcore::Route_manager>(new navcore::Route_manager);
        env.route_manager = m_RouteManager;
        platform::log_printf("CMapDataset: loading ECL");
        navcore::Ecl::instance();  // records that booting is pending
        platform::log_printf("CMapDataset: creating GPS thread");
        m_GpsThread = new CGPSThreadProc(*this);
        if (m_Hooks.startGpsThread)
            m_bGpsThreadStarted = CThread::create(m_GpsThread.get(), CString("GPSThreadProc"), true, 0, 0) != nullptr;
        platform::log_printf("CMapDataset: done");
    }
}

CMapDataset::~CMapDataset() {
    shutdown();
    // The environment must not point into a host that is gone.
    navcore::Env_write_lock lock;
    navcore::Env& env = lock.env();
    if (env.product_props == &m_Props) env.product_props = nullptr;
    navcore::Mutex_guard guard(m_ListenerLock);
    while (m_Listeners) {
        ListenerNode* next = m_Listeners->next;
        listenerNodePool().release(m_Listeners);
        m_Listeners = next;
    }
}

void CMapDataset::shutdown() {
    if (m_bShutDown.exchange(true)) return;
    if (m_RouteManager) m_RouteManager->shutdown();
    if (m_bGpsThreadStarted && !m_GpsThread->stopAndWait(1000))
        platform::log_printf("CMapDataset::shutdown(): GPSThreadProc still running");
}

void CMapDataset::addListener(IMapDatasetListener* listener) {
    if (!listener) return;
    navcore::Mutex_guard guard(m_ListenerLock);
    if (!m_Listeners || m_Listeners->listener->m_Priority <= listener->m_Priority) {
        ListenerNode* node = listenerNodePool().allocate();
        node->listener = listener;
        node->next = m_Listeners;
        m_Listeners = node;
        return;
    }
    ListenerNode* after = nullptr;
    for (ListenerNode* node = m_Listeners; node; node = node->next) {
        if (node->listener == listener) return;
        if (node->listener->m_Priority >= listener->m_Priority) after = node;
    }
    ListenerNode* node = listenerNodePool().allocate();
    node->listener = listener;
    node->next = after->next;
    after->next = node;
}

void CMapDataset::removeListener(IMapDatasetListener* listener) {
    navcore::Mutex_guard guard(m_ListenerLock);
    for (ListenerNode** link = &m_Listeners; *link; link = &(*link)->next) {
        if ((*link)->listener != listener) continue;
        ListenerNode* node = *link;
        *link = node->next;
        listenerNodePool().release(node);
        return;
    }
}

void CMapDataset::notifyListeners(int32_t event) {
    navcore::Mutex_guard guard(m_ListenerLock);
    for (ListenerNode* node = m_Listeners; node;) {
        // Taken first: a listener may remove itself during its call.
        ListenerNode* next = node->next;
        if (node->listener->m_Enabled.load(std::memory_order_acquire) != 0)
            node->listener->onMapDatasetEvent(event);
        node = next;
    }
}

MapSettings* CMapDataset::activeMapSettings() { return MapSettings::getActive(m_MapSettings); }

CLocationFix CMapDataset::currentLocationFix() const {
    navcore::Mutex_guard guard(m_FixLock);
    return m_LastFix;
}

const void* CMapDataset::getMatchCandidate() const {
    navcore::MapFixedPos_t* matcher = m_pFixedPos.get();
    if (!matcher || matcher->candidates().empty()) return nullptr;
    return &matcher->candidates().front();
}

navcore::Map_point CMapDataset::geoToMap(GeoPointF geo) {
    return navcore::geo_to_map_point(double(geo.lon), double(geo.lat));
}

GeoPointF CMapDataset::mapToGeo(navcore::Map_point point) {
    navcore::Geo_point geo = navcore::map_point_to_geo(point.x, point.y);
    return {float(geo.lat), float(geo.lon)};
}

void CMapDataset::setMapFixedPosForTest(navcore::MapFixedPos_t* matcher) {
    navcore::Mutex_guard guard(m_DatasetLock);
    m_pFixedPos.reset(matcher);
}

void CMapDataset::onLocation(const CLocationFix& fix) {
    {
        navcore::Mutex_guard guard(m_FixLock);
        m_LastFix = fix;
    }
    if (!m_bValidFixSeen.load(std::memory_order_relaxed)) {
        if (!(fix.horizontalAccuracy > 0)) return;
        m_bValidFixSeen.store(true, std::memory_order_relaxed);
    }
    m_GpsThread->post(fix);
    syncClock(fix);
}

void CMapDataset::syncClock(const CLocationFix& fix) {
    if (!(fix.horizontalAccuracy > 0) || m_Hooks.providerKind() != 1) return;
    if (!m_Hooks.mainSettings->isGpsTimeSyncEnabled()) return;
    if (!fix.fixTime.isValid()) return;
    int64_t offset = m_Hooks.mainSettings->getTimeZoneOffset();
    int64_t fixUtc = fix.fixTime.toUnixTime();
    int64_t nowUtc = m_Hooks.unixTimeMs() / 1000;
    // Local time is the program's UTC clock plus the chosen offset.
    CDateTime fixLocal = CDateTime::fromUnixTime(fixUtc + offset);
    CDateTime nowLocal = CDateTime::fromUnixTime(nowUtc + offset);
    if (std::llabs(fixUtc - nowUtc) < kClockTolerance) return;
    if (std::abs(int(nowLocal.year) - int(fixLocal.year)) > 50 || fixLocal.year < 2011) return;
    platform::log_printf("CMapDataset: setting the clock from GPS time (%lld s off)", (long long)(fixUtc - nowUtc));
    m_Hooks.setUnixTimeMs(fixUtc * 1000);
}

void CMapDataset::setFixPosition(int32_t x, int32_t y) {
    m_FixX.store(x, std::memory_order_relaxed);
    m_FixY.store(y, std::memory_order_relaxed);
}

void CMapDataset::updateMatchedPosition() {
    navcore::Mutex_guard guard(m_DatasetLock);
    navcore::Map_point fixPoint = fixPosition();
    float gpsHeading = m_GpsHeading.load(std::memory_order_relaxed);
    navcore::Map_point matched = fixPoint;
    float mapHeading = gpsHeading;
    if (navcore::MapFixedPos_t* matcher = m_pFixedPos.get()) {
        CLocationFix fix = currentLocationFix();
        bool accuracyValid = fix.horizontalAccuracy > 0;
        matcher->update(fixPoint.x, fixPoint.y, navcore::bearing_angle_signed(gpsHeading), float(fix.speed),
                        float(CGPSThreadProc::kMovingSpeed), accuracyValid);
        matched = matcher->has_edge() ? matcher->snapped_point() : matcher->last_input();
        if (m_bHeadingLatch) m_bHeadingLatch = !(fix.horizontalAccuracy < kLatchAccuracy);
        mapHeading = m_bHeadingLatch ? float(fix.heading) : navcore::bearing_angle_unsigned(matcher->direction());
    }
    m_MatchedX.store(matched.x, std::memory_order_relaxed);
    m_MatchedY.store(matched.y, std::memory_order_relaxed);
    m_MapHeading.store(mapHeading, std::memory_order_relaxed);
    navcore::set_current_map_position(matched);
}

void CMapDataset::storeInSettings(bool moving) {
    MapSettings* settings = activeMapSettings();
    navcore::Mutex_guard guard(m_MapSettings.profile().lock());
    settings->m_MapX.set(m_MatchedX.load());
    settings->m_MapY.set(m_MatchedY.load());
    settings->m_Heading.set(double(moving ? m_MapHeading.load() : m_MovingHeading.load()));
}

int32_t current_db_index() { return CMapDataset::instance().currentDbIndex(); }

MapSettings* active_map_settings() { return CMapDataset::instance().activeMapSettings(); }

CLocationFix& current_location_fix(CLocationFix& out) {
    out = CMapDataset::instance().currentLocationFix();
    return out;
}

float current_heading() { return CMapDataset::instance().currentHeading(); }

GeoPointF map_to_geo(navcore::Map_point point) {
    CMapDataset::instance();
    return CMapDataset::mapToGeo(point);
}

navcore::Map_point geo_to_map(GeoPointF geo) {
    CMapDataset::instance();
    return CMapDataset::geoToMap(geo);
}

}  // namespace zozodi
