#pragma once
// CRouterMain: the one routing controller of the program. It owns the route
// plan, turns it into engine route points and queues route work on the
// route manager, removes and re-routes, routes the plan again on every map
// opening, feeds every position of the engine host to route following,
// routes a lone destination from the first accurate fix, and makes route
// guidance (Route_nav) and route following (Route_nav_fix) and publishes
// them in the engine environment.
//
// Its callers run on many threads (screens, remote-control pool threads,
// the GPS thread, the position provider's thread, "RouteManager"): one lock
// guards the plan, the route points, the destination texts, the flags and
// both listener lists; readers get copies, and no listener or engine call
// runs under it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "navcore/router/key_point.h"
#include "navcore/shared_ptr.h"
#include "zozodi/base/CListenerCalls.h"
#include "zozodi/base/CString.h"
#include "zozodi/host/IMapDatasetListener.h"
#include "zozodi/location/ILocationListener.h"
#include "zozodi/route/CRoutePlan.h"
#include "zozodi/route/IRouteListener.h"
#include "zozodi/route/RoutePlanOutcome.h"

namespace navcore {
class MapFixedPos_t;
class Route_nav;
class Route_nav_fix;
class Router;
class Work_item;
class Work_listener;
struct Mm_edge;
}  // namespace navcore

namespace zozodi {

class Audio_sink;
class CLocationManager;
class CMapDataset;
class CProfile;
class IRouterMainListener;
class RouteHintSaver;
class RouteHintStore;
class Route_listener_adapter;

// The next manoeuvre as guidance last reported it.
struct RouteRecord {
    CString bannerId;
    int32_t value = 0;
    double distance = 0;   // metres
    double direction = 0;  // degrees
    uint8_t flag1 = 0;
    uint8_t flag2 = 0;
};

// What is left of the route: whole metres and whole seconds.
struct RouteTotals {
    int64_t distance = 0;
    int64_t time = 0;
};

// One position as the controller hands it to route following.
struct RoutePositionUpdate {
    int32_t x = 0, y = 0;  // map units, before map matching
    float heading = 0;
    float speed = 0;       // m/s
    int32_t quality = -1;  // 1: accuracy above 0 and below 15.0
    double accuracy = -1;
    const navcore::MapFixedPos_t* matcher = nullptr;
    const navcore::Mm_edge* candidate = nullptr;
};

class CRouterMain : public IMapDatasetListener, public IRouteListener, public ILocationListener {
public:
    // Horizontal accuracy below which a fix counts as accurate.
    static constexpr double kAccurateFix = 15.0;
    // How long a route whose finish is near waits for the arrival message
    // before it is removed all the same, ms.
    static constexpr int64_t kArrivalWaitMs = 30000;

    // Milliseconds of a monotonic clock; tests inject their own.
    using Clock = int64_t (*)();

    // The program's controller, made on first use (which makes the engine
    // host and the location manager when they do not exist yet).
    static CRouterMain& instance();

    // Registers with `host` and `locations` and publishes guidance in the
    // engine environment.
    // The stored route points come from `profile` (the program's profile
    // when not given). Route following is the controller's own unless
    // `routeNavFix` is given (tests record what it is handed).
    CRouterMain(CMapDataset& host, CLocationManager& locations);
    CRouterMain(CMapDataset& host, CLocationManager& locations, CProfile& profile, Clock clock = nullptr,
                navcore::Shared_ptr<navcore::Route_nav_fix> routeNavFix = nullptr);
    // The engine host and the location manager the controller routes with
    // (the context menus read the position and the fix state from them).
    CMapDataset& host() const { return m_Host; }
    CLocationManager& locations() const { return m_Locations; }
    ~CRouterMain() override;
    CRouterMain(const CRouterMain&) = delete;
    CRouterMain& operator=(const CRouterMain&) = delete;

