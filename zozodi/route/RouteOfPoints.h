#pragma once
// Routing a list of points through the routing controller, and the other
// small plan helpers the route screens, context menus and commands share.
#include "navcore/geo_math.h"
#include "navcore/shared_ptr.h"
#include "zozodi/route/CRoutePlan.h"
#include "zozodi/route/RoutePoint.h"

namespace navcore {
class Work_item;
class Work_listener;
}  // namespace navcore

namespace zozodi {

// Point `index` of the plan; {0, 0} outside [0, size).
RoutePoint routePlanPoint(const CRoutePlan& plan, int index);
// `to` takes the identifier, name, points and trailing fields of `from`.
CRoutePlan& assignRoutePlan(CRoutePlan& to, const CRoutePlan& from);

// Makes the points the controller's plan (identifier -1, no name) and
// queues a route through them: 1 when a request was queued, 0 when none
// was (fewer than two points, routing disabled). With `listener`, it hears
// that request alone, and `request` receives it.
int routeOfPoints(const RoutePointArray& points);
int routeOfPoints(const RoutePointArray& points, const navcore::Shared_ptr<navcore::Work_listener>& listener,
                  navcore::Shared_ptr<navcore::Work_item>* request);

// The controller's plan (a copy).
CRoutePlan currentRoutePlan();
// Clears the plan and queues the route's removal.
void removeRoute();

// The engine host's current position in map units, the start of a new
// route ({0, 0}: no position known yet). Makes the host when there is none.
navcore::Map_point currentPosition();

}  // namespace zozodi
