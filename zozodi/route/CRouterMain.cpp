/*
 * Runs the routing controller. It keeps the current route plan, its key points, the destination
 * text, the reroute settings and the listener lists, all guarded by m_Lock. route and sendRemoval
 * are serialized by m_RequestOrder and number each plan with m_PlanTurn, so planRouted and
 * planFailed can tell whether a reported plan is still the newest or has been removed since. The
 * controller puts its guidance objects into the engine environment, feeds map-host events and
 * location fixes to guidance, and saves the plan's points as route hints through a deferred saver.
 * Listeners and route-listener adapters sit in singly linked lists whose nodes come from two
 * global pools.
 */
#include "zozodi/route/CRouterMain.h"

#include <utility>

#include "navcore/env.h"
#include "navcore/global_object.h"
#include "navcore/route_nav.h"
#include "navcore/route_nav_fix.h"
#include "navcore/router/route_manager.h"
#include "navcore/router/route_request.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/log_sinks.h"
#include "zozodi/device/DeviceServices.h"
#include "zozodi/framework/CNodePool.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/route/IRouterMainListener.h"
#include "zozodi/route/RouteHintSaver.h"
#include "zozodi/route/RouteHintStore.h"
#include "zozodi/route/RouteMsgSinkProvider.h"
#include "zozodi/route/Route_listener_adapter.h"

