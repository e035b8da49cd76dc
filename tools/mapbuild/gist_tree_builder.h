#pragma once
// Bulk-loads a search tree into a database image, bottom-up: the leaf
// entries are packed into full leaves, each level's nodes become the
// entries of the level above, and the last node is written at the tree's
// fixed root page. Node pages are appended to the image (tag 2); reserve
// the fixed pages first (make_metadata_db does).
//
// B-trees: entries sorted by key, then by the leading 4 data bytes as a
// signed integer; inner keys are the child's first key followed by those 4
// data bytes. R-trees: leaves packed by sort-tile-recursive order over the
// key centres; inner keys are the children's bounding rectangles.
#include <cstdint>
#include <vector>

#include "mapbuild/db_image.h"

namespace navcore {
class Bt_ext;
}

namespace mapbuild {

struct Gist_leaf_entry {
    std::vector<std::uint8_t> key;
    std::vector<std::uint8_t> data;
};

struct Gist_tree_info {
    int height = 0;      // levels; 1 for a lone leaf
    int node_count = 0;  // the root included
};

Gist_tree_info build_btree(Db_image& image, std::uint32_t root_page_index, const navcore::Bt_ext& ext,
                           std::vector<Gist_leaf_entry> entries);

// `dims` dimensions; leaf keys are points (8 * dims bytes) or rectangles
// (16 * dims bytes, low and high per dimension).
Gist_tree_info build_rtree(Db_image& image, std::uint32_t root_page_index, int dims, bool point_leaves,
                           std::vector<Gist_leaf_entry> entries);

}  // namespace mapbuild
