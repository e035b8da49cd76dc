#pragma once
// Mm_segment: one straight piece of a map-matching candidate's polyline,
// with the projection of the last point measured against it. The
// projection runs in single precision, as the matcher's thresholds were
// tuned for it: callers compare distances and t values computed here.
#include <cstdint>

#include "navcore/geo_math.h"

namespace navcore {

struct Mm_segment {
    // Where a projection fell.
    enum Kind : int32_t { before_start = 0, on_segment = 1, beyond_end = 2 };

    int32_t x0 = 0, y0 = 0;
    int32_t dx = 0, dy = 0;  // end point minus start point
    float len2 = 0;          // dx² + dy², summed exactly, then rounded
    float len = 0;
    float angle = 0;  // atan2(dy, dx), radians counter-clockwise from east
    int32_t proj_x = 0, proj_y = 0;
    float dist = 0;
    int32_t kind = on_segment;
    float t = 0;  // 0 at the start, 1 at the end

    void set(Map_point from, Map_point to);
    // Fills proj_x, proj_y, dist, kind and t for P. A projection slightly
    // outside [0, 1] (by less than 0.001) still counts as on the segment.
    // A segment of two equal points keeps its previous t.
    void project(int32_t x, int32_t y);
};

}  // namespace navcore
