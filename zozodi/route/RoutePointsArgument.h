#pragma once
// The route points a remote client asks for: "points", an array of
// {"lat", "lon"} objects in degrees. Numbers are read as older clients
// send them: a boolean counts as 0 or 1. Coordinates must be finite and
// within the map's range (|lat| <= 85.0511, |lon| <= 180).
#include <json/value.h>

#include "zozodi/route/RoutePoint.h"

namespace zozodi {

// Appends the points of `points` (the "points" member) to `out`; false with
// "invalidArguments" and the element's fault in `result` for a bad element.
bool readRoutePoints(const Json::Value& points, RoutePointArray& out, Json::Value& result);

// True for JSON numbers and booleans, the numbers older clients send.
bool isNumberArgument(const Json::Value& value);

}  // namespace zozodi
