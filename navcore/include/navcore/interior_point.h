#pragma once
// Points inside plane polygons given as rings (outer rings and holes in any
// order), under the even-odd or the non-zero fill rule.
//
// A label that must sit inside a concave or long area (a river, a C-shaped
// lake, a ring around a hole) cannot use the mean of the outline: the
// interior point here is the pole of inaccessibility, the point farthest
// from every edge, found by subdividing square cells of the search box in
// order of the best distance each cell could still hold.
#include <optional>
#include <span>
#include <vector>

namespace navcore {

struct Plane_point {
    double x = 0.0;
    double y = 0.0;
};

// A closed ring: the last point joins the first.
using Plane_ring = std::vector<Plane_point>;

struct Plane_box {
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;  // x0 <= x1, y0 <= y1 when not empty
    bool empty() const { return !(x0 <= x1 && y0 <= y1); }
};

// True when (x, y) is inside the filled rings. Points on an edge may count
// either way.
bool point_in_rings(std::span<const Plane_ring> rings, double x, double y, bool even_odd);

// The distance from (x, y) to the nearest edge of the rings: positive
// inside, negative outside.
double signed_distance_to_rings(std::span<const Plane_ring> rings, double x, double y, bool even_odd);

// The point farthest inside both the rings and `box` (the box's edges count
// as edges of the area: for a label on a screen, the part of the area that
// is in view), within `precision` of the best distance (cells past a fixed
// budget are not examined, which bounds the time on large outlines).
// Nothing when no examined point lies inside, or the box has no area.
std::optional<Plane_point> pole_of_inaccessibility(std::span<const Plane_ring> rings, const Plane_box& box,
                                                   bool even_odd, double precision);

}  // namespace navcore
