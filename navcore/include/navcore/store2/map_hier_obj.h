#pragma once
// Hierarchy objects: the address hierarchy of a map (countries, regions,
// cities, streets, buildings) with names, box, reference point, parents,
// the paths that draw them, tags and items (house numbers and other named
// sub-objects). Read from hierarchy pages (a record stream from byte 20 of
// each page of a chain) into Map_hier_obj; docs/map-format.md has the
// record layout.
#include <cstdint>
#include <vector>

#include "navcore/engine_string.h"
#include "navcore/store2/map_path.h"
#include "navcore/store2/map_rect.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

class Map_objects;

// Bit 0 of an item record's flags (t >> 2): the record stands for a run of
// interpolated numbers.
constexpr uint32_t hier_obj_item_flags_interpolated = 1;

struct Map_hier_obj_item {
    obj_id id = invalid_obj_id;  // o_hier_obj_item: its object's place, item_index = record index
    String name;                  // UTF-8
    obj_id language = invalid_obj_id;
    std::vector<obj_id> paths;    // o_path ids; 0 entries name no path
    float position = 0;
    uint8_t flag = 0;

    // The union of the boxes of the item's paths; the box of its hierarchy
    // object when no path gives one.
    Map_rect bbox(Map_objects& objects) const;
};

struct Map_hier_obj {
    obj_id id = invalid_obj_id;
    uint32_t value = 0;
    Map_rect box;
    Map_point reference_point;
    std::vector<Map_name> names;
    std::vector<obj_id> parents;  // o_hier_obj
    std::vector<obj_id> paths;    // o_path
    std::vector<uint32_t> tags;   // the database's tag numbers, as stored
    // Index i is the item of record index i. A record this reader builds no
    // item from (one with positions) leaves a placeholder: its id, flag and
    // nothing else.
    std::vector<Map_hier_obj_item> items;
    uint32_t size_estimate = 0;

    // Reads the record named by the o_hier_obj id; false when it is damaged
    // or truncated (the object then holds what was read before).
    static bool read(const Map_obj_context& context, obj_id id, Map_hier_obj& object);
};

}  // namespace navcore
