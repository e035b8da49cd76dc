/*
 * Mm_edge holds one map edge as a chain of segments that always run in the edge's allowed travel
 * direction. evaluate projects a point onto every segment, keeps the nearest, classifies the
 * position as near the start, the middle or the end, picks a travel direction and scores the
 * heading difference. load_geometry must run before evaluate or offset_along, because until then
 * there are no segments. The free comparators and linked_edge_less order the candidates
 * afterwards.
 */
#include "navcore/router/mm_edge.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "navcore/assert.h"
#include "navcore/env.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/map_path.h"

namespace navcore {

void Mm_edge::load_geometry() { load_geometry(Env_ref::get().dataset->objects()); }

void Mm_edge::load_geometry(Map_objects& objects) { load_geometry(objects.get_path(edge_id)); }

void Mm_edge::load_geometry(const Map_path& path) {
    {
        // The check's text names the path's parts as the store calls them.
        const std::vector<Map_path_segment>& segments = path.parts;
        // The edge path must have exactly one part, and the check below requires at least two
        // points.
        NAVCORE_ASSERT(segments.size() == 1);
    }
    const std::vector<Map_point>& points = path.parts[0].points;
    size_t segCount = points.size() < 2 ? 0 : points.size() - 1;
    NAVCORE_ASSERT(segCount > 0);

    begin_node = path.begin_node();
    end_node = path.end_node();
    forward_allowed = path.forward_edge() != -1;
    backward_allowed = path.backward_edge() != -1;
    segments.assign(segCount, Mm_segment{});
    for (size_t i = 0; i < segCount; ++i) {
        // When only backward travel is allowed, the points are stored in reverse so that segment 0
        // starts at the path's last point.
        if (forward_allowed)
            segments[i].set(points[i], points[i + 1]);
        else
            segments[i].set(points[segCount - i], points[segCount - i - 1]);
    }
    total_len = 0;
    for (const Mm_segment& s : segments) total_len += s.len;
    // Resetting direction matters: when evaluate uses neither heading nor side, it keeps this
    // value.
    direction = 1;
}

void Mm_edge::evaluate(int32_t x, int32_t y, float h, bool use_heading, bool use_side) {
    float best = std::numeric_limits<float>::max();
    nearest = -1;
    for (size_t i = 0; i < segments.size(); ++i) {
        segments[i].project(x, y);
        if (nearest < 0 || segments[i].dist < best) {
            best = segments[i].dist;
            nearest = int32_t(i);
        }
    }
    if (nearest < 0) return;  // no geometry: nothing to measure
    const Mm_segment& s = segments[size_t(nearest)];
    dist = s.dist;
    heading = s.angle;
    off_end = 0;

    int32_t last = int32_t(segments.size()) - 1;
    // pos_class is 0 within the first 20% of the first segment and 2 past 80% of the last one. On
    // a one-segment edge both tests apply to the same segment, and the start test wins. off_end is
    // set only when the projection was clamped beyond the geometry.
    if (nearest == 0 && s.t < 0.2f) {
        pos_class = 0;
        if (s.kind == Mm_segment::before_start) off_end = 1;
    } else if (nearest == last && s.t > 0.8f) {
        pos_class = 2;
        if (s.kind == Mm_segment::beyond_end) off_end = 1;
    } else {
        pos_class = 1;
    }

    if (!(forward_allowed && backward_allowed)) {
        direction = 1;
    } else if (use_heading) {
        // For example, h = 3.0 and angle = -3.0 give a = 6.0, which is above 3π/2, so the two
        // nearly opposite raw values count as the same direction.
        float a = float(std::fabs(double(h - s.angle)));
        constexpr double pi = std::numbers::pi;
        direction = (a < pi / 2 || a > 3 * pi / 2) ? 1 : 0;
    } else if (use_side) {
        // The sign of the cross product tells which side of the segment the point lies on; only a
        // positive side keeps direction 1.
        int64_t side = int64_t(s.dx) * (int64_t(s.y0) - y) + int64_t(s.dy) * (int64_t(x) - s.x0);
        direction = side > 0 ? 1 : 0;
    }

    if (direction == 0) {
        constexpr float pi = std::numbers::pi_v<float>;
        heading = s.angle > 0 ? s.angle - pi : s.angle + pi;
    }
    // cos of the single-precision difference: a heading turned by a float
    // pi scores exactly 2000.
    float turn = h - heading;
    // A quarter turn scores 1000, and an exact match scores 0.
    score = int32_t((1.0 - double(std::cos(turn))) * 1000.0);
}

// Returns the distance along the geometry to the projected point. For forward edges it adds the
// lengths before the nearest segment; for reversed storage it adds the lengths after it and the
// remaining fraction, so both cases count from the path's first point.
float Mm_edge::offset_along() const {
    if (nearest < 0 || size_t(nearest) >= segments.size()) return 0;
    size_t n = size_t(nearest);
    const Mm_segment& s = segments[n];
    float along = 0;
    if (forward_allowed) {
        for (size_t i = 0; i < n; ++i) along += segments[i].len;
        along += s.t * s.len;
    } else {
        for (size_t i = n + 1; i < segments.size(); ++i) along += segments[i].len;
        along += (1.0f - s.t) * s.len;
    }
    return along;
}

bool by_distance(const Mm_edge& a, const Mm_edge& b) { return a.dist < b.dist; }

bool by_score(const Mm_edge& a, const Mm_edge& b) {
    return a.score < b.score || (a.score == b.score && a.dist < b.dist);
}

bool by_rank(const Mm_edge& a, const Mm_edge& b) { return a.rank < b.rank; }

// Edges whose link_end equals key come first. Next come edges whose projection lies on the
// geometry, ordered by score and then distance. Off-end edges go last, ordered by distance only.
bool linked_edge_less::operator()(const Mm_edge& a, const Mm_edge& b) const {
    bool a_key = a.link_end == key, b_key = b.link_end == key;
    if (a_key != b_key) return a_key;
    if (a.off_end != b.off_end) return !a.off_end;
    if (a.off_end) return a.dist < b.dist;
    if (a.score != b.score) return a.score < b.score;
    return a.dist < b.dist;
}

}  // namespace navcore
