/*
 * Builds the leaf entries of the object R-tree from the pages the map writer filled, then passes
 * them to build_rtree at the pager's default root page. Boxes are gathered from Written_map by
 * page index into an ordered map, so each page gives exactly one entry, in ascending page order.
 * Each page's list table is then read back from the image to fill that entry's data.
 */
#include "mapbuild/path_index.h"

#include <cstring>
#include <map>

#include "navcore/store2/db_format.h"
#include "navcore/store2/map_block.h"
#include "navcore/store2/store_pager.h"

namespace mapbuild {
namespace {

// Little-endian, low byte first.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Low word first, so the eight bytes are the double's bit pattern in little-endian order.
void put_double(std::vector<uint8_t>& out, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    put_u32(out, uint32_t(bits));
    put_u32(out, uint32_t(bits >> 32));
}

}  // namespace

std::vector<Gist_leaf_entry> path_index_entries(Db_image& image, const Written_map& written) {
    using navcore::Map_block_fmt;
    // The box of each page: the coarse boxes of the records that start on it.
    std::map<uint32_t, Map_rect> boxes;
    for (const auto& block : written.paths)
        for (const auto& list : block)
            for (const Written_path& path : list) {
                // A page's first record starts its box from empty; each later record on the same
                // page widens it.
                auto [it, fresh] = boxes.try_emplace(path.place.page_index, Map_rect::empty_box());
                it->second.widen(path.coarse_box);
            }
    std::vector<Gist_leaf_entry> entries;
    for (const auto& [index, box] : boxes) {
        const std::vector<uint8_t> bytes = image.page_copy(index);
        const uint8_t* page = bytes.data();
        // Only the low 16 bits of this word hold the list count.
        uint32_t lists = navcore::load_u32le(page + Map_block_fmt::list_count_offset) & 0xFFFF;
        Gist_leaf_entry entry;
        // Key order is min_x, max_x, min_y, max_y: both x bounds before the y bounds.
        for (double v : {double(box.min_x), double(box.max_x), double(box.min_y), double(box.max_y)})
            put_double(entry.key, v);
        put_u32(entry.data, navcore::make_page_ref(navcore::default_ext_db_index, index));
        put_u32(entry.data, lists);
        for (uint32_t i = 0; i < lists; ++i) {
            uint32_t word = navcore::load_u32le(page + Map_block_fmt::list_table_offset + 4 * i);
            // Only the layer bits of each list-table word are kept.
            put_u32(entry.data, word & Map_block_fmt::max_layer_index);
            put_u32(entry.data, 0);
            put_u32(entry.data, 0);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

Gist_tree_info build_path_index(Db_image& image, const Written_map& written) {
    return build_rtree(image, navcore::Store2_pager::default_rtree_root_page_index, 2, false,
                       path_index_entries(image, written));
}

}  // namespace mapbuild
