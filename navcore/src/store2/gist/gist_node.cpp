/*
 * Reads a node page in place. A directory of 4-byte slots gives each record's offset, relative to
 * the record area, and its length; slot 0 is a header record holding the level, and slot i+1 holds
 * entry i as a key length, a data length, the key and the data. check must run before the level is
 * used, since it loads level_ from the header, and it reads every entry so a node either passes
 * whole or fails.
 */
#include "navcore/store2/gist/gist_node.h"

namespace navcore {

bool Gist_node::check() {
    int slots = slot_count();
    if (slots < 1 || slots > Gist_node_format::max_slots) return false;
    std::uint32_t offset, length;
    // The header record must reach both level bytes.
    if (!record(0, offset, length) || length < Gist_node_format::header_record_level_offset + 2) return false;
    const std::uint8_t* header = page_ + offset + Gist_node_format::header_record_level_offset;
    // The level is a little-endian signed 16-bit value.
    level_ = std::int16_t(std::uint16_t(header[0] | header[1] << 8));
    if (level_ < Gist_node_format::leaf_level) return false;
    // Every entry once, so that a damaged record fails the node as a whole
    // rather than showing up as a missing result.
    Gist_entry e;
    for (int i = 0, n = entry_count(); i < n; ++i)
        if (!entry(i, e)) return false;
    return true;
}

bool Gist_node::record(int slot, std::uint32_t& offset, std::uint32_t& length) const {
    std::uint32_t at = Gist_node_format::slot_offset(slot);
    int relative = std::int16_t(std::uint16_t(page_[at] | page_[at + 1] << 8));
    length = page_[at + 2] | std::uint32_t(page_[at + 3]) << 8;
    // A negative relative offset has no record, so the slot is rejected.
    if (relative < 0) return false;
    offset = Gist_node_format::record_area + std::uint32_t(relative);
    // Records lie between the record area's start and the directory.
    std::uint32_t directory_start = Gist_node_format::directory_end - 4 * std::uint32_t(slot_count());
    // A record may end at the directory's first byte but not run into it.
    return offset + length <= directory_start;
}

bool Gist_node::entry(int index, Gist_entry& out) const {
    if (index < 0 || index >= entry_count()) return false;
    std::uint32_t offset, length;
    if (!record(index + 1, offset, length) || length < Gist_node_format::entry_header_size) return false;
    const std::uint8_t* r = page_ + offset;
    // Both lengths are little-endian 16-bit values; key and data together must fit inside the
    // record's length.
    std::uint32_t klen = r[0] | std::uint32_t(r[1]) << 8;
    std::uint32_t dlen = r[2] | std::uint32_t(r[3]) << 8;
    if (Gist_node_format::entry_header_size + klen + dlen > length) return false;
    out = {r + 4, klen, r + 4 + klen, dlen};
    return true;
}

bool Gist_node::child_ref(int index, std::uint32_t& ref) const {
    Gist_entry e;
    if (!entry(index, e) || e.dlen < 4) return false;
    // An inner entry's child reference is its first 4 data bytes, little-endian.
    ref = e.data[0] | std::uint32_t(e.data[1]) << 8 | std::uint32_t(e.data[2]) << 16 | std::uint32_t(e.data[3]) << 24;
    return true;
}

}  // namespace navcore
