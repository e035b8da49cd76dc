#pragma once
// Route points as the route screens, the context menus, the route commands
// and the routing controller hand them around: {latitude, longitude} in
// degrees as two floats, {0, 0} for no point, kept in the application's
// growable array.
#include <cstddef>

#include "zozodi/base/CDynArray.h"

namespace zozodi {

struct RoutePoint {
    float lat = 0;
    float lon = 0;
    friend bool operator==(const RoutePoint&, const RoutePoint&) = default;
};

inline bool isRoutePointSet(RoutePoint point) { return point.lat != 0 || point.lon != 0; }

using RoutePointArray = CDynArray<RoutePoint>;

// Frees the storage and makes room for `count` points (size 0). False for
// no room: a count of 0, or one of 2^29 or more (refused, the array stays
// empty).
bool resetRoutePoints(RoutePointArray& points, size_t count);

// `to` takes room for exactly the points of `from` and a copy of them.
RoutePointArray& assignRoutePoints(RoutePointArray& to, const RoutePointArray& from);

// Inserts `point` before `index`: on an empty array the point becomes the
// only one whatever the index; on a non-empty one an index outside
// [0, size) inserts nothing. The result is the size afterwards minus one.
int insertRoutePoint(RoutePointArray& points, int index, RoutePoint point);

// Point `index`; {0, 0} outside [0, size).
RoutePoint routePointAt(const RoutePointArray& points, int index);

// Removes point `index` (an index outside [0, size) changes nothing) and
// halves storage of 16 or more points that is at most half used. The
// result is the new size.
int removeRoutePoint(RoutePointArray& points, int index);

}  // namespace zozodi
