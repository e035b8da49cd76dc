#pragma once
// What the guidance rules are told of one road at a key point (a ROUTE-EDGE
// record on the Lisp side): its id, name, length, layer, the headings of
// its two ends, the fork flags of its ends, its form of way and flags. The
// values are gathered here in C++; guidance's functions for Lisp turn them
// into the record.
#include <cstdint>
#include <optional>

#include "navcore/engine_string.h"
#include "navcore/manoeuvre.h"
#include "navcore/store2/map_path.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

struct Route_edge_fields {
    obj_id path_id = 0;
    std::optional<String> official_name;  // none: the road has no name
    int32_t length = 0;                   // whole metres
    String layer;                         // the name of the road's layer
    int32_t heading_from = 0;             // whole compass degrees
    int32_t heading_to = 0;
    bool in_bifurcation = false;
    bool out_bifurcation = false;
    int32_t fow = 0;
    bool manoeuvre = false;
    bool through_route = false;
    bool roundabout = false;
    bool special_traffic_figure = false;
};

// The form of way the rules know for a road kind: 1-4 as they are, 5 (a
// circular junction) 8, 6 (a slip road) 10, 7 and 8 (service roads) 11, 9
// (pedestrian) 14, 10 (walkways) 15, 11 (a special traffic figure) 17,
// anything else 0.
int32_t form_of_way(uint32_t road_kind);

// Compass radians as whole degrees: times 57.29578 in single precision,
// truncated toward zero.
int32_t heading_degrees(float compass);

// The road attributes of `path` driven in `direction` (1: along its stored
// points): the fork flag of the end where travel begins and of the other
// end, the form of way, the manoeuvre (0x200) and through-route (0x400)
// flags, roundabout (road kinds 4, 5) and special traffic figure (11).
void read_road_attributes(const Map_path& path, uint8_t direction, Route_edge_fields& out);

// The layer of a road path: the path id's item index is the index of the
// layer list that holds the record, in the path's database.
obj_id road_layer_id(obj_id path_id);

// Everything of the record's road, read through the calling thread's
// dataset; its length is the record's, truncated.
Route_edge_fields describe_route_edge(const Manoeuvre& m);

}  // namespace navcore
