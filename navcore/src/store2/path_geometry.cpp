/*
 * Computes geometry on map paths. It finds the nearest point of a path to a map point, tells
 * whether a path has any such point, and tests whether a point lies inside the path's rings. It
 * also gives great-circle distances from a geographic position to a path, or to a hierarchy
 * object's box centre. Nearest keeps the smallest squared distance offered so far, across point
 * parts, line segments and ring edges. A point found exactly on a ring edge stops the whole search
 * with distance 0. encloses decides inside from how many outer and inner rings contain the point.
 */
#include "navcore/store2/path_geometry.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

#include "navcore/assert.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/map_path.h"
#include "navcore/store2/path_record_reader.h"
#include "navcore/store2/obj_id.h"
#include "platform/log.h"

namespace navcore {
namespace {

// Point and line parts use these raw kind values; ring parts use the segment_kind_ ring constants.
enum : uint32_t { part_points = 0, part_line = 2 };

// Rounds half away from zero into the 32-bit range. The value lies between
// two int32 end points, so the clamp only guards against rounding noise.
int32_t round_coordinate(double v) {
    double r = std::round(v);
    // Written as a negated comparison so that NaN also maps to INT32_MIN.
    if (!(r > -2147483648.0)) return INT32_MIN;
    if (r >= 2147483647.0) return INT32_MAX;
    return int32_t(r);
}

struct Nearest {
    Map_point p;
    uint64_t best = std::numeric_limits<uint64_t>::max();
    Map_point point;
    // A saturated distance equals the "none" value, so a found candidate is
    // flagged on its own.
    bool found = false;

    void offer(Map_point candidate) {
        uint64_t d = squared_distance(p, candidate);
        // The first candidate is always taken, even when its distance saturates at the maximum.
        if (!found || d < best) {
            best = d;
            point = candidate;
            found = true;
        }
    }

