#pragma once
// Writes map blocks and hierarchy pages into a Db_image, and keeps a model
// of what it wrote (where each record went, and each path as a reader will
// decode it) so that tests compare the engine's objects with it.
//
// Rules the readers rely on (docs/map-format.md):
//   - a record's coarse box is rounded outward and holds its geometry and
//     its bounding-box entries;
//   - points are rounded to the block's precision; rings are stored open;
//   - every layer list ends with a 0 byte, except one whose last record
//     runs into the next page; lists that cross into the next page are the
//     last of their page and end with the crossing record;
//   - shared entries (names, hierarchy links) are referenced only from
//     records that lie whole on the page of the entry they refer to;
//   - house numbers are plain items with their paths.
// Content the format cannot hold is refused with std::invalid_argument.
#include <cstdint>
#include <memory>
#include <vector>

#include "mapbuild/db_image.h"
#include "mapbuild/map_content.h"

namespace mapbuild {

struct Write_options {
    // Refer to an equal name or hierarchy link entry already on the page
    // instead of repeating it.
    bool share_entries = true;
    // Hierarchy pages store the item index of path references as u16 (else
    // varint).
    bool u16_item_indexes = false;
    // Keep each path as readers decode it in Written_path::decoded (for
    // tests); a map builder that only writes leaves it empty.
    bool keep_decoded = true;
};

// Where a record lies: page index, offset in the data area (paths area of
// a map block) of that page, and item index (a path's layer).
struct Written_place {
    uint32_t page_index = 0;
    uint32_t page_offset = 0;
    uint32_t item_index = 0;
};

struct Written_path {
    Written_place place;
    // The path as readers decode it: points rounded to the block's
    // precision, rings open (null unless Write_options::keep_decoded; held
    // apart so that a large map's list of written paths stays small).
    std::shared_ptr<const Path_spec> decoded;
    Map_rect coarse_box;
    uint32_t shared_entries = 0;  // entries written as references
    bool crosses_page = false;
};

struct Written_map {
    // [block][list][path], the lists and paths of Map_content.
    std::vector<std::vector<std::vector<Written_path>>> paths;
    std::vector<Written_place> hier_objs;
    std::vector<std::vector<uint32_t>> block_pages;  // each block's chain
    std::vector<uint32_t> hier_pages;
    uint32_t shared_references = 0;
    uint32_t crossing_records = 0;
};

// Appends the blocks' pages and then the hierarchy pages to the image.
Written_map write_map(Db_image& image, const Map_content& content, const Write_options& options = {});

// The decoded form of a point of a block with this rectangle and precision.
Map_point round_to_block(const Map_rect& rect, uint32_t precision, Map_point p);

}  // namespace mapbuild
