/*
 * Turns a manoeuvre's map path into Route_edge_fields: id, truncated length, guidance name, layer
 * name, entry and exit headings in degrees, and attributes taken from node flags, the path flag
 * word and the road kind. The dataset comes from the environment and must be present.
 */
#include "navcore/route_edge.h"

#include <cmath>

#include "navcore/assert.h"
#include "navcore/env.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_objects.h"
#include "navcore/street_name.h"

namespace navcore {

// A fixed map from road kind to form-of-way code; kinds 7 and 8 share 11, and any kind not listed
// gives 0.
int32_t form_of_way(uint32_t road_kind) {
    switch (road_kind) {
        case 1: return 1;
        case 2: return 2;
        case 3: return 3;
        case 4: return 4;
        case 5: return 8;
        case 6: return 10;
        case 7:
        case 8: return 11;
        case 9: return 14;
        case 10: return 15;
        case 11: return 17;
        default: return 0;
    }
}

// Radians to whole degrees, truncated toward zero: 3.0 gives 171.
int32_t heading_degrees(float compass) { return int32_t(compass * 57.29578f); }

void read_road_attributes(const Map_path& path, uint8_t direction, Route_edge_fields& out) {
    // The node-flag word of the end where travel begins: the first point's
    // along the stored order, the last point's against it.
    const uint32_t entry_flags = direction ? path.begin_node_flags() : path.end_node_flags();
    const uint32_t exit_flags = direction ? path.end_node_flags() : path.begin_node_flags();
    // Bit 0 of each end's node-flag word sets the bifurcation flag for that end.
    out.in_bifurcation = (entry_flags & 1) != 0;
    out.out_bifurcation = (exit_flags & 1) != 0;
    const uint32_t kind = path.road_kind();
    out.fow = form_of_way(kind);
    out.manoeuvre = (path.flag_word() & 0x200) != 0;
    out.through_route = (path.flag_word() & 0x400) != 0;
    // Two road kinds count as roundabouts; one of them maps to fow 4 and the other to fow 8.
    out.roundabout = kind == 4 || kind == 5;
    out.special_traffic_figure = kind == 11;
}

// The layer id is built from the path id's item index and high part.
obj_id road_layer_id(obj_id path_id) { return make_layer_obj_id(obj_item_index(path_id), obj_id_high(path_id)); }

Route_edge_fields describe_route_edge(const Manoeuvre& m) {
    Route_edge_fields f;
    f.path_id = m.path_id;
    // Truncated toward zero, so 12.9 gives 12.
    f.length = int32_t(std::trunc(m.length));
    Env& env = Env_ref::get();
    NAVCORE_ASSERT(env.dataset);
    const Map_path& path = env.dataset->objects().get_path(m.path_id);
    // official_name is filled only when guidance_road_name finds a name; otherwise it keeps its
    // default.
    if (const Map_name* name = guidance_road_name(path)) f.official_name = env.dataset->formatted_name(*name, 0);
    f.layer = env.dataset->layer_name(road_layer_id(m.path_id));
    f.heading_from = heading_degrees(m.heading(true));
    f.heading_to = heading_degrees(m.heading(false));
    read_road_attributes(path, m.direction, f);
    return f;
}

}  // namespace navcore
