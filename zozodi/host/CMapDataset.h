#pragma once
// CMapDataset: the navigation engine's composition root, one per process,
// made on the first call of any accessor. Construction makes (or takes) the
// dataset and its pager, makes the router, the route manager, the Lisp
// holder and the thread "GPSThreadProc", and publishes them in the engine
// environment with the host's product properties and jam-table holder.
//
// The host is a location listener: each fix is stored, handed to the GPS
// thread and may set the program's clock from GPS time. The position and
// headings that other threads read are atomics; the last fix is handed over
// under a small lock of its own, so no reader sees half of one fix and half
// of another.
//
// Opening binds one map database to the engine (closing every other one
// first): the pager and the dataset take it, the route manager and the map
// matcher use it, its per-map settings record becomes the active one and
// its metadata gives the map ids, the matcher's corridor and the starting
// position of a map seen for the first time. Closing stops the route work
// and guidance and closes the databases; the program does it when it shuts
// down. Both take "db_open_close", then the dataset lock.
//
// The GPS and route-manager threads run for the whole process: shutdown()
// ends them before the program's final wait for its threads; the destructor
// does the same when shutdown() did not run.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "navcore/engine_string.h"
#include "navcore/geo_math.h"
#include "navcore/mutex.h"
#include "navcore/render/product_props.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/obj_id.h"
#include "zozodi/base/CListenerCalls.h"
#include "zozodi/base/CRefPtr.h"
#include "zozodi/framework/CNodePool.h"
#include "zozodi/host/CGPSThreadProc.h"
#include "zozodi/host/IMapDatasetListener.h"
#include "zozodi/host/MapSettings.h"
#include "zozodi/location/ILocationListener.h"

namespace navcore {
class Global_dataset;
class Jam_table_ref;
class Traffic_reroute;
class MapFixedPos_t;
class Route_manager;
class Router;
}  // namespace navcore

namespace zozodi {

class CLocationManager;
class CProfile;
class MainSettings;

struct GeoPointF {
    float lat = 0;  // radians
    float lon = 0;  // radians
};

struct GeoDegrees {
    double lat = 0;
    double lon = 0;
};

class CMapDataset : public ILocationListener {
public:
    // What the host reads from its surroundings; tests hand in their own.
    struct Hooks {
        // The settings store of the per-map records and the time-sync
        // settings (the program's own when null).
        CProfile* profile = nullptr;
        MainSettings* mainSettings = nullptr;
        // Kind of the location manager's current provider (1: a live
        // receiver), 0 without a provider.
        std::function<int()> providerKind;
        // The program's UTC clock in ms and the step that sets it.
        std::function<int64_t()> unixTimeMs;
        std::function<void(int64_t)> setUnixTimeMs;
        // Makes local time UTC plus the given seconds (the chosen zone).
        std::function<void(int64_t)> setLocalOffsetSeconds;
        // Whether construction starts "GPSThreadProc".
        bool startGpsThread = true;
        // The location manager the host listens to while a map is open (the
        // program's when null).
        CLocationManager* locationManager = nullptr;
    };

    static CMapDataset& instance();

    explicit CMapDataset(Hooks hooks);
    ~CMapDataset() override;
    CMapDataset(const CMapDataset&) = delete;
    CMapDataset& operator=(const CMapDataset&) = delete;

    // Ends the route manager and "GPSThreadProc" and waits for the GPS
    // thread; later calls do nothing.
    void shutdown();

    // The entry of every caller: tells the listeners 0, leaves the location
    // manager, opens, then tells the listeners 1 (not when open throws).
    bool openMapDataset(const CString& path);
    // Opens the map at `path` (a device path) as described above. False
    // for a file that cannot be opened for reading or a store of another
    // version; a damaged map throws. With a map open, true at once.
    bool open(const CString& path);
    // Closes the map; does nothing while none is open. The route manager
    // stays stopped for the rest of the process.
    void close();
    // Closes every map because one was found damaged while in use, as an
    // opening of another map would: the listeners are told 0 and the route
    // manager stays ready for the next opening.
    void closeDamaged();
    // The dataset's id of a name while a map is open, else 0.
    navcore::obj_id findIdByName(std::string_view name) const;

