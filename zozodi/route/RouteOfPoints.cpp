/*
 * Free helpers that reach the routing controller through routeController() and the position
 * through the engine host, looked up anew at each call, so none keeps state of its own.
 */
#include "zozodi/route/RouteOfPoints.h"

#include "navcore/router/work_item.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/route/CRouterMain.h"
#include "zozodi/route/RouteController.h"

namespace zozodi {

RoutePoint routePlanPoint(const CRoutePlan& plan, int index) { return routePointAt(plan.points, index); }

// Copies only the fields listed here, so any other field of `to` keeps its value; the self check
// returns `to` untouched.
CRoutePlan& assignRoutePlan(CRoutePlan& to, const CRoutePlan& from) {
    if (&to == &from) return to;
    to.id = from.id;
    to.name = from.name;
    assignRoutePoints(to.points, from.points);
    to.tag = from.tag;
    to.value = from.value;
    to.length = from.length;
    return to;
}

int routeOfPoints(const RoutePointArray& points) { return routeOfPoints(points, {}, nullptr); }

int routeOfPoints(const RoutePointArray& points, const navcore::Shared_ptr<navcore::Work_listener>& listener,
                  navcore::Shared_ptr<navcore::Work_item>* request) {
    // A fresh plan at each call: only the id and the points are set, everything else keeps its
    // default.
    CRoutePlan plan;
    plan.id = CRoutePlan::kDefaultId;
    assignRoutePoints(plan.points, points);
    return routeController().route(plan, listener, request);
}

CRoutePlan currentRoutePlan() { return routeController().routePlan(); }

void removeRoute() { routeController().queueRemoveRoute(); }

navcore::Map_point currentPosition() { return CMapDataset::instance().currentPosition(); }

}  // namespace zozodi
