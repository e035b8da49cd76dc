/*
 * Links a location to route geometry and filters the results. add_hint_candidate_on_edge finds the
 * nearest point on a segment's polyline and turns it into a route offset for a new hint.
 * project_onto_polyline gives the distance along a polyline to its nearest point, together with
 * the total length. select_best_hint_candidates keeps the candidates within 10% of the larger of
 * the closest distance and a floor, nearest first. Projection uses integer arithmetic, and lengths
 * use map_point_distance.
 */
#include "navcore/router/route_linking.h"

#include <algorithm>
#include <limits>

#include "navcore/assert.h"
#include "navcore/geo_math.h"
#include "navcore/router/route.h"

namespace navcore {
namespace {

double metres(Map_point a, Map_point b) { return map_point_distance(a.x, a.y, b.x, b.y); }

uint64_t dist2(Map_point a, Map_point b) {
    const int64_t dx = int64_t(a.x) - b.x, dy = int64_t(a.y) - b.y;
    return uint64_t(dx * dx) + uint64_t(dy * dy);
}

// The nearest point of the piece a-b to p, in 64-bit integer arithmetic.
Map_point nearest_on_piece(Map_point a, Map_point b, Map_point p) {
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    const int64_t t = (int64_t(p.x) - a.x) * dx + (int64_t(p.y) - a.y) * dy;
    const int64_t len2 = dx * dx + dy * dy;
    // t outside (0, len2) means the foot of the projection falls at or past an end, so the nearer
    // end is returned, with b winning a tie. For example, a=(0,0), b=(10,0) and p=(12,1) give
    // t=120 >= 100, which returns b.
    if (t <= 0 || t >= len2) return dist2(b, p) <= dist2(a, p) ? b : a;
    // Integer division truncates toward zero, so the result can fall short of the exact foot by up
    // to one unit.
    return {int32_t(a.x + dx * t / len2), int32_t(a.y + dy * t / len2)};
}

}  // namespace

void add_hint_candidate_on_edge(const Shared_ptr<Route>& route, const Route_segment& segment,
                                const Location_data& location, std::vector<Route_hint>& candidates) {
    NAVCORE_ASSERT(segment.path);
    const std::vector<Map_point>& points = segment.path->points();
    if (points.size() < 2) return;
    const Map_point p{location.map_x, location.map_y};
    size_t best = 0;
    Map_point best_point;
    uint64_t best_d2 = UINT64_MAX;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Map_point n = nearest_on_piece(points[i], points[i + 1], p);
        const uint64_t d2 = dist2(n, p);
        // On equal distance the earlier piece wins.
        if (i == 0 || d2 < best_d2) {
            best = i;
            best_point = n;
            best_d2 = d2;
        }
    }
    double offset = segment.start;
    // A forward segment counts from the first point to the nearest point, and a backward one from
    // the nearest point to the last point. Either way the offset grows in the direction of travel.
    if (segment.direction) {
        for (size_t i = 0; i < best; ++i) offset += metres(points[i], points[i + 1]);
        offset += metres(points[best], best_point);
    } else {
        for (size_t i = best + 1; i + 1 < points.size(); ++i) offset += metres(points[i], points[i + 1]);
        offset += metres(best_point, points[best + 1]);
    }
    if (offset < 0) offset = 0;
    // norm_distance is the metres from the location to the nearest point; the search flag and
    // on-route values are both 1.
    candidates.emplace_back(location, offset, metres(best_point, p), 1, 1, Weak_ptr<Route>(route), segment.path);
}

Polyline_projection project_onto_polyline(const std::vector<Map_point>& points, Map_point p) {
    Polyline_projection out;
    if (points.size() < 2) return out;
    uint64_t best_d2 = UINT64_MAX;
    double before = 0;  // metres from the first point to the piece's start
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Map_point n = nearest_on_piece(points[i], points[i + 1], p);
        const uint64_t d2 = dist2(n, p);
        if (i == 0 || d2 < best_d2) {
            best_d2 = d2;
            out.along = before + metres(points[i], n);
        }
        before += metres(points[i], points[i + 1]);
    }
    out.length = before;
    return out;
}

std::vector<Route_hint> select_best_hint_candidates(double floor_m, const std::vector<Route_hint>& candidates) {
    // Empty input fails an assertion.
    if (candidates.empty()) navcore_assertion_failed("nstd::distance(start, finish) > 0", __FILE__, __LINE__);
    double smallest = std::numeric_limits<double>::infinity();
    for (const Route_hint& c : candidates)
        if (c.norm_distance < smallest) smallest = c.norm_distance;
    // For example, floor 5 m with closest 3 m gives a limit of 5.5 m, and floor 5 with closest 20
    // gives 22.
    const double limit = 1.1 * std::max(floor_m, smallest);
    std::vector<Route_hint> result;
    for (const Route_hint& c : candidates)
        if (c.norm_distance <= limit) result.push_back(c);
    NAVCORE_ASSERT(!result.empty());
    std::stable_sort(result.begin(), result.end(),
                     [](const Route_hint& a, const Route_hint& b) { return a.norm_distance < b.norm_distance; });
    return result;
}

}  // namespace navcore
