#pragma once
// Manoeuvre: one key point of the route as the guidance rules see it: a
// place where a manoeuvre may happen (every junction of the route, and the
// via points and the finish), the road that leaves it, the other roads at
// the junction where that road ends, and how far the rules' passes over it
// have got.
#include <cstdint>
#include <optional>
#include <vector>

#include "navcore/engine_string.h"
#include "navcore/geo_math.h"
#include "navcore/router/crouter.h"
#include "navcore/router/edge_geometry.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

struct Manoeuvre {
    enum Kind : int32_t { inside = 0, start = 1, via = 2, finish = 3 };

    // The road piece of the key point's outgoing edge, held so that its
    // points stay readable while the record lives.
    Shared_ptr<Edge_geometry> path;
    double route_offset = 0;  // metres from the route's start
    obj_id path_id = 0;
    double length = 0;  // metres; also the distance to the next key point
    int32_t kind = inside;
    uint8_t direction = 1;  // 1: along the road's stored points
    std::vector<Junction_road> adjacent_roads;
    int32_t route_point_index = 0;
    String manoeuvre_name;
    uint8_t has_messages = 0;
    uint8_t pass_final = 0;
    int32_t pass_done = -1;
    int32_t min_turnoff_distance = 0;

    // Compass heading (radians, [0, 2 pi)) of the end piece of the road
    // where travel on it begins (at_entry) or ends; 0 for a road of fewer
    // than two points.
    float heading(bool at_entry) const;
    // Where travel on the road begins; fails "path_seg.point_count() > 1"
    // for a road of fewer than two points.
    Map_point entry_point();

    void reset_passes() {
        has_messages = 0;
        pass_final = 0;
        pass_done = -1;
    }

private:
    std::optional<Map_point> entry_point_;
};

}  // namespace navcore
