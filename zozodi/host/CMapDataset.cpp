#include "zozodi/host/CMapDataset.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <numbers>
#include <utility>
#include <vector>

#include <json/value.h>

#include "navcore/ecl.h"
#include "navcore/env.h"
#include "navcore/errors.h"
#include "navcore/global_object.h"
#include "navcore/named_mutex.h"
#include "navcore/nav_fix_position_source.h"
#include "navcore/nav_fix_route_listener.h"
#include "navcore/nav_route_guidance.h"
#include "navcore/render/render_route_display.h"
#include "navcore/render/props_reader.h"
#include "navcore/route_nav.h"
#include "navcore/router/map_fixed_pos.h"
#include "navcore/router/route_manager.h"
#include "navcore/router/router.h"
#include "navcore/router/traffic_reroute.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/jam_table.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/store_pager.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "zozodi/base/CThread.h"
#include "zozodi/base/JsonMember.h"
#include "zozodi/device/DeviceServices.h"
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

// Where a map without a position of its own starts when its metadata names
// none that can be read.
constexpr float kFallbackLatitude = 55.755775451660156f;
constexpr float kFallbackLongitude = 37.61772537231445f;

// Whether the file at the device path can be opened for reading: the pager
// reports a missing file only as a failed check, so the host asks first.
// A FIFO or a device is refused here at once, never waited on.
bool readable(const std::string& path) {
    int error = 0;
    const int fd = platform::open_regular_file(platform::to_native_path(path), O_RDONLY, 0, &error);
    if (fd < 0) {
        platform::log_printf("CMapDataset::open( %s ): %s", path.c_str(), platform::file_error_text(error).c_str());
        return false;
    }
    ::close(fd);
    return true;
}

std::string textOf(const Json::Value& value) { return value.isString() ? value.asString() : std::string(); }

CMapDataset::Hooks withDefaults(CMapDataset::Hooks hooks) {
    if (!hooks.profile) hooks.profile = &CProfile::instance();
    if (!hooks.mainSettings) hooks.mainSettings = &MainSettings::instance();
    if (!hooks.providerKind) hooks.providerKind = &currentProviderKind;
    if (!hooks.unixTimeMs) hooks.unixTimeMs = &platform::unix_time_ms;
    if (!hooks.setUnixTimeMs) hooks.setUnixTimeMs = &platform::set_unix_time_ms;
    if (!hooks.setLocalOffsetSeconds) hooks.setLocalOffsetSeconds = &platform::set_local_offset_seconds;
    return hooks;
}

}  // namespace

namespace {

struct ProgramHandOver {
    std::mutex lock;
    std::function<void()> hook;
    CMapDataset* host = nullptr;  // once the program's host exists
};

ProgramHandOver& programHandOver() {
    static ProgramHandOver handOver;
    return handOver;
}

}  // namespace

void CMapDataset::setProgramVoiceGuidanceHandOver(std::function<void()> hook) {
    ProgramHandOver& handOver = programHandOver();
    std::lock_guard<std::mutex> guard(handOver.lock);
    handOver.hook = hook;
    if (handOver.host) handOver.host->setVoiceGuidanceHandOver(std::move(hook));
}

CMapDataset& CMapDataset::instance() {
    // A function-local static: two threads that come first build one host.
    static CMapDataset host{Hooks{}};
    static const bool handOverTaken = [] {
        ProgramHandOver& handOver = programHandOver();
        std::lock_guard<std::mutex> guard(handOver.lock);
        handOver.host = &host;
        if (handOver.hook) host.setVoiceGuidanceHandOver(handOver.hook);
        return true;
    }();
    (void)handOverTaken;
    // The program's orderly exit closes the map and ends the host's threads
    // before the settings are saved.
    static const bool exitStepAdded = [] {
        addShutdownStep([] {
            CMapDataset& self = instance();
            self.close();
            self.shutdown();
        });
        return true;
    }();
    (void)exitStepAdded;
    return host;
}

