/*
 * Works out a manoeuvre's compass heading at either end of its path and caches its entry point. A
 * nonzero direction means travel along the stored point order; zero means against it.
 */
#include "navcore/manoeuvre.h"

#include <cmath>

#include "navcore/assert.h"

namespace navcore {

float Manoeuvre::heading(bool at_entry) const {
    NAVCORE_ASSERT(path);
    const std::vector<Map_point>& points = path->points();
    const size_t n = points.size();
    if (n < 2) return 0;
    Map_point from, to;
    if (direction) {
        // Along the order, the entry uses the first two points and the exit the last two. Against
        // it, the points are taken from the other end in reverse.
        from = at_entry ? points[0] : points[n - 2];
        to = at_entry ? points[1] : points[n - 1];
    } else {
        from = at_entry ? points[n - 1] : points[1];
        to = at_entry ? points[n - 2] : points[0];
    }
    // The 64-bit difference keeps the subtraction of two int32 coordinates from overflowing.
    const float dx = float(int64_t(to.x) - from.x), dy = float(int64_t(to.y) - from.y);
    constexpr float two_pi = 6.2831855f;
    // pi/2 minus atan2 measures clockwise from the +y axis: dx=0, dy=1 gives 0 and dx=1, dy=0
    // gives pi/2. The next line wraps the result into [0, 2pi), so -pi/2 becomes 3pi/2.
    float h = 1.5707964f - std::atan2(dy, dx);
    return h - std::floor(h / two_pi) * two_pi;
}

Map_point Manoeuvre::entry_point() {
    // Computed once; later calls return the cached point.
    if (entry_point_) return *entry_point_;
    NAVCORE_ASSERT(path);
    const std::vector<Map_point>& points = path->points();
    // A path with fewer than two points fails this assertion.
    if (!(points.size() > 1)) navcore_assertion_failed("path_seg.point_count() > 1", __FILE__, __LINE__);
    entry_point_ = direction ? points.front() : points.back();
    return *entry_point_;
}

}  // namespace navcore
