/*
 * Cuts route segments at distances along the route so that a Route_span walks only the part
 * between a start and a finish distance. driving_points gives a segment's points in driving order.
 * cut_segment_head keeps the part up to a distance and cut_segment_tail keeps the part from it.
 * with_points turns the kept points back into a segment with its own geometry, box and length. The
 * Route_span constructor finds the first and last segments and precomputes their clipped pieces,
 * and current_segment hands out a clipped piece or the route's own segment as
 * current_segment_index advances; a finish of -1 means the span runs to the route's end.
 */
#include "navcore/router/route_span.h"

#include <algorithm>
#include <cmath>

#include "navcore/assert.h"

namespace navcore {
namespace {

// The last segment whose start is not beyond d; 0 when all are.
int32_t segment_containing(const Route& route, double d) {
    // upper_bound finds the first segment that starts beyond d, so segments must be sorted by
    // start. With starts 0, 100 and 250, d = 120 gives index 1, d = 100 also gives 1, and d = -5
    // falls back to 0.
    auto it = std::upper_bound(route.segments.begin(), route.segments.end(), d,
                               [](double v, const Route_segment& s) { return v < s.start; });
    if (it == route.segments.begin()) return 0;
    return int32_t(it - route.segments.begin()) - 1;
}

// Truncates toward zero rather than rounding, so a point 0.9 units past p.x lands on p.x.
Map_point interpolate(Map_point p, Map_point q, double fraction) {
    return {int32_t(std::trunc(p.x + (double(q.x) - p.x) * fraction)),
            int32_t(std::trunc(p.y + (double(q.y) - p.y) * fraction))};
}

// Undoes the reversal driving_points applied for direction 0. The new geometry keeps the segment's
// path id (0 when it has none) and recomputes its box and length from the kept points only.
Route_segment with_points(const Route_segment& segment, std::vector<Map_point> points) {
    // Cut points are stored in their stored order, as every piece's are.
    if (segment.direction == 0) std::reverse(points.begin(), points.end());
    Shared_ptr<Edge_geometry> piece(new Edge_geometry);
    piece->id = segment.path ? segment.path->id : 0;
    piece->box = Map_rect::empty_box();
    piece->length = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        piece->box.widen(points[i].x, points[i].y);
        if (i > 0) piece->length += map_point_distance(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    }
    piece->own_points = std::move(points);
    Route_segment cut = segment;
    cut.path = piece;
    return cut;
}

}  // namespace

std::vector<Map_point> driving_points(const Route_segment& segment) {
    NAVCORE_ASSERT(segment.path);
    std::vector<Map_point> points = segment.path->points();
    if (segment.direction == 0) std::reverse(points.begin(), points.end());
    return points;
}

// Walks the edges, accumulating their lengths in s, and stops at the edge whose half-open range
// [s, s + l) holds at, adding the interpolated point. With edge lengths 30 and 50 and at = 45, it
// keeps points 0 and 1 plus the point 15/50 of the way along the second edge. When at reaches the
// total length, every point is kept. A zero-length edge has an empty range and is never split, so
// there is no division by zero.
Route_segment cut_segment_head(const Route_segment& segment, double at) {
    NAVCORE_ASSERT(at >= 0);
    std::vector<Map_point> points = driving_points(segment);
    std::vector<Map_point> out;
    if (points.empty()) return with_points(segment, out);
    out.push_back(points[0]);
    double s = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Map_point p = points[i], q = points[i + 1];
        double l = map_point_distance(p.x, p.y, q.x, q.y);
        if (at >= s && at < s + l) {
            out.push_back(interpolate(p, q, (at - s) / l));
            return with_points(segment, std::move(out));
        }
        out.push_back(q);
        s += l;
    }
    return with_points(segment, std::move(out));
}

// Mirrors cut_segment_head: the piece starts at the interpolated point and copies every later
// point.
Route_segment cut_segment_tail(const Route_segment& segment, double at) {
    NAVCORE_ASSERT(at >= 0);
    std::vector<Map_point> points = driving_points(segment);
    std::vector<Map_point> out;
    double s = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Map_point p = points[i], q = points[i + 1];
        double l = map_point_distance(p.x, p.y, q.x, q.y);
        if (at >= s && at < s + l) {
            out.push_back(interpolate(p, q, (at - s) / l));
            out.insert(out.end(), points.begin() + std::ptrdiff_t(i) + 1, points.end());
            return with_points(segment, std::move(out));
        }
        s += l;
    }
    // At or past the end: an empty piece at the last point.
    if (!points.empty()) out.assign(2, points.back());
    return with_points(segment, std::move(out));
}

namespace {

// Whether a tail cut `at` metres along the segment leaves no piece of it.
bool tail_is_empty(const Route_segment& segment, double at) {
    const std::vector<Map_point> points = driving_points(segment);
    double length = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i)
        length += map_point_distance(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
    return points.size() < 2 || at >= length;
}

}  // namespace

Route_span::Route_span(const Route& route, double start_m, double finish_m)
    : start(start_m), finish(finish_m), route_(&route) {
    // finish == -1 is the only finish allowed below start; it stands for the route's end.
    NAVCORE_ASSERT(start <= finish || finish == -1);
    first_segment_index = 0;
    last_segment_index = -1;
    if (!route.segments.empty()) {
        last_segment_index = finish == -1 ? int32_t(route.segments.size()) - 1 : segment_containing(route, finish);
        const Route_segment& last = route.segments[size_t(last_segment_index)];
        last_clipped_ = last;
        // finish - last.start is the cut offset within that segment, e.g. finish 130 in a segment
        // starting at 100 cuts 30 m in.
        if (finish != -1) last_clipped_ = cut_segment_head(last, finish - last.start);
        first_segment_index = segment_containing(route, start);
        if (start != 0) {
            const Route_segment& first = route.segments[size_t(first_segment_index)];
            // When start and a bounded finish fall in one segment, the tail cut is applied to the
            // already head-clipped piece, so first_clipped_ spans exactly start to finish.
            const Route_segment& cut_from = first_segment_index != last_segment_index || finish == -1 ? first : last_clipped_;
            if (tail_is_empty(cut_from, start - first.start)) {
                // At or past the end of its segment (the end of the route):
                // nothing of it is left to walk.
                first_skipped_ = true;
                // Skipping may push first_segment_index past last_segment_index, which leaves the
                // span with no segment to walk.
                ++first_segment_index;
            } else {
                first_clipped_ = cut_segment_tail(cut_from, start - first.start);
            }
        }
    }
    // The index starts one before the first segment, so the caller must advance it before calling
    // current_segment.
    current_segment_index = first_segment_index - 1;
}

const Route_segment& Route_span::current_segment() const {
    NAVCORE_ASSERT(current_segment_index >= first_segment_index && current_segment_index <= last_segment_index);
    // The first-segment check comes before the last-segment check, so a single-segment span
    // returns first_clipped_, which already carries the head cut.
    if (start != 0 && !first_skipped_ && current_segment_index == first_segment_index) return first_clipped_;
    if (finish != -1 && current_segment_index == last_segment_index) return last_clipped_;
    return route_->segments[size_t(current_segment_index)];
}

Route_span make_whole_route_span(const Route& route) { return Route_span(route, 0, -1); }

}  // namespace navcore
