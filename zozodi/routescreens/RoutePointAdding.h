#pragma once
// How the route screen's pages turn a new point into a route: the point
// joins a copy of the controller's plan (after the current position when
// the plan is empty), and the whole list is routed again.
#include "zozodi/base/CString.h"
#include "zozodi/route/CRoutePlan.h"
#include "zozodi/route/RoutePoint.h"

namespace zozodi {

// The plan's points, or an empty list with room for four when it has none.
RoutePointArray route_plan_points_or_empty(const CRoutePlan& plan);

// Inserts the point at `index` when 0 <= index < size, else appends it;
// an empty plan starts at the engine host's current position when one is
// known. The list is handed to the routing controller.
void add_route_point(RoutePoint point, int index);

// The entry of typed coordinates, asked for on the route screen's pages:
// the address search, whose query page reads coordinates as well as names;
// the point chosen there comes back to the route screen as its target.
void open_coordinate_input();

// The current position in degrees; {0, 0} while none is known.
RoutePoint current_position_point();

// "Name, 999 m" below 1000 m, "Name, 1,2 km" from there on (one decimal,
// a comma for the point); empty for a plan without a name or a length.
CString route_info_line(const CRoutePlan& plan, const CString& meterText, const CString& kmText);

}  // namespace zozodi
