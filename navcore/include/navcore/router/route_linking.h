#pragma once
// Linking a position to a computed route: each candidate is the position
// measured against one route segment (its nearest point, the offset of
// that point along the route, the distance to it), and the nearest
// candidates are kept. Used when the router links a new route's key points
// and by route guidance for its positions.
#include <vector>

#include "navcore/location_data.h"
#include "navcore/router/route_hint.h"
#include "navcore/router/route_segment.h"
#include "navcore/shared_ptr.h"

namespace navcore {

struct Route;

// Appends the hint of `location` on `segment` of `route`: the nearest
// point of the segment's polyline (the first piece on ties), the offset of
// that point along the route in metres (never below 0) and its distance
// from the position. Appends nothing for a polyline of fewer than two
// points.
void add_hint_candidate_on_edge(const Shared_ptr<Route>& route, const Route_segment& segment,
                                const Location_data& location, std::vector<Route_hint>& candidates);

// Where a position projects onto a polyline (the nearest point of its
// pieces, the first piece on ties, as add_hint_candidate_on_edge finds it):
// metres along the polyline from its first point to there, and the
// polyline's whole length. Both 0 for fewer than two points.
struct Polyline_projection {
    double along = 0;
    double length = 0;
};
Polyline_projection project_onto_polyline(const std::vector<Map_point>& points, Map_point p);

// The candidates within 1.1 x max(floor_m, the smallest distance), nearest
// first, equally near ones in list order. Fails
// "nstd::distance(start, finish) > 0" for no candidates and
// "!result.empty()" when none qualifies (distances that are not numbers).
std::vector<Route_hint> select_best_hint_candidates(double floor_m, const std::vector<Route_hint>& candidates);

}  // namespace navcore
