#pragma once
// The vertices of a computed route as the route commands report them: the
// points of its road pieces in driving order, thinned to half a metre
// after the first piece, with the route's key points (start, via points,
// finish) in their places along it.
#include <json/value.h>

namespace navcore {
struct Route;
}

namespace zozodi {

// Appends one object per vertex to `out` (an array):
// {"point": {"lat", "lon"} in degrees, "vertexType", "routeOffset"} with the
// offset in whole metres from the route's start. A point is an
// "edgeBoundary" when it begins a road piece or ends the route, else
// "intermediate"; a key point is "start", "via" or "finish". A key point
// within half a metre of a point gives that point its name; one that a
// point has passed by more comes first as its own vertex. Each key point
// appears once at most.
void appendRouteVertices(const navcore::Route& route, Json::Value& out);

}  // namespace zozodi