namespace zozodi {

// One entry of the router-listener list, taken from and returned to listenerPool. reset clears
// listener and next but leaves poolLink alone.
struct CRouterMain::ListenerNode {
    IRouterMainListener* listener = nullptr;
    ListenerNode* next = nullptr;
    ListenerNode* poolLink = nullptr;
    void reset() {
        listener = nullptr;
        next = nullptr;
    }
};

// One entry of the route-listener list: the adapter registered with the route manager and
// guidance, plus the raw listener that removeRouteListener matches against.
struct CRouterMain::AdapterNode {
    navcore::Shared_ptr<Route_listener_adapter> adapter;
    // The adapter's listener as it was added: compared under the
    // controller's lock, which must never wait for the adapter's lock (an
    // adapter holds it while its listener, the controller too, runs).
    IRouteListener* listener = nullptr;
    AdapterNode* next = nullptr;
    AdapterNode* poolLink = nullptr;
    void reset() {
        // Drops only this node's reference to the adapter.
        adapter.reset();
        listener = nullptr;
        next = nullptr;
    }
};

namespace {

using ListenerPool = CNodePool<CRouterMain::ListenerNode, 5>;
using AdapterPool = CNodePool<CRouterMain::AdapterNode, 5>;

// Each pool is a named global object, made on its first use and shared by every controller.
ListenerPool& listenerPool() {
    static navcore::Global_object<ListenerPool> pool("pool.routing-controller.listeners");
    return *pool;
}

AdapterPool& adapterPool() {
    static navcore::Global_object<AdapterPool> pool("pool.routing-controller.adapters");
    return *pool;
}

// Made before main, as every global object of the program.
[[maybe_unused]] const bool s_poolsMade = (listenerPool(), adapterPool(), true);

navcore::Shared_ptr<navcore::Route_manager> routeManager() { return navcore::Env_ref::get().route_manager; }

// Any value below kAccurateFix passes, including zero or a negative one; positionUpdate adds its
// own > 0 test for that reason.
bool accurate(double accuracy) { return accuracy < CRouterMain::kAccurateFix; }

}  // namespace

// The process-wide controller, built on the first call with the map host and location manager
// singletons.
CRouterMain& CRouterMain::instance() {
    static CRouterMain controller(CMapDataset::instance(), CLocationManager::instance());
    // A route save the saver holds back for a moment is stored during the
    // program's orderly exit, after the map has closed (its step comes
    // first: the map host was made first) and before the settings' last
    // save; not later, when the objects it needs may be gone.
    static const bool exitStepAdded = [] {
        // The static's initializer runs once, so the exit step is added only on the first call of
        // instance.
        addShutdownStep([] { controller.finishRouteHintSaves(); });
        return true;
    }();
    (void)exitStepAdded;
    return controller;
}

// Uses the profile singleton. The remaining arguments keep their declared defaults, which the full
// constructor replaces when they are empty.
CRouterMain::CRouterMain(CMapDataset& host, CLocationManager& locations)
    : CRouterMain(host, locations, CProfile::instance()) {}

// An empty clock falls back to platform::tick_count_ms, and a null routeNavFix to a new
// Route_nav_fix. The hint saver is given a callback that calls saveRouteHints on this object.
CRouterMain::CRouterMain(CMapDataset& host, CLocationManager& locations, CProfile& profile, Clock clock,
                         navcore::Shared_ptr<navcore::Route_nav_fix> routeNavFix)
    : m_Host(host),
      m_Locations(locations),
      m_Clock(clock ? clock : platform::tick_count_ms),
      m_RouteNav(new navcore::Route_nav),
      m_RouteNavFix(routeNavFix ? std::move(routeNavFix)
                                : navcore::Shared_ptr<navcore::Route_nav_fix>(new navcore::Route_nav_fix)),
      m_Hints(new RouteHintStore(profile)),
      m_OutcomeLink(std::make_shared<RoutePlanOutcome::Link>()),
      m_HintSaver(new RouteHintSaver([this] { saveRouteHints(); })) {
    // The link's owner lets route results find this controller. The destructor sets it back to
    // null under the link's lock.
    m_OutcomeLink->owner = this;
    m_Priority = 0;
    // publish must come before addRouteListener, because that call registers the adapter with
    // env.nav_fix, which publish has just set to m_RouteNavFix.
    publish();
    m_Host.addListener(this);
    m_Enabled.exchange(1);
    // The controller hears its own route events through an adapter, like any other route listener.
    addRouteListener(this);
    m_Locations.addListener(this);
}

CRouterMain::~CRouterMain() {
    {
        // Cleared first, under the link's lock, so an outcome that arrives while the controller is
        // being destroyed no longer reaches it.
        std::lock_guard<std::mutex> guard(m_OutcomeLink->lock);
        m_OutcomeLink->owner = nullptr;
    }
    // Unsubscribes from host, route and location events before guidance is torn down.
    m_Host.removeListener(this);
    removeRouteListener(this);
    m_Locations.removeListener(this);
    // A save asked for reads the plan: it runs while the plan still holds.
    m_HintSaver->flush();
    // Drops the guidance route and hands the fix an empty route.
    resetGuidance();
    ListenerNode* listeners = nullptr;
    AdapterNode* adapters = nullptr;
    {
        // Both lists are detached under the lock and freed outside it.
        std::lock_guard<std::mutex> guard(m_Lock);
        listeners = std::exchange(m_Listeners, nullptr);
        adapters = std::exchange(m_Adapters, nullptr);
    }
    while (listeners) {
        ListenerNode* next = listeners->next;
        listenerPool().release(listeners);
        listeners = next;
    }
    while (adapters) {
        AdapterNode* next = adapters->next;
        // Each adapter is detached before its node goes back to the pool, as removeRouteListener
        // does.
        adapters->adapter->detach();
        adapterPool().release(adapters);
        adapters = next;
    }
}

// Installs this controller's Route_nav and Route_nav_fix in the shared environment under its write
// lock. When routing is enabled, it connects both to a message-sink provider built on this
// controller. It also takes the environment's router and keeps it under m_Lock for router(). The
// constructor calls it, and so does each MapOpened event.
void CRouterMain::publish() {
    navcore::Shared_ptr<navcore::Msg_sink_provider> provider(new RouteMsgSinkProvider(*this));
    navcore::Shared_ptr<navcore::Router> router;
    {
        navcore::Env_write_lock lock;
        navcore::Env& env = lock.env();
        router = env.router;
        env.route_nav = m_RouteNav;
        env.nav_fix = m_RouteNavFix;
        // Before guidance's thread may run: it reads the sinks unguarded.
        if (env.routing_enabled && env.route_nav && env.nav_fix) {
            env.route_nav->msg_sink_connect(provider);
            env.nav_fix->msg_sink_connect(provider);
        }
        env.guidance_thread_enabled = true;
        lock.publish();
    }
    // m_Router is set after the environment lock is released, so the two locks are not held
    // together here.
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Router = std::move(router);
}

// Routes with no extra listener and with no request handed back.
int CRouterMain::route(const CRoutePlan& plan) { return route(plan, {}, nullptr); }

// Makes plan the current plan and takes a new turn even when the plan cannot be routed. It returns
// 0 when routing is disabled, when the plan has fewer than two points, or when there is no route
// manager, and 1 once a new-route request is sent. The first point becomes the start key point,
// the last one the finish, and any points between become via points: three points give start, via,
// finish.
int CRouterMain::route(const CRoutePlan& plan, const navcore::Shared_ptr<navcore::Work_listener>& listener,
                       navcore::Shared_ptr<navcore::Work_item>* request) {
    // m_RequestOrder keeps plans and removals reaching the manager in the order of their turns.
    std::lock_guard<std::mutex> order(m_RequestOrder);
    std::vector<navcore::Key_point> keyPoints;
    uint64_t turn = 0;
    bool rerouteEnabled = true;
    float rerouteDelay = 0;
    const bool routingEnabled = navcore::Env_ref::get().routing_enabled;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Plan = plan;
        turn = ++m_PlanTurn;
        // Returning here keeps the stored plan and its new turn, so a planFailed for any older
        // turn is ignored afterwards.
        if (!routingEnabled || plan.points.size() < 2) return 0;
        clearArrivalLocked();
        // The points passed belong to the route before.
        m_LastPassedPoint = -1;
        m_bHasStart = true;
        m_KeyPoints.clear();
        m_KeyPoints.reserve(plan.points.size());
        const size_t last = plan.points.size() - 1;
        for (size_t i = 0; i <= last; ++i) {
            const RoutePoint& p = plan.points[i];
            const int32_t kind = i == 0      ? navcore::Key_point::start
                                 : i == last ? navcore::Key_point::finish
                                             : navcore::Key_point::via;
            const navcore::Map_point at = CMapDataset::degreesToMap(p.lat, p.lon);
            m_KeyPoints.emplace_back(at.x, at.y, 0.0f, 0u, 0u, kind, 1000, uint8_t(0), -1, uint8_t(0));
            platform::log_printf("CRouterMain::route() add point (%.6f,%.6f)", double(p.lat), double(p.lon));
        }
        m_Destination = plan.points[last];
        // The title is the name set before this call, with the detail added after a comma when
        // there is one: name "Home" with detail "Main St" gives "Home, Main St". Both are then
        // cleared, so the next route needs them set again.
        m_DestinationTitle = m_DestinationName;
        if (!m_DestinationDetail.empty()) m_DestinationTitle += ", " + m_DestinationDetail;
        m_DestinationName = CString();
        m_DestinationDetail = CString();
        // Copies are taken under the lock; the work below runs without it.
        keyPoints = m_KeyPoints;
        rerouteEnabled = m_bRerouteEnabled;
        rerouteDelay = m_RerouteDelay;
    }
    // Guidance stops stepping the old route at once. Its rules are reloaded
    // once the new route is in place (or, when the new plan fails, for the
    // route kept), not here as well: a reload here would only be redone.
    if (m_RouteNav) m_RouteNav->reset_for_new_route();
    if (m_RouteNavFix) {
        m_RouteNavFix->reroute_enabled.store(rerouteEnabled);
        // Seconds to milliseconds: a delay of 2.5 gives 2500.
        m_RouteNavFix->reroute_delay.store(int32_t(rerouteDelay * 1000.0f));
    }
    navcore::Shared_ptr<navcore::Route_manager> manager = routeManager();
    if (!manager) {
        platform::log_printf("CRouterMain::route(): no route manager");
        return 0;
    }
    navcore::Shared_ptr<navcore::Work_item> item(navcore::make_new_route_request(std::move(keyPoints)));
    // RoutePlanOutcome is given the shared link, this plan's turn and the plan itself.
    item->add_listener(navcore::Shared_ptr<navcore::Work_listener>(new RoutePlanOutcome(m_OutcomeLink, turn, plan)));
    // Attached before sending: the listener hears this request from its start.
    if (listener) item->add_listener(listener);
    // The caller receives the request before it is sent, so it can wait on it afterwards.
    if (request) *request = item;
    manager->send(item);
    return 1;
}

