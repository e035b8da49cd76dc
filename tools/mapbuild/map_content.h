#pragma once
// What the map writer puts into map blocks and hierarchy pages: paths with
// their entries and geometry, grouped in layer lists of blocks, and the
// hierarchy objects with their names, parents, paths and items. Database
// numbers (languages, name classes, tags) are the database's own; the
// value 0xFFFFFFFF means none.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "navcore/store2/map_rect.h"

namespace mapbuild {

using navcore::Map_point;
using navcore::Map_rect;

constexpr uint32_t no_number = 0xFFFFFFFF;

// A name of a path (kind and value are the name entry's two leading
// numbers) or of a hierarchy object (value is stored only for kind 1). The
// main name has kind 0, alternatives kind 1.
struct Name_spec {
    uint32_t kind = 0;
    uint32_t value = 0;
    uint32_t language = no_number;
    uint32_t name_class = no_number;
    std::string text;  // UTF-8
};

struct Bbox_entry {
    Map_rect box;
};
struct Hier_link_entry {
    uint32_t roles = 1;  // bit 0 first link, bit 1 second link
    uint32_t level = 0;
    int hier_obj = -1;  // index into Map_content::hier_objs; -1 none
    std::vector<uint32_t> tags;
};
struct Value_pair_entry {
    int32_t a = 0;
    int32_t b = 0;
};
// Any kind with any payload: unknown kinds and empty payloads, which
// readers skip.
struct Raw_entry {
    uint32_t kind = 0;
    std::vector<uint8_t> payload;
};
using Path_entry = std::variant<Bbox_entry, Name_spec, Hier_link_entry, Value_pair_entry, Raw_entry>;

struct Part_spec {
    uint32_t kind = 0;  // 3 outer ring, 1 inner ring, 0 and 2 lines
    std::vector<Map_point> points;
};

struct Network_spec {
    uint64_t bits = 0;  // 34 bits of attribute fields
    int32_t link_a = -1;
    int32_t link_b = -1;
    uint32_t forward_value = 0;
    uint32_t backward_value = 0;
    uint64_t network_id = 0;
};

struct Path_spec {
    uint32_t kind = 1;  // 1 plain, 2 network, 3 point
    Network_spec network;  // kind 2
    std::vector<Path_entry> entries;
    std::vector<Part_spec> parts;  // at least one
    bool give_body_length = true;
};

struct Layer_list_spec {
    uint32_t layer = 0;  // 0..4095
    std::vector<Path_spec> paths;
};

struct Block_spec {
    Map_rect rect;
    uint32_t precision = 1;  // 0..15: points step by 2^(p-1) units, 0 puts all at the centre
    uint64_t network_id_base = 0;
    std::vector<Layer_list_spec> lists;
    // A builder that holds a large map's blocks until they are written may
    // give the lists packed instead (path_pack.h), `lists` then empty: the
    // writer unpacks one block at a time.
    std::string packed_lists;
};

// A path of the content by its place there; `none` writes a null reference.
struct Path_ref {
    uint32_t block = 0;
    uint32_t list = 0;
    uint32_t path = 0;
    bool none = false;
};

struct Parent_spec {
    int hier_obj = -1;
    uint32_t link_value = 0;  // readers keep only links of value 0
};

// A house number or another named sub-object. Plain items (interpolation 0
// and no position) are what readers build; the other forms are written for
// the readers' treatment of them.
struct Item_spec {
    std::string name;
    uint32_t language = no_number;
    bool flag = false;
    std::vector<Path_ref> paths;
    uint32_t interpolation = 0;  // 1..3: a run of `count` numbers from `first_number`
    uint32_t first_number = 0;
    uint32_t count = 0;
    std::optional<uint32_t> position_start;
    uint32_t position_step = 0;
};

struct Hier_obj_spec {
    bool present = true;
    uint32_t value = 0;
    Map_point reference_point;
    Map_rect box;
    std::vector<Parent_spec> parents;
    std::vector<Path_ref> paths;
    std::vector<Name_spec> names;
    std::vector<uint32_t> tags;
    std::vector<Item_spec> items;
};

struct Map_content {
    std::vector<Block_spec> blocks;
    std::vector<Hier_obj_spec> hier_objs;
};

}  // namespace mapbuild