CMapDataset::CListNodePool& CMapDataset::listenerNodePool() {
    static navcore::Global_object<CListNodePool> pool("pool.map-dataset.listeners");
    return *pool;
}
// Made before main, as every global object of the program.
const bool CMapDataset::s_listenerNodePoolMade = (listenerNodePool(), true);

CMapDataset::CMapDataset(Hooks hooks)
    : m_Hooks(withDefaults(std::move(hooks))),
      m_pLocationManager(m_Hooks.locationManager ? m_Hooks.locationManager : &CLocationManager::instance()),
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
        // New traffic queues a recalculation on the route manager.
        m_pTrafficReroute = std::make_unique<navcore::Traffic_reroute>(
            [this]() -> navcore::Reroute_queue* { return m_RouteManager.get(); });
        m_Jams->set_publish_listener(m_pTrafficReroute.get());
        m_pRouter = navcore::Router::create(0, env);
        m_RouteManager = navcore::Shared_ptr<navcore::Route_manager>(new navcore::Route_manager);
        m_RouteManager->set_guidance(navcore::Shared_ptr<navcore::Route_guidance>(new navcore::Nav_route_guidance));
        m_RouteManager->set_route_follower(
            navcore::Shared_ptr<navcore::Router_route_listener>(new navcore::Nav_fix_route_listener));
        m_RouteManager->set_display(navcore::Shared_ptr<navcore::Route_display>(new navcore::Render_route_display));
        env.route_manager = m_RouteManager;
        platform::log_printf("CMapDataset: loading ECL");
        navcore::Ecl::instance();  // records that booting is pending
        platform::log_printf("CMapDataset: creating GPS thread");
        m_GpsThread = new CGPSThreadProc(*this);
        if (m_Hooks.startGpsThread)
            m_bGpsThreadStarted = CThread::create(m_GpsThread.get(), CString("GPSThreadProc"), true, 0, 0) != nullptr;
    }
    // Outside the environment's lock: the router's lock is the process's
    // "router" mutex, which a route computation holds while it reads the
    // environment.
    m_pRouter->set_position_source(
        navcore::Shared_ptr<navcore::Router_position_source>(new navcore::Nav_fix_position_source));
    m_pRouter->set_route_listener(
        navcore::Shared_ptr<navcore::Router_route_listener>(new navcore::Nav_fix_route_listener));
    platform::log_printf("CMapDataset: done");
}