// Empties the plan, records it as the routed plan and takes a new turn as m_RemovalTurn, then
// sends a remove-route request. With wait set, it blocks on that request's done event for at most
// ms, and a negative ms is passed as 0.
void CRouterMain::sendRemoval(bool wait, int ms) {
    navcore::Shared_ptr<navcore::Work_item> request;
    {
        std::lock_guard<std::mutex> order(m_RequestOrder);
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            clearArrivalLocked();
            m_Plan.points.freeStorage();
            m_Plan.id = 0;
            m_Plan.tag = 0;
            m_Plan.value = 0;
            m_Plan.length = 0;
            m_Plan.name = CString();
            m_RoutedPlan = m_Plan;
            // planRouted ignores any turn below this one, so a route request queued earlier cannot
            // bring its plan back.
            m_RemovalTurn = ++m_PlanTurn;
            m_LastPassedPoint = -1;
        }
        // Otherwise the question of the last start, or the next start, would
        // bring the removed route back.
        saveRouteHintsSoon();
        request = navcore::Shared_ptr<navcore::Work_item>(new navcore::Remove_route_request);
        if (wait) platform::log_printf("CRouterMain::clearRouteSync(%d ms): sending request", ms);
        navcore::Shared_ptr<navcore::Route_manager> manager = routeManager();
        if (!manager) {
            platform::log_printf("CRouterMain: no route manager to remove the route");
            // Without a manager nothing is sent, and the call returns at once even when wait is
            // set.
            return;
        }
        manager->send(request);
    }
    if (!wait) return;
    // A removal the queue refused or dropped has its done event set too, so
    // a stopped queue ends the wait at once.
    request->wait_done(ms < 0 ? 0u : uint32_t(ms));
    platform::log_printf("CRouterMain::clearRouteSync(): done");
}

