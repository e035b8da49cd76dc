#pragma once
// A compact in-memory form of paths for a map builder that holds a large
// map's paths from mapping until they are written: a packed path takes a
// few bytes per point and entry instead of a Path_spec's vectors, strings
// and variants. Unpacking gives back the very spec that was packed (every
// field, defaults included), so the map written from packed blocks is the
// map written from plain ones. The form lives only in memory; nothing
// stores it.
#include <cstdint>
#include <string>
#include <vector>

#include "mapbuild/map_content.h"

namespace mapbuild {

// Appends the path's packed form to `out`.
void pack_path(const Path_spec& path, std::string& out);

// The packed lists of a block: each list's layer and path count, followed
// by its paths as pack_path wrote them. `packed` holds a block's packed
// paths, first to last, in list order.
void pack_list_head(uint32_t layer, uint32_t path_count, std::string& out);

// The lists of a block packed by pack_list_head and pack_path. Throws
// std::logic_error on bytes that are no such lists.
std::vector<Layer_list_spec> unpack_lists(const std::string& packed);

// The block as the writer reads it: `block` itself when it holds plain
// lists, else a copy with its lists unpacked into `scratch`.
const Block_spec& unpacked_block(const Block_spec& block, Block_spec& scratch);

}  // namespace mapbuild