    // Called after every successful opening, on the opening thread: the
    // routing controller takes the voice guidance as its message sink.
    void setVoiceGuidanceHandOver(std::function<void()> hook);
    // The same step for the program's host, set at start-up before that
    // host exists (it takes it when it is made) or after (it takes it now).
    static void setProgramVoiceGuidanceHandOver(std::function<void()> hook);

    const std::string& mapId() const { return m_MapId; }
    const std::string& baseMapId() const { return m_BaseMapId; }
    const navcore::String& propsPath() const { return m_PropsPath; }

    // ILocationListener: the fix intake (on the provider's thread).
    void onLocation(const CLocationFix& fix) override;
    void onSatellites(int, int, const int32_t*, const CSatelliteInfo*) override {}

    // Listeners, by descending priority. Each is called outside the list's
    // lock, on the notifying thread: a listener may add or remove listeners,
    // itself included, during its call. Once removeListener has returned the
    // listener is not called again and no other thread is inside a call of
    // it, so it may be destroyed; one that removes itself during its call is
    // still inside that call (see CListenerCalls).
    void addListener(IMapDatasetListener* listener);
    void removeListener(IMapDatasetListener* listener);
    void notifyListeners(int32_t event);

    // The map-matching step (on the GPS thread).
    void updateMatchedPosition();

    int32_t currentDbIndex() const { return m_DBindex.load(std::memory_order_relaxed); }
    MapSettings* activeMapSettings();
    // A copy of the last fix, taken whole.
    CLocationFix currentLocationFix() const;
    // Compass radians used for the map; 0 before the first fix.
    float currentHeading() const { return m_MapHeading.load(std::memory_order_relaxed); }
    navcore::MapFixedPos_t* getMapFixedPos() const { return m_pFixedPos.get(); }
    const void* getMatchCandidate() const;

    // Geographic radians <-> map units by the dataset's projection.
    static navcore::Map_point geoToMap(GeoPointF geo);
    static GeoPointF mapToGeo(navcore::Map_point point);
    // Positions held in degrees (route points, bookmarks, the cursor, the
    // map's default position) <-> map units. Radians are taken in double
    // precision with the exact pi/180: a single-precision factor moves a
    // point by metres (0.0174533 by some 180 units in latitude here), enough
    // to put a point on a street's centre line on its other side, so that
    // one position converted in two places linked to opposite directions.
    static navcore::Map_point degreesToMap(double latDegrees, double lonDegrees);
    static GeoDegrees mapToDegrees(navcore::Map_point point);

    navcore::Map_point fixPosition() const { return {m_FixX.load(), m_FixY.load()}; }
    navcore::Map_point matchedPosition() const { return {m_MatchedX.load(), m_MatchedY.load()}; }
    // The map-matched position the screens and the routing controller
    // start from (also published as navcore::current_map_position).
    navcore::Map_point currentPosition() const { return matchedPosition(); }
    float gpsHeading() const { return m_GpsHeading.load(std::memory_order_relaxed); }
    float movingHeading() const { return m_MovingHeading.load(std::memory_order_relaxed); }
    bool isExtrapolated() const { return m_bExtrapolated.load(std::memory_order_relaxed); }
    bool validFixSeen() const { return m_bValidFixSeen.load(std::memory_order_relaxed); }
    CGPSThreadProc& gpsThread() { return *m_GpsThread; }
    navcore::Product_props& props() { return m_Props; }
    navcore::Shared_ptr<navcore::Jam_table_ref> jams() const { return m_Jams; }
    navcore::Shared_ptr<navcore::Global_dataset> dataset() const { return m_gds; }

