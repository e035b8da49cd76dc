#pragma once
// Map blocks: the store pages (tag 3) that hold all drawable and routable
// geometry, each covering one rectangle of the map with one list of path
// records per layer. This file knows the page layout; the records are read
// by Path_record_reader (path_record_reader.h).
//
//   offset  size  field
//   16      4     bits 0-15 number of layer lists N, bits 16-19 precision p
//   20      4     x min        24  4  y min        28  4  x max
//   32      8     network id base (u64)            40  4  y max
//   44      4N    layer list table: bits 0-11 layer index, bits 12-31 the
//                 list's start in the paths area
//   44+4N   ...   paths area, up to the end of the page
//
// Offsets inside the paths area (list starts, path ids, shared entries)
// count from its first byte. docs/map-format.md has the whole format.
#include <cstdint>

#include "navcore/store2/db_format.h"
#include "navcore/store2/map_rect.h"

namespace navcore {

struct Map_block_fmt {
    static constexpr uint32_t list_count_offset = 16;
    static constexpr uint32_t x_min_offset = 20;
    static constexpr uint32_t y_min_offset = 24;
    static constexpr uint32_t x_max_offset = 28;
    static constexpr uint32_t network_id_base_offset = 32;
    static constexpr uint32_t y_max_offset = 40;
    static constexpr uint32_t list_table_offset = 44;
    // The next page of the block's chain: an in-file page reference.
    static constexpr uint32_t next_page_offset = 12;
    static constexpr uint32_t max_precision = 15;
    static constexpr uint32_t max_layer_index = 0xFFF;
    static constexpr uint32_t max_list_start = 0xFFFFF;

    static constexpr uint32_t list_word(uint32_t layer_index, uint32_t start) { return layer_index | start << 12; }
};

// Hierarchy pages: a record stream from byte 20 of every page of the chain.
struct Hier_page_fmt {
    static constexpr uint32_t data_offset = 20;
    static constexpr uint32_t next_page_offset = 12;
    // Bits 12-19 of the descriptor word: path references store their item
    // index as a u16 when not 0, as a varint otherwise.
    static constexpr uint32_t u16_item_index_kind_bits = 1;
};

// A view of a pinned map-block page. `size` is the number of bytes of the
// page that count (its logical size, at most the slot).
class Map_block_page {
public:
    Map_block_page(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}

    uint32_t list_count() const { return load_u32le(data_ + Map_block_fmt::list_count_offset) & 0xFFFF; }
    uint32_t precision() const { return load_u32le(data_ + Map_block_fmt::list_count_offset) >> 16 & 0xF; }
    Map_rect rect() const;
    uint64_t network_id_base() const;

    // The list table fits the page; every other accessor below needs it.
    bool valid() const { return size_ >= Map_block_fmt::list_table_offset + 4 * list_count(); }
    uint32_t paths_size() const { return size_ - Map_block_fmt::list_table_offset - 4 * list_count(); }
    const uint8_t* paths() const { return data_ + Map_block_fmt::list_table_offset + 4 * list_count(); }
    uint32_t list_layer(uint32_t i) const { return list_word(i) & 0xFFF; }
    uint32_t list_start(uint32_t i) const { return list_word(i) >> 12; }

    // List i runs to the start of list i + 1, the last one to the end of the
    // paths area. False when the table puts it outside the paths area or
    // before the list ahead of it (a damaged page).
    bool list_window(uint32_t i, uint32_t& start, uint32_t& finish) const;
    // Where the data of the previous page's last list may go on: up to the
    // first list, or the whole paths area when the page has none.
    bool continuation_size(uint32_t& size) const;

private:
    uint32_t list_word(uint32_t i) const { return load_u32le(data_ + Map_block_fmt::list_table_offset + 4 * i); }

    const uint8_t* data_;
    uint32_t size_;
};

// What every record of a block needs to decode its coordinates: taken once
// from the first page of the block's chain.
struct Map_block_geometry {
    Map_rect rect;
    uint32_t precision = 0;
    uint64_t network_id_base = 0;

    static Map_block_geometry from_page(const Map_block_page& page);

    // Points are centre + scale x (running sum of the deltas); with
    // precision 0 the scale is 0 and every point is the centre.
    int32_t scale() const { return precision == 0 ? 0 : int32_t(1u << (precision - 1)); }
    Map_point centre() const;
    // The record's coarse box: four 6-bit steps of 1/64 of the block in from
    // its left, bottom, right and top edges.
    Map_rect coarse_box(uint32_t q) const;
    // 32-bit arithmetic, as the points were made by the writer.
    Map_point point(int32_t sum_x, int32_t sum_y) const {
        Map_point c = centre();
        int32_t s = scale();
        return {int32_t(uint32_t(c.x) + uint32_t(s) * uint32_t(sum_x)),
                int32_t(uint32_t(c.y) + uint32_t(s) * uint32_t(sum_y))};
    }
};

}  // namespace navcore
