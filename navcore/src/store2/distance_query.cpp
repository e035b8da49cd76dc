#include "navcore/store2/distance_query.h"

#include <algorithm>
#include <cmath>

#include "navcore/assert.h"
#include "navcore/store2/path_geometry.h"

namespace navcore {
namespace {

// Gaps are formed in 64 bits: a rectangle and a point at opposite ends of
// the map lie 2^32 - 1 units apart, which a 32-bit gap would wrap.
int64_t min_gap(int32_t v, int32_t lo, int32_t hi) {
    if (v < lo) return int64_t(lo) - v;
    if (v > hi) return int64_t(v) - hi;
    return 0;
}

int64_t max_gap(int32_t v, int32_t lo, int32_t hi) {
    if (v > lo) return int64_t(v) - lo;
    if (v < hi) return int64_t(hi) - v;
    return 0;
}

int32_t clip(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

uint64_t rect_min_dist2(const Map_rect& r, Map_point p) {
    return saturating_add(gap_square(min_gap(p.x, r.min_x, r.max_x)), gap_square(min_gap(p.y, r.min_y, r.max_y)));
}

uint64_t rect_max_dist2(const Map_rect& r, Map_point p) {
    return saturating_add(gap_square(max_gap(p.x, r.min_x, r.max_x)), gap_square(max_gap(p.y, r.min_y, r.max_y)));
}

Distance_query::Distance_query(int32_t x, int32_t y, double distance) : x_(x), y_(y) {
    if (!(distance >= 0)) navcore_assertion_failed("distance >= 0", __FILE__, __LINE__);
    double scale = map_dx_distance(1, x, y);  // metres per map unit here
    // Units for the distance, within what the 32-bit map can hold.
    double units = scale > 0 ? distance / scale : 4294967295.0;
    if (!(units <= 4294967295.0)) units = 4294967295.0;
    if (distance <= square_limit_m) {
        int64_t h = int64_t(units);
        square_ = {clip(int64_t(x) - h), clip(int64_t(y) - h), clip(int64_t(x) + h), clip(int64_t(y) + h)};
    }
    uint64_t r = uint64_t(units);
    radius2_ = r * r;
}

const Gist_query& Distance_query::make_query() {
    query_ = Rt_query(Rt_query::nearest, Rt_query::point_argument, Key_buffer::point({double(x_), double(y_)}));
    return query_;
}

}  // namespace navcore
