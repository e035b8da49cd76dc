/*
 * Stores a segment as its start point plus an integer delta, with the squared length, length and
 * angle worked out once in set. project clamps a point's projection to the nearer end when the
 * projection falls outside the segment. It records the projected point, the distance, the
 * parameter t and whether the projection fell before, on or beyond the segment.
 */
#include "navcore/router/mm_segment.h"

#include <cmath>

namespace navcore {
namespace {

float point_distance(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    int64_t ex = int64_t(ax) - bx, ey = int64_t(ay) - by;
    return std::sqrt(float(ex * ex + ey * ey));
}

}  // namespace

void Mm_segment::set(Map_point from, Map_point to) {
    x0 = from.x;
    y0 = from.y;
    dx = int32_t(int64_t(to.x) - from.x);
    dy = int32_t(int64_t(to.y) - from.y);
    // The delta products are widened to 64 bits so that long segments do not overflow before the
    // conversion to float.
    len2 = float(int64_t(dx) * dx + int64_t(dy) * dy);
    len = std::sqrt(len2);
    angle = float(std::atan2(double(dy), double(dx)));
}

void Mm_segment::project(int32_t x, int32_t y) {
    // A zero-length segment projects every point onto its start and leaves t as it was.
    if (dx == 0 && dy == 0) {
        proj_x = x0;
        proj_y = y0;
        dist = point_distance(x, y, x0, y0);
        kind = on_segment;
        return;
    }
    // u is the dot product over the squared length: 0 at the start and 1 at the end. A tolerance
    // of 0.001 on each side lets t fall slightly outside 0..1 while still counting as on the
    // segment.
    float u = float(int64_t(dx) * (int64_t(x) - x0) + int64_t(dy) * (int64_t(y) - y0)) / len2;
    if (double(u) < -0.001) {
        proj_x = x0;
        proj_y = y0;
        dist = point_distance(x, y, x0, y0);
        t = 0;
        kind = before_start;
    } else if (!(double(u) < 1.001)) {
        proj_x = int32_t(int64_t(x0) + dx);
        proj_y = int32_t(int64_t(y0) + dy);
        dist = point_distance(x, y, proj_x, proj_y);
        t = 1.0f;
        kind = beyond_end;
    } else {
        float px = float(dx) * u + float(x0);
        float py = float(dy) * u + float(y0);
        // The integer projection is truncated toward zero, but the distance below uses the
        // unrounded float point.
        proj_x = int32_t(px);
        proj_y = int32_t(py);
        float ex = px - float(x), ey = py - float(y);
        dist = std::sqrt(ex * ex + ey * ey);
        t = u;
        kind = on_segment;
    }
}

}  // namespace navcore
