#pragma once
// Key_point: one point of a route (start, via point or finish) as a route
// request carries it, with what the router learns when it links the point
// to the road graph, and the point's Route_hint.
#include <array>
#include <cstdint>
#include <vector>

#include "navcore/geo_math.h"
#include "navcore/router/route_hint.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

struct Key_point {
    enum Kind : int32_t { start = 1, via = 2, finish = 3 };

    int32_t x = 0, y = 0;  // map units
    obj_id road_id = 0;    // the linked road path; 0 before linking
    int32_t edge_a = -1, edge_b = -1;  // the road's graph edges both ways
    uint8_t direction = 1;  // 1: edge_a is the default edge, 0: edge_b
    float heading = 0;      // requested heading, map angle
    uint32_t hint_param1 = 0;
    uint8_t heading_valid = 0;
    uint8_t second_byte = 0;
    int32_t kind = start;
    // Passed unchanged to the hint search.
    int32_t hint_param2 = 1000;
    uint8_t hint_param3 = 0;
    int32_t hint_param4 = -1;
    int32_t hint_index = -1;  // among the route's points, 0 the start
    uint8_t relink = 0;       // link again even when linked
    obj_id linked_road_id = 0;
    std::array<uint32_t, 5> hint_entry_values{};
    int32_t road_length = 0;  // whole metres
    uint32_t hint_entry_value6 = 0;
    uint8_t hint_linked = 0;
    Route_hint hint;

    Key_point() = default;
    // `flags`: heading_valid in its low byte.
    Key_point(int32_t x, int32_t y, float heading, uint32_t hint_param1, uint32_t flags, int32_t kind,
              int32_t hint_param2, uint8_t hint_param3, int32_t hint_param4, uint8_t relink);
};

// The points of a new route through `points` (longitude and latitude in
// degrees): the first the start, the last the finish, those between via
// points; no heading; the hint search's defaults.
std::vector<Key_point> new_route_key_points(const std::vector<Geo_point>& points_deg);

}  // namespace navcore
