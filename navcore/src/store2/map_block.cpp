/*
 * Reads a map block page's header fields at fixed offsets as little-endian words: its bounding
 * rectangle, a 64-bit network id base and the windows of its lists inside the paths area.
 * Map_block_geometry copies the rectangle, precision and base from a page and derives a centre and
 * shrunken boxes from them.
 */
#include "navcore/store2/map_block.h"

namespace navcore {

Map_rect Map_block_page::rect() const {
    return {int32_t(load_u32le(data_ + Map_block_fmt::x_min_offset)),
            int32_t(load_u32le(data_ + Map_block_fmt::y_min_offset)),
            int32_t(load_u32le(data_ + Map_block_fmt::x_max_offset)),
            int32_t(load_u32le(data_ + Map_block_fmt::y_max_offset))};
}

uint64_t Map_block_page::network_id_base() const {
    // The low word comes first and the high word sits 4 bytes after it.
    return uint64_t(load_u32le(data_ + Map_block_fmt::network_id_base_offset)) |
           uint64_t(load_u32le(data_ + Map_block_fmt::network_id_base_offset + 4)) << 32;
}

bool Map_block_page::list_window(uint32_t i, uint32_t& start, uint32_t& finish) const {
    if (i >= list_count()) return false;
    start = list_start(i);
    // The last list runs to the end of the paths area; each other list ends where the next starts.
    finish = i + 1 < list_count() ? list_start(i + 1) : paths_size();
    return start <= finish && finish <= paths_size();
}

bool Map_block_page::continuation_size(uint32_t& size) const {
    // Without lists the whole paths area counts.
    size = list_count() == 0 ? paths_size() : list_start(0);
    return size <= paths_size();
}

Map_block_geometry Map_block_geometry::from_page(const Map_block_page& page) {
    return {page.rect(), page.precision(), page.network_id_base()};
}

Map_point Map_block_geometry::centre() const {
    // In 64 bits: the sum of two far coordinates does not fit 32.
    return {int32_t((int64_t(rect.min_x) + rect.max_x) / 2), int32_t((int64_t(rect.min_y) + rect.max_y) / 2)};
}

Map_rect Map_block_geometry::coarse_box(uint32_t q) const {
    // Adding 1 keeps the step above zero; a width of 640 gives a step of 11.
    int64_t step_x = (int64_t(rect.max_x) - rect.min_x) / 64 + 1;
    int64_t step_y = (int64_t(rect.max_y) - rect.min_y) / 64 + 1;
    // q packs four 6-bit counts of steps: bits 0-5 raise min_x, bits 6-11 raise min_y, bits 12-17
    // lower max_x and bits 18-23 lower max_y; with a step of 11, q = 1 raises min_x by 11.
    return {int32_t(rect.min_x + int64_t(q & 63) * step_x), int32_t(rect.min_y + int64_t(q >> 6 & 63) * step_y),
            int32_t(rect.max_x - int64_t(q >> 12 & 63) * step_x),
            int32_t(rect.max_y - int64_t(q >> 18 & 63) * step_y)};
}

}  // namespace navcore
