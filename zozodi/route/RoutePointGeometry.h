#pragma once
// Plain geometry on route points in map units, for the context menus: the
// tapped place, which via point a tap hits, where a new via point goes and
// how far a place lies from a route line.
#include <vector>

#include "navcore/geo_math.h"
#include "zozodi/route/CCursorBox.h"
#include "zozodi/route/RoutePoint.h"

namespace zozodi {

// The tapped place: the box's centre, truncated toward zero.
navcore::Map_point cursorBoxCentre(const CCursorBox& box);

// A route point's map position by the engine host's projection (degrees to
// radians in single precision).
navcore::Map_point routePointToMap(RoutePoint point);

// x in [box.x, box.x + w), y in (box.y, box.y + h): the lower bound in y is
// left out, as the map cursor's box has always been tested.
bool cursorBoxContains(const CCursorBox& box, navcore::Map_point point);

// The first via point (index 1 to size - 2) whose map position lies in the
// box; -1 when none does.
int viaPointInCursorBox(const RoutePointArray& points, const CCursorBox& box);

// Distance from `p` to the whole line through `a` and `b` (not the segment
// between them), in map units. A line parallel to the y axis gives
// |p.x - a.x|; two equal points the distance from `p` to that point.
double distanceToLine(navcore::Map_point p, navcore::Map_point a, navcore::Map_point b);

// Where a new via point at `place` goes among `line` (two or more map
// positions): the index of the end point of the line piece nearest to it,
// the earlier piece on a tie.
int insertPositionOnLine(const std::vector<navcore::Map_point>& line, navcore::Map_point place);
// The same for route points in degrees.
int insertPosition(const RoutePointArray& points, RoutePoint place);

}  // namespace zozodi
