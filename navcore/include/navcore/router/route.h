#pragma once
// Route: a computed route, built once and never changed, shared by the
// routing front, guidance, the renderer and the route commands. Readers on
// several threads need no lock beyond the shared pointer's counts.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "navcore/router/key_point.h"
#include "navcore/router/path_edge.h"
#include "navcore/router/route_segment.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

struct Route {
    std::vector<Key_point> key_points;  // start first, finish last
    std::vector<Route_segment> segments;  // in driving order
    // Stamped road id -> segment index; a road driven twice has two entries.
    std::unordered_multimap<obj_id, uint32_t, Obj_id_hash> segments_by_road;
};

// Appends the segment of one path record over `piece` (its road piece):
// it starts where the route's pieces so far end, and the road index gains
// an entry for it.
void add_route_segment(Route& route, const Shared_ptr<Edge_geometry>& piece, const Path_edge& record);

// True when the route drives the road path `road_id` in `direction`.
bool route_has_edge(const Route& route, obj_id road_id, uint8_t direction);

// The segment each key point lies on, one entry per key point: the first
// segment that carries the point's index (its place among the route's key
// points, as the router numbers them), else the segment its link to
// the route names when that segment carries an earlier point's index (a
// point passed on the piece of a point before it, as when a route stays on
// one road from its start to its finish); -1 when neither.
std::vector<int32_t> key_point_segments(const Route& route);

}  // namespace navcore