void CRouterMain::queueRemoveRoute() { sendRemoval(false, 0); }

// Records plan as the routed plan unless a removal was queued after its request. For example, a
// route at turn 4 followed by a removal at turn 5 is ignored, because 4 < 5.
void CRouterMain::planRouted(uint64_t turn, const CRoutePlan& plan) {
    std::lock_guard<std::mutex> guard(m_Lock);
    // The removal queued after its request takes this route away.
    if (turn < m_RemovalTurn) return;
    m_RoutedPlan = plan;
}

void CRouterMain::planFailed(uint64_t turn) {
    size_t kept = 0;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // Only a failure of the newest plan counts; the plan then reverts to the last routed one.
        if (turn != m_PlanTurn) return;
        m_Plan = m_RoutedPlan;
        kept = m_Plan.points.size();
    }
    platform::log_printf("CRouterMain: no route through the new plan; the plan of the route kept (%d points) stays",
                         int(kept));
    // A save asked for while the failed plan was the plan may have stored it.
    saveRouteHintsSoon();
    // The new plan had put guidance to rest: it takes up the route kept.
    navcore::Shared_ptr<navcore::Route_manager> manager = routeManager();
    // Guidance restarts only when the kept plan holds two points or more and the manager still has
    // a current route.
    if (kept >= 2 && m_RouteNav && manager && manager->has_current_route()) m_RouteNav->start_guidance();
}

void CRouterMain::clearRouteSync(int ms) { sendRemoval(true, ms); }

// The recalculation is sent under m_RequestOrder, so it stays in order with plans and removals.
// Without a manager nothing happens.
void CRouterMain::queueReroute() {
    std::lock_guard<std::mutex> order(m_RequestOrder);
    navcore::Shared_ptr<navcore::Route_manager> manager = routeManager();
    if (!manager) return;
    manager->send(navcore::Shared_ptr<navcore::Work_item>(navcore::make_recalculation_request()));
}

void CRouterMain::selectStrategy(const CString& name) {
    navcore::Shared_ptr<navcore::Route_manager> manager = routeManager();
    if (!manager) return;
    navcore::Router_props props = manager->get_router_props();
    // Unknown names are ignored. Otherwise the router's properties are copied, the current
    // strategy is changed, and the properties are written back.
    if (props.strategies.find(name.str()) == props.strategies.end()) return;
    props.current_strategy = name.str();
    manager->update_router_props(std::move(props), false);
}

// Each of these getters copies under m_Lock, so callers get a snapshot.
CRoutePlan CRouterMain::routePlan() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Plan;
}

std::vector<navcore::Key_point> CRouterMain::keyPoints() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_KeyPoints;
}

RoutePoint CRouterMain::destination() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Destination;
}

CString CRouterMain::destinationTitle() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_DestinationTitle;
}

void CRouterMain::setDestinationName(const CString& name) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_DestinationName = name;
}

void CRouterMain::setDestinationDetail(const CString& detail) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_DestinationDetail = detail;
}

bool CRouterMain::hasStart() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_bHasStart;
}

void CRouterMain::setHasStart(bool hasStart) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_bHasStart = hasStart;
}

bool CRouterMain::rerouteEnabled() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_bRerouteEnabled;
}

void CRouterMain::setRerouteEnabled(bool enabled) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_bRerouteEnabled = enabled;
}

float CRouterMain::rerouteDelay() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_RerouteDelay;
}