    // Takes `plan` as the plan (also when refused) and queues a new route
    // through its points: 1 when queued; 0 when routing is disabled, the
    // plan has fewer than two points or there is no route manager. When no
    // route can be made through the points, the plan of the route that
    // stays (none after a removal) becomes the plan again, so that the
    // points added next are not routed through the point that failed.
    int route(const CRoutePlan& plan);
    // The same; `listener` (when set) hears the queued request alone, and
    // `request` (when set) receives it.
    int route(const CRoutePlan& plan, const navcore::Shared_ptr<navcore::Work_listener>& listener,
              navcore::Shared_ptr<navcore::Work_item>* request);
    // Clears the plan and queues the route's removal; the second form waits
    // up to `ms` for the removal to have run (or to have been dropped). The
    // stored points go too: a removed route is not offered again.
    void queueRemoveRoute();
    void clearRouteSync(int ms);
    // Queues a new calculation of the current route (after a strategy
    // change).
    void queueReroute();
    void requestRecalc() { queueReroute(); }
    // Makes a known strategy the current one for the next routes (nothing
    // is saved); an unknown name changes nothing.
    void selectStrategy(const CString& name);

    CRoutePlan routePlan() const;
    std::vector<navcore::Key_point> keyPoints() const;
    RoutePoint destination() const;
    CString destinationTitle() const;
    void setDestinationName(const CString& name);
    void setDestinationDetail(const CString& detail);
    bool hasStart() const;
    void setHasStart(bool hasStart);
    bool rerouteEnabled() const;
    void setRerouteEnabled(bool enabled);
    float rerouteDelay() const;  // seconds
    void setRerouteDelay(float seconds);
    // Truncated toward zero from route following's progress.
    void getRouteTotals(RouteTotals& out) const;
    RouteRecord routeRecord() const;
    CString routeText() const;
    CString bannerText() const;

    // Plain listeners: the one added last is called first, outside the lock,
    // on the notifying thread. Once removeListener has returned the listener
    // is not called again and no other thread is inside its call, so it may
    // be destroyed (see CListenerCalls).
    void addListener(IRouterMainListener* listener);
    void removeListener(IRouterMainListener* listener);
    void notifyListeners(int32_t code, int32_t argument);

    // UI route listeners, through an adapter each; a listener added twice
    // hears everything twice. Once removeRouteListener has returned, the
    // listener is never called through that adapter again.
    void addRouteListener(IRouteListener* listener);
    void removeRouteListener(IRouteListener* listener);

    // Stores the plan for the next start (a plan of fewer than two points
    // leaves nothing to restore). Saves from several threads run one after
    // the other, each storing the plan as it then is.
    void saveRouteHints();
    // The same on the saver's thread: returns at once.
    void saveRouteHintsSoon();
    // At the program's orderly end: stores a save asked for now, and any
    // later one at once.
    void finishRouteHintSaves();
    // The stored points (once a save asked for has run); routes them when
    // the plan holds no point (1 when a route was queued).
    void loadRouteHints(CDynArray<RoutePoint>& points) const;
    bool hasRouteHints() const;
    int restoreRoute();

    // The voice guidance guidance speaks through; set on map opening.
    void setVoiceHandler(Audio_sink* handler);
    Audio_sink* voiceHandler() const;

    navcore::Shared_ptr<navcore::Route_nav> routeNav() const { return m_RouteNav; }
    navcore::Shared_ptr<navcore::Route_nav_fix> routeNavFix() const { return m_RouteNavFix; }
    navcore::Shared_ptr<navcore::Router> router() const;

    // Map-dataset events: 0 the map goes, 1 a map was opened, 2 the
    // position moved, 3 the first valid fix.
    void changed(int32_t code);
    void onMapDatasetEvent(int32_t event) override { changed(event); }
    // What a position event hands to route following.
    RoutePositionUpdate positionUpdate() const;

    // Position fixes (the provider's thread).
    void onLocation(const CLocationFix& fix) override;
    void onSatellites(int, int, const int32_t*, const CSatelliteInfo*) override {}

    // The controller's own route listener: tells remote clients about new
    // routes, stores a created route, trims the plan after a re-route and
    // removes a route whose finish was reached.
    void onRouteEvent(int32_t code, const double* progress) override;
    void onFixEvent(int32_t kind, int32_t index, int32_t type, double distance) override;

