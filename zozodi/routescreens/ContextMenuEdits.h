#pragma once
// The route edits of the context menus' rows, on a copy of the route
// points (degrees), apart from the menus that run them.
#include <functional>

#include "zozodi/route/RoutePoint.h"

namespace zozodi {

// The rows of the route menu.
enum : int { kRouteMenuFrom = 0, kRouteMenuTo = 1, kRouteMenuAdd = 2, kRouteMenuDelete = 3 };

// Route from, route to or add to route on the points of a route: the start
// or the finish becomes `place`, or `place` goes in as a via point (before
// the finish of a two-point route, else before the end of the nearest
// route line). False, with the points untouched, for another row or when
// the points are no route any more (fewer than two).
bool edit_route_menu(RoutePointArray& points, int row, RoutePoint place);

enum class NoRouteEdit {
    none,    // not a row of the menu
    edited,
    stale,   // the points became a route meanwhile: untouched
};
// Route from or route to without a route (no point, or a lone start or
// destination). `hasStart` tells, and is set to, whether a lone point is a
// start; `position` gives the current position for a route to a place
// from an empty list.
NoRouteEdit edit_no_route_menu(RoutePointArray& points, int row, RoutePoint place, bool& hasStart,
                               const std::function<RoutePoint()>& position);

}  // namespace zozodi