void CRouterMain::setRerouteDelay(float seconds) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_RerouteDelay = seconds;
}

void CRouterMain::getRouteTotals(RouteTotals& out) const {
    out = RouteTotals();
    // Reads the fix's route status without m_Lock; without a fix the totals stay zero.
    if (!m_RouteNavFix) return;
    const navcore::Route_status status = m_RouteNavFix->route_status();
    // Whole units below (toward zero), as the screens show them.
    out.distance = int64_t(int32_t(status.remaining_distance));
    out.time = int64_t(int32_t(status.remaining_time));
}

RouteRecord CRouterMain::routeRecord() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_RouteRecord;
}

CString CRouterMain::routeText() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_FixInfoText;
}

CString CRouterMain::bannerText() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_BannerText;
}

// New listeners go to the head of the list. Nothing checks for duplicates, so a listener added
// twice has two nodes and is called twice.
void CRouterMain::addListener(IRouterMainListener* listener) {
    ListenerNode* node = listenerPool().allocate();
    node->listener = listener;
    std::lock_guard<std::mutex> guard(m_Lock);
    node->next = m_Listeners;
    m_Listeners = node;
}

// Unlinks only the first node that matches, so a listener added twice stays listed once.
void CRouterMain::removeListener(IRouterMainListener* listener) {
    ListenerNode* found = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        for (ListenerNode** link = &m_Listeners; *link; link = &(*link)->next) {
            if ((*link)->listener != listener) continue;
            found = *link;
            *link = found->next;
            break;
        }
    }
    listenerPool().release(found);
    // A notification on another thread may be inside its call.
    m_ListenerCalls.waitUntilIdle(listener);
}

// Copies the listeners under the lock and calls each one outside it. Before each call it checks
// again, under the lock, that the listener is still listed, and it enters m_ListenerCalls there,
// so removeListener's wait covers a call that has started.
void CRouterMain::notifyListeners(int32_t code, int32_t argument) {
    std::vector<IRouterMainListener*> listeners;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        for (ListenerNode* node = m_Listeners; node; node = node->next)
            if (node->listener) listeners.push_back(node->listener);
    }
    for (IRouterMainListener* listener : listeners) {
        CListenerCalls::Call call;
        {
            // Removed since the copy: not called any more.
            std::lock_guard<std::mutex> guard(m_Lock);
            bool listed = false;
            for (ListenerNode* node = m_Listeners; node && !listed; node = node->next) listed = node->listener == listener;
            if (!listed) continue;
            call = m_ListenerCalls.enter(listener);
        }
        listener->onRouterEvent(code, argument);
    }
}

// Wraps listener in an adapter and registers it with whichever of the route manager and the fix
// are in the environment now. If neither exists yet, the listener is only on the list.
void CRouterMain::addRouteListener(IRouteListener* listener) {
    navcore::Shared_ptr<Route_listener_adapter> adapter(new Route_listener_adapter(listener));
    AdapterNode* node = adapterPool().allocate();
    node->adapter = adapter;
    node->listener = listener;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        node->next = m_Adapters;
        m_Adapters = node;
    }
    navcore::Env& env = navcore::Env_ref::get();
    if (env.route_manager) env.route_manager->add_listener(navcore::Shared_ptr<navcore::Work_listener>(adapter));
    if (env.nav_fix) env.nav_fix->add_listener(navcore::Shared_ptr<navcore::Route_nav_fix_listener>(adapter));
}

void CRouterMain::removeRouteListener(IRouteListener* listener) {
    AdapterNode* found = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        for (AdapterNode** link = &m_Adapters; *link; link = &(*link)->next) {
            if ((*link)->listener != listener) continue;
            found = *link;
            *link = found->next;
            break;
        }
    }
    // A listener that was never added is ignored.
    if (!found) return;
    navcore::Shared_ptr<Route_listener_adapter> adapter = found->adapter;
    adapterPool().release(found);
    // Items already queued and route following keep the adapter: from here
    // on it calls nobody.
    adapter->detach();
    navcore::Env& env = navcore::Env_ref::get();
    if (env.route_manager) env.route_manager->remove_listener(navcore::Shared_ptr<navcore::Work_listener>(adapter));
    if (env.nav_fix) env.nav_fix->remove_listener(navcore::Shared_ptr<navcore::Route_nav_fix_listener>(adapter));
}

void CRouterMain::saveRouteHints() {
    // m_HintSave keeps two saves from overlapping. The points are read through routePlan, so
    // m_Lock is held only while they are copied.
    std::lock_guard<std::mutex> one(m_HintSave);
    m_Hints->save(routePlan().points);
}

