#pragma once
// Plane geometry in map units for the map builder: containment of points
// in areas, points inside areas, and distances to lines.
#include <vector>

#include "mapbuild/osm_extract.h"

namespace mapbuild {

// A point-in-area test over outer and inner rings (even-odd over all
// rings, which is what the rings of a valid multipolygon mean).
class Area_shape {
public:
    Area_shape() = default;
    Area_shape(std::vector<Ring> outers, std::vector<Ring> inners);

    bool contains(navcore::Map_point p) const;
    const navcore::Map_rect& box() const { return box_; }
    // A point inside the area (the middle of the widest span of a line
    // through the largest outer ring), or the box's centre when the rings
    // are degenerate.
    navcore::Map_point interior_point() const;
    double area() const;  // square map units

private:
    std::vector<Ring> rings_;
    size_t outer_count_ = 0;
    navcore::Map_rect box_ = navcore::Map_rect::empty_box();
};

// Square of the distance in map units from p to the polyline.
double squared_distance_to_line(navcore::Map_point p, const std::vector<navcore::Map_point>& line);

// The point halfway along the polyline's vertices.
navcore::Map_point middle_point(const std::vector<navcore::Map_point>& line);

navcore::Map_rect box_of(const std::vector<navcore::Map_point>& points);

}  // namespace mapbuild
