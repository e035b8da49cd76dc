#pragma once
// Map_path: a path record of a map block (path_record_reader.h) decoded
// into a long-lived object, as the path cache hands it out. Language,
// name-class and tag ids are translated to dataset-wide ids while reading.
#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "navcore/engine_string.h"
#include "navcore/geo_math.h"
#include "navcore/store2/map_rect.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

class Store2_pager;
class Obj_id_translator;

// What object reads need: the pager, and the translation of a database's
// ids into the dataset's.
struct Map_obj_context {
    Store2_pager* pager = nullptr;
    const Obj_id_translator* translator = nullptr;
};

// A name of a path or a hierarchy object. Paths fill kind and value from
// the name entry's two leading numbers; hierarchy objects fill kind and
// kind_value (only for kind 1) and leave value 0.
struct Map_name {
    uint32_t kind = 0;  // 0 the main name, 1 an alternative
    uint32_t kind_value = 0;
    uint32_t value = 0;
    obj_id language = invalid_obj_id;    // o_language, dataset-wide; 0 none
    obj_id name_class = invalid_obj_id;  // o_nameclass, dataset-wide; 0 none
    String text;                          // UTF-8

    friend bool operator==(const Map_name&, const Map_name&) = default;
};

// One geometry part of a path.
struct Map_path_segment {
    uint32_t kind = 0;  // 3 outer ring, 1 inner ring, 0 and 2 other parts
    std::vector<Map_point> points;

    uint32_t point_count() const { return uint32_t(points.size()); }
    // Metres along the part; fails "point_count() > 1" for a single point.
    double length() const;
    // Whether a ring part holds the point (non-zero winding number). Rings
    // are stored open: a part whose last point repeats its first, a part of
    // fewer than 3 points and a part that is not a ring hold nothing.
    bool ring_contains(Map_point p) const;
};

struct Map_path {
    enum Field : uint32_t {
        field_bbox = 2,
        field_names = 4,
        field_last_point = 8,
        field_geometry = 0x10,
        field_hier_links = 0x20,
        field_value_pair = 0x40,
    };

    obj_id id = invalid_obj_id;
    uint32_t valid_fields = 0;
    uint32_t kind = 0;  // 1 plain, 2 network, 3 point
    int32_t link_a = -1;
    int32_t link_b = -1;
    // The network attribute fields in this order: bits 21-33, 12-16, 17-20,
    // 8-11, 0-3, 4-7 of the record's attribute bits.
    std::array<uint32_t, 6> network_attributes{};
    // Working state of the router: the first pair is set to -1 when the
    // network attributes are read, the second cleared when reading begins.
    std::array<int32_t, 2> router_marks{};
    uint32_t forward_value = 0;
    uint32_t backward_value = 0;
    uint64_t network_id = 0;
    std::array<uint32_t, 2> router_counters{};
    Map_rect box = Map_rect::empty_box();
    std::vector<Map_name> names;
    obj_id second_hier_link = invalid_obj_id;
    obj_id first_hier_link = invalid_obj_id;
    uint32_t second_hier_level = 0;
    uint32_t first_hier_level = 0;
    std::set<obj_id> tags;  // o_tag, dataset-wide
    int32_t value_pair[2] = {0, 0};
    Map_point first_point;
    Map_point last_point;  // end of the last part; only for paths of several parts
    std::vector<Map_path_segment> parts;
    uint32_t part_count = 0;
    uint32_t last_part_point_count = 0;
    uint16_t last_part_index = 0;

    // A road path's network attributes (docs/map-format.md, "Road network"):
    // the road-graph edges along and against the point order (-1 none),
    // car passability that way, the speeds in km/h, the traffic source id
    // (the jam table's key), the road kind 1-13, the flag word (0x200
    // manoeuvre, 0x400 through route), the fork flag (bit 0) of the first
    // and last point's node, and those nodes' graph vertices (-1 none).
    int32_t forward_edge() const { return link_a; }
    int32_t backward_edge() const { return link_b; }
    bool forward_passable() const { return (network_attributes[5] & 1) != 0; }
    bool backward_passable() const { return (network_attributes[5] & 2) != 0; }
    uint32_t speed(bool forward) const { return forward ? forward_value : backward_value; }
    uint64_t traffic_source_id() const { return network_id; }
    uint32_t road_kind() const { return network_attributes[4]; }
    uint32_t flag_word() const {
        return (network_attributes[3] & 1 ? 0x200u : 0u) | (network_attributes[3] & 2 ? 0x400u : 0u);
    }
    uint32_t begin_node_flags() const { return network_attributes[1] & 1; }
    uint32_t end_node_flags() const { return network_attributes[1] >> 1 & 1; }
    int32_t begin_node() const { return (valid_fields & field_value_pair) ? value_pair[0] : -1; }
    int32_t end_node() const { return (valid_fields & field_value_pair) ? value_pair[1] : -1; }

    // Reads the record named by the o_path id; false when it is damaged or
    // truncated (the object then holds what was read before).
    static bool read(const Map_obj_context& context, obj_id id, Map_path& path);

    // For the cache's log line: 216 bytes, per part its points and 20, 4 per
    // name.
    size_t size_estimate() const;

    // Geometry tests (path_geometry.cpp).
    // The squared distance in map units from `p` to the nearest point of the
    // path, that point into `nearest` when given; the first candidate in
    // part and point order wins a tie. Fails "nearest_point_dist2 !=
    // std::numeric_limits<Uint64>::max()" for a path without a point in a
    // part of kind 0 to 3.
    uint64_t nearest_point(Map_point p, Map_point* nearest = nullptr) const;
    // False when nearest_point has nothing to measure to: no part of kind 0
    // to 3 with a point, or only lines of a single point (a damaged path).
    bool has_nearest_point() const;
    // Whether the area holds the point: some outer ring holds it and an
    // even number of inner rings do. An inconsistent count (two outer rings,
    // or an inner ring without an outer one) is logged, not refused.
    bool encloses(Map_point p) const;
};

}  // namespace navcore
