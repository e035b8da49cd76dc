#include "navcore/env.h"
#include "navcore/router/route_manager.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/store_pager.h"
#include "zozodi/route/CRouteCommands.h"
#include "zozodi/route/CRouterMain.h"
#include "zozodi/route/RouteController.h"
#include "zozodi/route/RouteVertices.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CRouteDeleteCommand, CApiCommand, "zozodi.api.route.delete")
ZOZODI_REGISTER_CLASS(CRouteIsActiveCommand, CApiCommand, "zozodi.api.route.isActive")
ZOZODI_REGISTER_CLASS(CRouteInfoCommand, CApiCommand, "zozodi.api.route.info")
ZOZODI_REGISTER_CLASS(CRouteVerticesCommand, CApiCommand, "zozodi.api.route.vertices")

namespace {

// Makes the routing map the map the calling thread reads paths from, for
// the scope's life.
class RoutingMapScope {
public:
    explicit RoutingMapScope(uint32_t slot) : m_Dataset(navcore::Env_ref::get().dataset) {
        if (!m_Dataset) return;
        m_Previous = m_Dataset->pager().current_db();
        m_Dataset->pager().set_current_db(slot);
    }
    ~RoutingMapScope() {
        if (m_Dataset) m_Dataset->pager().set_current_db(m_Previous);
    }
    RoutingMapScope(const RoutingMapScope&) = delete;
    RoutingMapScope& operator=(const RoutingMapScope&) = delete;

private:
    navcore::Shared_ptr<navcore::Global_dataset> m_Dataset;
    uint32_t m_Previous = 0;
};

// A route is present while the plan holds a start and a finish.
bool planIsRouted(const CRouterMain& controller) { return controller.routePlan().points.size() >= 2; }

}  // namespace

bool CRouteDeleteCommand::execute(const Json::Value&, Json::Value&) {
    CRouterMain& controller = routeController();
    if (planIsRouted(controller)) controller.clearRouteSync(kWaitMs);
    return true;
}

bool CRouteIsActiveCommand::execute(const Json::Value&, Json::Value& result) {
    result = planIsRouted(routeController());
    return true;
}

bool CRouteInfoCommand::execute(const Json::Value&, Json::Value& result) {
    CRouterMain& controller = routeController();
    result = Json::Value(Json::objectValue);
    if (!planIsRouted(controller)) {
        result["isPresent"] = false;
        return true;
    }
    RouteTotals totals;
    controller.getRouteTotals(totals);
    result["isPresent"] = true;
    result["distanceToDest"] = double(totals.distance);
    result["timeToDest"] = Json::UInt64(totals.time < 0 ? 0 : totals.time);
    return true;
}

bool CRouteVerticesCommand::execute(const Json::Value&, Json::Value& result) {
    result = Json::Value(Json::arrayValue);
    navcore::Shared_ptr<navcore::Route_manager> manager = navcore::Env_ref::get().route_manager;
    if (!manager || !planIsRouted(routeController())) return true;
    // The route's road pieces read their points from the map: it stays open
    // meanwhile.
    navcore::Map_readers_guard readers;
    navcore::Shared_ptr<navcore::Route> route = manager->get_route();
    if (!route) return true;
    // Road pieces name their paths within the routing map: this thread reads
    // from that map while it lists them.
    RoutingMapScope scope(manager->applied_db());
    appendRouteVertices(*route, result);
    return true;
}

}  // namespace zozodi
