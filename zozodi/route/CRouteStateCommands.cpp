#include <unordered_set>

#include "navcore/env.h"
#include "navcore/mutex.h"
#include "navcore/named_mutex.h"
#include "navcore/router/route.h"
#include "navcore/router/route_manager.h"
#include "navcore/store2/global_dataset.h"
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

// A route is present while the plan holds a start and a finish.
bool planIsRouted(const CRouterMain& controller) { return controller.routePlan().points.size() >= 2; }

// Whether every road piece of `route` that reads its points from a map lies
// in a database that is still open. A map opening closes the map the
// current route was made on (the route stays current until its re-route
// has run), and slots are never reused: a route of a closed map fails.
// Without a dataset no map is open.
bool roadsAreOpen(const navcore::Route& route, const navcore::Shared_ptr<navcore::Global_dataset>& dataset) {
    const std::unordered_set<uint32_t> open = dataset ? dataset->pager().opened_dbs() : std::unordered_set<uint32_t>();
    for (const navcore::Route_segment& s : route.segments)
        if (s.path && s.path->own_points.empty() && !open.count(navcore::obj_db_slot(s.path->id))) return false;
    return true;
}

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
    const navcore::Env& env = navcore::Env_ref::get();
    navcore::Shared_ptr<navcore::Route_manager> manager = env.route_manager;
    navcore::Shared_ptr<navcore::Global_dataset> dataset = env.dataset;
    if (!manager || !planIsRouted(routeController())) return true;
    // No map is opened or closed while the route's roads are read from it.
    // The route is taken under the same lock, so that it is the newest one.
    navcore::Mutex_guard openClose(navcore::navcore_global_mutexes().db_open_close);
    navcore::Shared_ptr<navcore::Route> route = manager->get_route();
    if (!route || !roadsAreOpen(*route, dataset)) return true;
    appendRouteVertices(*route, result);
    return true;
}

}  // namespace zozodi
