#pragma once
// The R-tree of map objects (root at page 2): one leaf entry per map-block
// page, its key the box of every record whose header lies on the page, its
// data the page's reference and one 12-byte entry per list of the page's
// list table (the list's layer index, then two zero words).
#include <vector>

#include "mapbuild/db_image.h"
#include "mapbuild/gist_tree_builder.h"
#include "mapbuild/map_writer.h"

namespace mapbuild {

std::vector<Gist_leaf_entry> path_index_entries(Db_image& image, const Written_map& written);

Gist_tree_info build_path_index(Db_image& image, const Written_map& written);

}  // namespace mapbuild