    // Returns true when p lies on the ring segment a -> b.
    bool segment(Map_point a, Map_point b, bool ring) {
        // Differences take 33 bits; their products and sums need 128.
        __int128 dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
        __int128 px = int64_t(p.x) - a.x, py = int64_t(p.y) - a.y;
        __int128 v = dx * px + dy * py;
        __int128 len2 = dx * dx + dy * dy;
        // A zero cross product means p is collinear with a and b; a projection between 0 and len2
        // puts it on the edge. This is checked only for rings.
        if (ring && px * dy - py * dx == 0 && v >= 0 && v <= len2) {
            best = 0;
            point = p;
            found = true;
            return true;
        }
        // A projection before a or past b makes the nearer end point the candidate; on a tie, a
        // wins.
        if (v <= 0 || v >= len2) {
            offer(squared_distance(p, a) <= squared_distance(p, b) ? a : b);
            return false;
        }
        // The foot of the perpendicular is a + d*v/len2. For a=(0,0), b=(10,0), p=(3,5): v=30 and
        // len2=100, giving (3,0).
        double fv = double(v), fl = double(len2);
        offer({round_coordinate(double(a.x) + std::round(double(dx) * fv / fl)),
               round_coordinate(double(a.y) + std::round(double(dy) * fv / fl))});
        return false;
    }
};

}  // namespace

uint64_t Map_path::nearest_point(Map_point p, Map_point* nearest) const {
    Nearest n;
    n.p = p;
    for (const Map_path_segment& part : parts) {
        const std::vector<Map_point>& pts = part.points;
        size_t count = pts.size();
        if (count == 0) continue;
        bool done = false;
        switch (part.kind) {
        case part_points:
            for (const Map_point& q : pts) n.offer(q);
            break;
        case part_line:
            // A line of one point has no segment and so no candidate.
            for (size_t i = 1; i < count; ++i) n.segment(pts[i - 1], pts[i], false);
            break;
        case segment_kind_inner_ring:
        case segment_kind_outer_ring:
            // The closing edge from the last point back to the first is tried first. A one-point
            // ring has a=b: len2=0, so it matches only p itself, and otherwise offers that point.
            done = n.segment(pts[count - 1], pts[0], true);
            for (size_t i = 1; i < count && !done; ++i) done = n.segment(pts[i - 1], pts[i], true);
            break;
        default:
            break;
        }
        // Once p is on a ring edge, distance 0 cannot be beaten, so the remaining parts are
        // skipped.
        if (done) break;
    }
    // A path with no candidate at all (only empty parts or one-point lines) fails the assertion;
    // has_nearest_point lets callers check first.
    if (!n.found)
        navcore_assertion_failed("nearest_point_dist2 != std::numeric_limits<Uint64>::max()", __FILE__, __LINE__);
    if (nearest) *nearest = n.point;
    return n.best;
}

// Uses the same candidate rules as nearest_point: points and rings need one point, and a line
// needs two.
bool Map_path::has_nearest_point() const {
    for (const Map_path_segment& part : parts) {
        size_t count = part.points.size();
        switch (part.kind) {
        case part_points:
        case segment_kind_inner_ring:
        case segment_kind_outer_ring:
            if (count > 0) return true;
            break;
        case part_line:
            if (count > 1) return true;
            break;
        default:
            break;
        }
    }
    return false;
}

bool Map_path::encloses(Map_point p) const {
    int outer = 0, inner = 0;
    for (const Map_path_segment& part : parts) {
        if (!part.ring_contains(p)) continue;
        // Only parts of the two ring kinds are counted, whatever ring_contains says of other
        // parts.
        if (part.kind == segment_kind_outer_ring) ++outer;
        else if (part.kind == segment_kind_inner_ring) ++inner;
    }
    // Counts that look inconsistent are logged, but an answer is still returned from them.
    if (outer > 1 || (inner > 0 && outer == 0)) {
        char id_text[24];
        std::snprintf(id_text, sizeof id_text, "%016" PRIx64, id);
        platform::log_printf("Map_path::encloses(%d, %d): incorrect inner/outer enclose count (%d / %d), path_id %s",
                             p.x, p.y, inner, outer, id_text);
    }
    // Inside means at least one containing outer ring and an even number of containing inner
    // rings. Outer 1 with inner 1 is a hole, so the answer is false; outer 1 with inner 2 is true.
    return outer != 0 && inner % 2 == 0;
}

double distance_to_path(const Map_path& path, Geo_point position) {
    Map_point p = geo_to_map_point(position.lon, position.lat);
    Map_point q;
    // The distance is measured from the original position to the nearest map point, converted back
    // to geographic coordinates.
    path.nearest_point(p, &q);
    Geo_point g = map_point_to_geo(q.x, q.y);
    return great_circle_distance(position.lon, position.lat, g.lon, g.lat);
}

Map_rect square_around(Map_point p, int32_t r) {
    // The magnitude is taken in 64 bits so that r = INT32_MIN does not overflow. Each side is then
    // clamped, so a point near INT32_MAX gets a box cut off at the edge.
    int64_t h = r < 0 ? -int64_t(r) : int64_t(r);
    auto clip = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return {clip(p.x - h), clip(p.y - h), clip(p.x + h), clip(p.y + h)};
}

int32_t distance_to_hier_obj(Map_objects& objects, obj_id hier_obj, Map_point position) {
    if (hier_obj == invalid_obj_id) return 0;
    const Map_hier_obj& object = objects.get_hier_obj(hier_obj);
    // A zero x or y is treated as an unknown position, with distance 0.
    if (position.x == 0 || position.y == 0) return 0;
    Geo_point here = map_point_to_geo(position.x, position.y);
    Geo_bbox box = map_rect_to_geo_bbox(object.box.min_x, object.box.min_y, object.box.max_x, object.box.max_y);
    // The distance is measured to the centre of the object's box, not to its nearest edge.
    double metres = great_circle_distance((box.min_lon + box.max_lon) / 2, (box.min_lat + box.max_lat) / 2,
                                          here.lon, here.lat);
    // Distances beyond the int32 range saturate at INT32_MAX.
    return metres >= 2147483647.0 ? INT32_MAX : int32_t(metres);
}

}  // namespace navcore
