#pragma once
// Edge_geometry: a road piece of computed routes, one per road path and
// shared by every route over it. It keeps the path's id, bounding box and
// length; its points are read from the map when needed, unless a cut copy
// (the end of a route span) carries its own.
#include <cstdint>
#include <vector>

#include "navcore/geo_math.h"
#include "navcore/store2/map_rect.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

class Map_objects;

struct Edge_geometry {
    obj_id id = 0;  // the road path
    Map_rect box = Map_rect::empty_box();
    // Metres along its points, so that offsets along a route agree with
    // the line drawn and walked.
    double length = 0;
    // The routing graph's length of the road (whole metres) that made the
    // piece: every later route over the road must give the same.
    double graph_length = 0;
    std::vector<Map_point> own_points;

    // The own points when there are any, else those of the path's single
    // part read through the path cache of the calling thread's dataset (or
    // `objects`); fails "segments.size() == 1" for a path of another number
    // of parts. The path cache keeps the points until the map is closed.
    const std::vector<Map_point>& points() const;
    const std::vector<Map_point>& points(Map_objects& objects) const;
};

}  // namespace navcore