void CRouterMain::saveRouteHintsSoon() { m_HintSaver->request(); }

void CRouterMain::finishRouteHintSaves() { m_HintSaver->saveAtOnceFromNowOn(); }

void CRouterMain::loadRouteHints(CDynArray<RoutePoint>& points) const {
    // Pending saves are flushed first, so the store holds the latest plan.
    m_HintSaver->flush();
    m_Hints->load(points);
}

bool CRouterMain::hasRouteHints() const {
    m_HintSaver->flush();
    return m_Hints->count() > 0;
}

// Runs only when the plan is empty: it loads the hinted points and routes them, returning route's
// 0 or 1.
int CRouterMain::restoreRoute() {
    if (!routePlan().points.empty()) return 0;
    CRoutePlan plan;
    loadRouteHints(plan.points);
    return route(plan);
}

void CRouterMain::setVoiceHandler(Audio_sink* handler) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_pVoiceHandler = handler;
}

Audio_sink* CRouterMain::voiceHandler() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_pVoiceHandler;
}

navcore::Shared_ptr<navcore::Router> CRouterMain::router() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Router;
}

void CRouterMain::resetGuidance() {
    if (m_RouteNav) m_RouteNav->drop_route(0);
    if (m_RouteNavFix) m_RouteNavFix->update_route(true, navcore::Shared_ptr<navcore::Route>());
}

void CRouterMain::changed(int32_t code) {
    switch (code) {
        case MapWillBeDestroyed:
            platform::log_printf("CRouterMain::changed(MapWillBeDestroyed)");
            platform::flush_log_sinks();
            {
                std::lock_guard<std::mutex> guard(m_Lock);
                // Arrival state is cleared and guidance drops its route before the map goes away.
                clearArrivalLocked();
            }
            resetGuidance();
            break;
        case MapOpened:
            // A newly opened map gets the guidance objects published again and the current plan
            // routed again on it.
            publish();
            route(routePlan());
            break;
        case PositionChanged: {
            // Arrival cleanup runs before each new position reaches guidance.
            removeArrivedRouteWhenDue();
            if (!m_RouteNavFix) break;
            const RoutePositionUpdate u = positionUpdate();
            m_RouteNavFix->update_gps_data(u.x, u.y, double(u.heading), double(u.speed), double(u.quality), u.accuracy,
                                           u.matcher, u.candidate);
            break;
        }
        default:
            break;
    }
}

// Gathers the host's position, heading, fix and map-matching state. quality is 1 only for an
// accuracy above zero and below kAccurateFix, and -1 otherwise.
RoutePositionUpdate CRouterMain::positionUpdate() const {
    RoutePositionUpdate u;
    const navcore::Map_point at = m_Host.fixPosition();
    u.x = at.x;
    u.y = at.y;
    u.heading = m_Host.currentHeading();
    const CLocationFix fix = m_Host.currentLocationFix();
    u.speed = float(fix.speed);
    u.accuracy = fix.horizontalAccuracy;
    u.quality = fix.horizontalAccuracy > 0 && accurate(fix.horizontalAccuracy) ? 1 : -1;
    u.matcher = m_Host.getMapFixedPos();
    u.candidate = static_cast<const navcore::Mm_edge*>(m_Host.getMatchCandidate());
    return u;
}

// Routes from the current position to a lone plan point when a fix turns accurate after an
// inaccurate one, as long as the plan has no start. For example, a one-point plan with fixes going
// inaccurate then accurate becomes the two-point plan here→target. m_bAccurateFixSeen follows the
// latest fix, so the trigger can fire again if the conditions still hold.
void CRouterMain::onLocation(const CLocationFix& fix) {
    const bool accurateFix = accurate(fix.horizontalAccuracy);
    RoutePoint target;
    bool routeFromHere = false;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (!m_bAccurateFixSeen && accurateFix && !m_bHasStart && m_Plan.points.size() == 1) {
            routeFromHere = true;
            target = m_Plan.points[0];
        }
        m_bAccurateFixSeen = accurateFix;
    }
    if (!routeFromHere) return;
    const GeoDegrees here = CMapDataset::mapToDegrees(m_Host.currentPosition());
    CRoutePlan plan;
    plan.points.pushBack({float(here.lat), float(here.lon)});
    plan.points.pushBack(target);
    route(plan);
}

}  // namespace zozodi
