#pragma once
// Route_point: a point of a route as the graph search receives it: the road
// it lies on and that road's graph edges both ways, taken from the key
// point and its hint. The vertex lists stay empty unless a partial reroute
// fills them (the join set at the finish, with the old route's tail).
#include <cstdint>
#include <vector>

#include "navcore/store2/obj_id.h"

namespace navcore {

constexpr uint32_t no_edge = 0xFFFFFFFFu;

struct Path_tail_entry {
    uint32_t vertex = 0;
    uint32_t wsum = 0;
    int32_t hint_index = -1;
};

struct Route_point {
    obj_id road_id = 0;  // stamped
    uint32_t edge_a = no_edge;
    uint32_t edge_b = no_edge;
    int32_t hint_index = -1;
    uint8_t direction = 1;  // non-zero: edge_a is the default edge
    // Where the point lies along its road: the share of the road's length
    // from its first stored point (0 to 1), or -1 when not known. Known,
    // a leg pays for the part of an edge it drives from or to the point;
    // not known, it pays nothing for the edges the point lies on.
    double along = -1;
    // At a route's first point: 1 when the vehicle's heading is known, so
    // that the route leaves the way `direction` gives whenever that way is
    // open; 0 (a point given without a heading) lets it leave either way,
    // whichever costs less.
    uint8_t keep_direction = 1;
    std::vector<uint32_t> starts_set;          // explicit arrival vertices
    std::vector<uint32_t> ends;                // explicit departure vertices
    std::vector<uint32_t> starts_set_weights;  // one per join vertex
    std::vector<Path_tail_entry> path_tail;
    int32_t path_wsum = 0;
};

}  // namespace navcore