    // Puts a map matcher in place (the host owns it); null removes it. For
    // tests: opening a map does this otherwise.
    void setMapFixedPosForTest(navcore::MapFixedPos_t* matcher);

private:
    friend class CGPSThreadProc;

    struct ListenerNode {
        IMapDatasetListener* listener = nullptr;
        ListenerNode* next = nullptr;
        ListenerNode* poolLink = nullptr;
        void reset() {
            listener = nullptr;
            next = nullptr;
        }
    };
    using CListNodePool = CNodePool<ListenerNode, 5>;
    static CListNodePool& listenerNodePool();
    static const bool s_listenerNodePoolMade;  // made before main

    // Under m_ListenerLock.
    bool isListed(const IMapDatasetListener* listener) const;
    void syncClock(const CLocationFix& fix);
    // After the maps were closed: no route over their roads stays current.
    void forgetRouteOfClosedMaps();
    // Under the open-close and dataset locks: the router lets go of the
    // routing graph's pinned pages first, then every map closes.
    void closeAllMaps();
    void readMetadata(uint32_t slot, MapSettings& settings);
    void setFixPosition(int32_t x, int32_t y);
    void storeInSettings(bool moving);

    Hooks m_Hooks;
    CLocationManager* m_pLocationManager = nullptr;
    bool m_bPropsPending = true;
    navcore::String m_PropsPath;
    std::string m_MapId;
    std::string m_BaseMapId;
    std::function<void()> m_VoiceGuidanceHandOver;
    MapSettingsList m_MapSettings;
    navcore::Shared_ptr<navcore::Global_dataset> m_gds;
    std::atomic<int32_t> m_DBindex{0};
    navcore::Product_props m_Props;
    navcore::CMutex m_DatasetLock;
    navcore::CMutex m_ListenerLock;
    CListenerCalls m_ListenerCalls;
    navcore::Shared_ptr<navcore::Jam_table_ref> m_Jams;
    // The jam holder's publish listener: new traffic re-routes the current route.
    std::unique_ptr<navcore::Traffic_reroute> m_pTrafficReroute;
    navcore::Shared_ptr<navcore::Router> m_pRouter;
    navcore::Shared_ptr<navcore::Route_manager> m_RouteManager;
    std::unique_ptr<navcore::MapFixedPos_t> m_pFixedPos;

    mutable navcore::CMutex m_FixLock;  // guards m_LastFix
    CLocationFix m_LastFix;
    std::atomic<bool> m_bValidFixSeen{false};
    // The zone offset the clock sync last applied (logged when it changes).
    std::atomic<int64_t> m_AppliedZoneOffset{INT64_MIN};
    std::atomic<int32_t> m_FixX{0}, m_FixY{0};
    std::atomic<int32_t> m_MatchedX{0}, m_MatchedY{0};
    std::atomic<float> m_GpsHeading{0}, m_MapHeading{0}, m_MovingHeading{0};
    std::atomic<bool> m_bExtrapolated{false};
    // Holds the fix heading for the map until the first fix below 15.0
    // accuracy; then the matcher's direction for good.
    bool m_bHeadingLatch = true;
    CRefPtr<CGPSThreadProc> m_GpsThread;
    ListenerNode* m_Listeners = nullptr;
    bool m_bGpsThreadStarted = false;
    std::atomic<bool> m_bShutDown{false};
};

// The entries on the program's host.
bool open_map_dataset(const CString& path);
void close_map_dataset();

// The host's accessors; each makes sure the host exists first.
int32_t current_db_index();
MapSettings* active_map_settings();
// A copy of the last fix, in `out` and returned.
CLocationFix& current_location_fix(CLocationFix& out);
float current_heading();
// The speed of the last fix in m/s.
float current_speed();
GeoPointF map_to_geo(navcore::Map_point point);
navcore::Map_point geo_to_map(GeoPointF geo);

}  // namespace zozodi