CMapDataset::~CMapDataset() {
    shutdown();
    m_pLocationManager->removeListener(this);
    // The holder may outlive the host in the environment.
    m_Jams->set_publish_listener(nullptr);
    // The environment must not point into a host that is gone.
    {
        navcore::Env_write_lock lock;
        navcore::Env& env = lock.env();
        if (env.product_props == &m_Props) env.product_props = nullptr;
    }
    // Not under the environment's lock: listeners read the environment
    // while the listener lock is held.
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

bool CMapDataset::openMapDataset(const CString& path) {
    navcore::exchange_map_opened(0);
    notifyListeners(0);
    m_pLocationManager->removeListener(this);
    bool opened = open(path);
    notifyListeners(1);
    return opened;
}

bool CMapDataset::open(const CString& path) {
    if (navcore::map_opened() == 1) return true;
    const std::string file = path.str();
    // The remote open command holds this lock around its call, the map
    // opening worker does not: the properties are read under it, or both
    // would fill the one record at once.
    navcore::Unique_lock openClose(navcore::navcore_global_mutexes().db_open_close);
    if (m_bPropsPending) {
        // Once per process: the product properties of the program folder.
        navcore::String props = navcore::String(platform::app_directory_device().c_str()) + "\\default.props";
        navcore::read_product_props(m_Props, props, m_PropsPath);
        m_bPropsPending = false;
    }
    navcore::Mutex_guard datasetGuard(m_DatasetLock);
    closeAllMaps();
    forgetRouteOfClosedMaps();

    platform::log_printf("CMapDataset::open( %s )", file.c_str());
    uint32_t slot = 0;
    try {
        if (!readable(file)) throw navcore::E_unable_to_open_file(file);
        slot = navcore::open_map_database(file);
    } catch (const navcore::E_unable_to_open_file&) {
        platform::log_printf("CMapDataset::open( %s ): unable to open file", file.c_str());
        return false;
    } catch (const navcore::E_incompatible_store_db_version&) {
        platform::log_printf("CMapDataset::open( %s ): incompatible db version", file.c_str());
        return false;
    }
    m_DBindex.store(int32_t(slot), std::memory_order_relaxed);
    platform::log_printf("CMapDataset::open - ne().gds->prepare(m_DBindex) - Ok");

    {
        navcore::Mutex_guard propsGuard(m_RouteManager->props_lock);
        m_RouteManager->set_map_db(slot);
    }
    if (!m_pFixedPos) {
        m_pFixedPos = std::make_unique<navcore::MapFixedPos_t>(m_pRouter->get_valid_layers());
        platform::log_printf("CMapDataset::open - new MapFixedPos_t(ne().router->get_valid_layers()) - Ok");
    }
    MapSettings* settings = nullptr;
    {
        navcore::Mutex_guard settingsGuard(m_MapSettings.profile().lock());
        settings = MapSettings::setActive(m_MapSettings, path);
        platform::log_printf("CMapDataset::open - m_MapSettings.setActive(fname) - Ok");
        readMetadata(slot, *settings);
        platform::log_printf("CMapDataset::open -   if (ne().pager->metadata(m_DBindex)) - Ok");
        m_FixX.store(settings->m_MapX.get());
        m_MatchedX.store(settings->m_MapX.get());
        m_FixY.store(settings->m_MapY.get());
        m_MatchedY.store(settings->m_MapY.get());
    }
    m_GpsHeading.store(0);
    m_MapHeading.store(0);
    m_MovingHeading.store(0);

    m_pLocationManager->addListener(this);
    CLocationFix current = m_pLocationManager->currentFix();
    if (current.horizontalAccuracy > 0) {
        navcore::Mutex_guard guard(m_FixLock);
        m_LastFix = current;
    }
    if (m_VoiceGuidanceHandOver) m_VoiceGuidanceHandOver();
    navcore::exchange_map_opened(1);
    platform::log_printf("CMapDataset::open - Ok");
    return true;
}

void CMapDataset::closeAllMaps() {
    // The routing graph keeps pages of its map pinned: they go back before
    // the map does, or the graph would later let go of pages of a closed map.
    if (m_pRouter) m_pRouter->release_graph();
    navcore::close_all_maps(*m_gds);
}

void CMapDataset::closeDamaged() {
    platform::log_printf("CMapDataset::closeDamaged()");
    navcore::exchange_map_opened(0);
    notifyListeners(0);
    m_pLocationManager->removeListener(this);
    navcore::Unique_lock openClose(navcore::navcore_global_mutexes().db_open_close);
    navcore::Mutex_guard datasetGuard(m_DatasetLock);
    closeAllMaps();
    forgetRouteOfClosedMaps();
}

void CMapDataset::forgetRouteOfClosedMaps() {
    // The roads of the current route and of the router's last route lie in
    // the maps just closed: nothing may read them now (the route's drawing,
    // route following and the route commands read the current route). The
    // routing controller routes its plan again on the new map.
    if (m_RouteManager) m_RouteManager->set_current_route(navcore::Shared_ptr<navcore::Route>());
    if (m_pRouter) m_pRouter->forget_route();
}

void CMapDataset::readMetadata(uint32_t slot, MapSettings& settings) {
    navcore::Shared_ptr<Json::Value> metadata = m_gds->pager().metadata(slot);
    if (!metadata) return;
    const Json::Value& props = jsonMember(*metadata, "props");
    // A missing key reads as 0, which keeps the corridor.
    const Json::Value& corridor = jsonMember(props, "dataset:default-mm-corridor");
    navcore::MapFixedPos_t::take_corridor_setting(corridor.isNumeric() ? corridor.asDouble() : 0.0);
    m_MapId = textOf(jsonMember(props, "map-id"));
    m_BaseMapId = textOf(jsonMember(props, "base-map-id"));
    if (settings.m_MapX.get() != MapSettings::kNoPosition && settings.m_MapY.get() != MapSettings::kNoPosition)
        return;
    GeoPointF start{kFallbackLatitude, kFallbackLongitude};
    std::string position = textOf(jsonMember(props, "dataset:default-position"));
    float lat = 0, lon = 0;
    int scale = 0;
    if (std::sscanf(position.c_str(), "%f %f 1:%d", &lat, &lon, &scale) == 3) start = {lat, lon};
    navcore::Map_point point = degreesToMap(start.lat, start.lon);
    settings.m_MapX.set(point.x);
    settings.m_MapY.set(point.y);
}

void CMapDataset::close() {
    if (navcore::map_opened() == 0) return;
    platform::log_printf("CMapDataset::close()");
    navcore::exchange_map_opened(0);
    platform::log_printf("CMapDataset::close() stopping route mgr");
    platform::flush_log();
    navcore::Env& env = navcore::Env_ref::get();
    if (env.route_manager) env.route_manager->shutdown();
    platform::log_printf("CMapDataset::close() stopping route nav");
    platform::flush_log();
    if (env.route_nav) env.route_nav->stop_dispatch_thread();
    notifyListeners(0);
    platform::log_printf("CMapDataset::close() stopping GPS");
    platform::flush_log();
    m_pLocationManager->removeListener(this);
    platform::log_printf("CMapDataset::close() waiting for map destroy");
    platform::flush_log();
    navcore::Unique_lock openClose(navcore::navcore_global_mutexes().db_open_close);
    navcore::Mutex_guard datasetGuard(m_DatasetLock);
    platform::log_printf("CMapDataset::close() before closing all maps");
    platform::flush_log();
    closeAllMaps();
    m_pFixedPos.reset();
}

navcore::obj_id CMapDataset::findIdByName(std::string_view name) const {
    if (navcore::map_opened() == 0) return 0;
    navcore::Shared_ptr<navcore::Global_dataset> dataset = navcore::Env_ref::get().dataset;
    return dataset ? dataset->find_id_by_name(name) : 0;
}

void CMapDataset::setVoiceGuidanceHandOver(std::function<void()> hook) { m_VoiceGuidanceHandOver = std::move(hook); }

void CMapDataset::addListener(IMapDatasetListener* listener) {
    if (!listener) return;
    navcore::Mutex_guard guard(m_ListenerLock);
    // Added once: a second add would have it called twice per notice.
    for (ListenerNode* node = m_Listeners; node; node = node->next)
        if (node->listener == listener) return;
    if (!m_Listeners || m_Listeners->listener->m_Priority <= listener->m_Priority) {
        ListenerNode* node = listenerNodePool().allocate();
        node->listener = listener;
        node->next = m_Listeners;
        m_Listeners = node;
        return;
    }
    ListenerNode* after = nullptr;
    for (ListenerNode* node = m_Listeners; node; node = node->next) {
        if (node->listener->m_Priority >= listener->m_Priority) after = node;
    }
    ListenerNode* node = listenerNodePool().allocate();
    node->listener = listener;
    node->next = after->next;
    after->next = node;
}

void CMapDataset::removeListener(IMapDatasetListener* listener) {
    {
        navcore::Mutex_guard guard(m_ListenerLock);
        for (ListenerNode** link = &m_Listeners; *link; link = &(*link)->next) {
            if ((*link)->listener != listener) continue;
            ListenerNode* node = *link;
            *link = node->next;
            listenerNodePool().release(node);
            break;
        }
    }
    // A notification on another thread may be inside its call: once this
    // returns, the listener is neither called nor in a call.
    m_ListenerCalls.waitUntilIdle(listener);
}

bool CMapDataset::isListed(const IMapDatasetListener* listener) const {
    for (const ListenerNode* node = m_Listeners; node; node = node->next)
        if (node->listener == listener) return true;
    return false;
}

void CMapDataset::notifyListeners(int32_t event) {
    // The listeners are called outside the lock, so that one may add or
    // remove listeners, itself included, during its call; one removed since
    // the snapshot is not called.
    std::vector<IMapDatasetListener*> snapshot;
    {
        navcore::Mutex_guard guard(m_ListenerLock);
        for (const ListenerNode* node = m_Listeners; node; node = node->next) snapshot.push_back(node->listener);
    }
    for (IMapDatasetListener* listener : snapshot) {
        CListenerCalls::Call call;
        {
            navcore::Mutex_guard guard(m_ListenerLock);
            if (!isListed(listener)) continue;
            call = m_ListenerCalls.enter(listener);
        }
        if (listener->m_Enabled.load(std::memory_order_acquire) != 0) listener->onMapDatasetEvent(event);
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

navcore::Map_point CMapDataset::degreesToMap(double latDegrees, double lonDegrees) {
    constexpr double radiansPerDegree = std::numbers::pi / 180;
    return navcore::geo_to_map_point(lonDegrees * radiansPerDegree, latDegrees * radiansPerDegree);
}

GeoDegrees CMapDataset::mapToDegrees(navcore::Map_point point) {
    constexpr double degreesPerRadian = 180 / std::numbers::pi;
    navcore::Geo_point geo = navcore::map_point_to_geo(point.x, point.y);
    return {geo.lat * degreesPerRadian, geo.lon * degreesPerRadian};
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
    CDateTime fixLocal = CDateTime::fromUnixTime(fixUtc + offset);
    CDateTime nowLocal = CDateTime::fromUnixTime(nowUtc + offset);
    if (std::abs(int(nowLocal.year) - int(fixLocal.year)) > 50 || fixLocal.year < 2011) return;
    // The device set its clock to the local time of the chosen zone. The
    // program keeps its clock in UTC, so that tracks, logs and servers get
    // true instants, and shows local time as UTC plus the chosen offset:
    // the zone applies at once, while the UTC clock only moves when the fix
    // finds it off by the tolerance.
    if (m_AppliedZoneOffset.exchange(offset, std::memory_order_relaxed) != offset) {
        const long long minutes = std::llabs(offset) / 60;
        platform::log_printf("CMapDataset: local time in the chosen zone, UTC%c%02lld:%02lld", offset < 0 ? '-' : '+',
                             minutes / 60, minutes % 60);
    }
    m_Hooks.setLocalOffsetSeconds(offset);
    if (std::llabs(fixUtc - nowUtc) < kClockTolerance) return;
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

bool open_map_dataset(const CString& path) { return CMapDataset::instance().openMapDataset(path); }

void close_map_dataset() { CMapDataset::instance().close(); }

int32_t current_db_index() { return CMapDataset::instance().currentDbIndex(); }

MapSettings* active_map_settings() { return CMapDataset::instance().activeMapSettings(); }

CLocationFix& current_location_fix(CLocationFix& out) {
    out = CMapDataset::instance().currentLocationFix();
    return out;
}

float current_heading() { return CMapDataset::instance().currentHeading(); }

float current_speed() { return float(CMapDataset::instance().currentLocationFix().speed); }

GeoPointF map_to_geo(navcore::Map_point point) {
    CMapDataset::instance();
    return CMapDataset::mapToGeo(point);
}

navcore::Map_point geo_to_map(GeoPointF geo) {
    CMapDataset::instance();
    return CMapDataset::geoToMap(geo);
}

}  // namespace zozodi