    // What guidance's message sinks report: the records change under the
    // lock, then the plain listeners hear the code.
    void changeRouteRecord(const std::function<void(RouteRecord&)>& change);
    void setBannerText(const CString& text);
    void setRouteText(const CString& text);
    // Guidance played a message holding the arrival clip.
    void arrivalPlayed();
    // Removes the route whose finish was reached once its wait is over;
    // called with every position.
    void removeArrivedRouteWhenDue();
    bool arrivalRemovalPending() const;

    // What became of the request queued for a plan (RoutePlanOutcome, on
    // the route manager's thread): `plan`, the plan of `turn`, made the
    // route now current, or the plan of `turn` made none.
    void planRouted(uint64_t turn, const CRoutePlan& plan);
    void planFailed(uint64_t turn);

    // Nodes of the two listener lists, from pools of their own.
    struct ListenerNode;
    struct AdapterNode;

private:
    void publish();
    void resetGuidance();
    void sendRemoval(bool wait, int ms);
    // Forgets the finish reached and the arrival message heard (under the
    // lock).
    void clearArrivalLocked();
    void postRouteTarget(const char* eventType, bool clearTitle);

    CMapDataset& m_Host;
    CLocationManager& m_Locations;
    const Clock m_Clock;
    navcore::Shared_ptr<navcore::Route_nav> m_RouteNav;
    navcore::Shared_ptr<navcore::Route_nav_fix> m_RouteNavFix;

    mutable std::mutex m_Lock;  // everything below
    navcore::Shared_ptr<navcore::Router> m_Router;
    CRoutePlan m_Plan;
    // The plan of the route the route manager keeps (empty without one).
    CRoutePlan m_RoutedPlan;
    // Counts the plans taken and the removals: a failed request whose plan
    // is no longer the plan changes nothing.
    uint64_t m_PlanTurn = 0;
    // The turn of the last removal: a route of a plan before it goes with it.
    uint64_t m_RemovalTurn = 0;
    RoutePoint m_Destination;
    CString m_DestinationName;
    CString m_DestinationDetail;
    CString m_DestinationTitle;
    bool m_bHasStart = false;
    bool m_bAccurateFixSeen = false;
    int32_t m_LastPassedPoint = -1;
    bool m_bRerouteEnabled = true;
    float m_RerouteDelay = 2.0f;
    std::vector<navcore::Key_point> m_KeyPoints;
    ListenerNode* m_Listeners = nullptr;
    CListenerCalls m_ListenerCalls;
    Audio_sink* m_pVoiceHandler = nullptr;
    RouteRecord m_RouteRecord;
    CString m_BannerText;
    CString m_FixInfoText;
    AdapterNode* m_Adapters = nullptr;
    // The finish was reported near at m_RemovalMarkMs and the route waits
    // for the arrival message before it goes.
    bool m_bRemovalPending = false;
    int64_t m_RemovalMarkMs = 0;
    bool m_bArrivalPlayed = false;
    int64_t m_ArrivalPlayedMs = 0;

    // Saves of the stored route points run one at a time, each copying the
    // plan after the one before has written.
    mutable std::mutex m_HintSave;
    std::unique_ptr<RouteHintStore> m_Hints;

    // Whether the request now reporting failed; on the route manager's
    // thread, between a request's start and its end.
    std::atomic<bool> m_bRequestFailed{false};
    // Cut by the destructor: queued requests may outlive the controller.
    std::shared_ptr<RoutePlanOutcome::Link> m_OutcomeLink;

    // Keeps the plan and the order of the requests queued for it together
    // when several threads route or remove at once; never held by a
    // listener call.
    std::mutex m_RequestOrder;

    // Stores a created route's points off the route manager's thread, so
    // that the request is done without waiting for the disk. Declared last:
    // it makes a save asked for before anything else goes.
    std::unique_ptr<RouteHintSaver> m_HintSaver;
};

}  // namespace zozodi
