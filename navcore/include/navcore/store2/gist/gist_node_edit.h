#pragma once
// Changing a search-tree node page in place (the page pinned for writing).
// The layout is that of gist_node.h; these primitives keep its rules:
//   - free bytes = the bytes the node can still take, every record counted
//     at its length rounded up to 4 plus its 4-byte directory slot;
//   - records lie between offset 24 and the directory, each at a multiple
//     of 4; bytes of removed or replaced records stay until a compaction.
// Every primitive checks that what it is asked for fits before it changes
// a byte: a refused change leaves the node exactly as it was.
#include <cstdint>
#include <vector>

#include "navcore/store2/gist/gist_node.h"
#include "navcore/store2/gist/gist_rc.h"

namespace navcore {

class Gist_node_edit {
public:
    explicit Gist_node_edit(std::uint8_t* page) : page_(page) {}

    std::uint8_t* page() const { return page_; }
    int free_bytes() const { return load_i16(Gist_node_format::free_bytes_offset); }
    // Relative to the record area's start (offset 24).
    std::uint32_t record_end() const { return load_u16(Gist_node_format::record_end_offset); }
    int slot_count() const { return load_i16(Gist_node_format::slot_count_offset); }
    std::uint32_t record_length(int slot) const;

    // What one record costs against the free bytes.
    static std::uint32_t record_cost(std::uint32_t length) { return round4(length) + 4; }
    static std::uint32_t round4(std::uint32_t n) { return (n + 3) & ~3u; }

    // Inserts the records as slots position, position + 1, ... (1 <= position
    // <= slot count); the slots from `position` on move up. Compacts first
    // when the gap between the records and the directory is too small.
    // RC_NODE_FULL when the free bytes do not cover them; RC_BAD_ENTRY for a
    // position outside the directory.
    Gist_rc insert_records(int position, const std::vector<std::uint8_t>* records, int count);
    // Removes the slots (each >= 1, ascending, no repeats), highest first.
    void remove_slots(const std::vector<int>& ascending_slots);
    // Replaces a slot's record; a record that grows takes its growth from
    // the free bytes (RC_NODE_FULL when they do not cover it).
    Gist_rc replace_record(int slot, const std::vector<std::uint8_t>& record);
    // No two records share a byte. Node checks look at each record alone;
    // a change made through one of two overlapping records would damage
    // the other.
    bool records_disjoint() const;
    // Writes every live record back contiguously from offset 24 in slot
    // order, `last_slot` (when >= 1) after all others, and zeroes the
    // space freed.
    void compact(int last_slot = -1);

private:
    int load_i16(std::uint32_t at) const { return std::int16_t(load_u16(at)); }
    std::uint32_t load_u16(std::uint32_t at) const { return page_[at] | std::uint32_t(page_[at + 1]) << 8; }
    void store_u16(std::uint32_t at, std::uint32_t v) {
        page_[at] = std::uint8_t(v);
        page_[at + 1] = std::uint8_t(v >> 8);
    }
    int record_offset(int slot) const { return load_i16(Gist_node_format::slot_offset(slot)); }
    // The record end after a compaction: every live record at its rounded
    // length. Checked against the directory as well as the free bytes, so
    // that a node whose free count is wrong is refused, not overwritten.
    std::uint32_t live_bytes() const;
    // Whether the record end lies past every record and before the
    // directory (a damaged node's may not).
    bool records_below_end() const;
    std::uint32_t space_for_records(int slots) const {
        return Gist_node_format::directory_end - Gist_node_format::record_area - 4 * std::uint32_t(slots);
    }

    std::uint8_t* page_;
};

// The record of one entry: key length, data length, the key pieces, then
// the data pieces or, when there are none, the child reference (4 bytes,
// little-endian). RC_BAD_ENTRY when an entry of an inner node would have no
// child reference (no data and a reference of 0, or data shorter than 4
// bytes); RC_NODE_FULL when the key or data is longer than a record can say.
Gist_rc make_entry_record(bool inner, const Gist_piece* key, int key_pieces, const Gist_piece* data, int data_pieces,
                          std::uint32_t child_ref, std::vector<std::uint8_t>& record);

// The entries' indexes as ascending slots; RC_BAD_ENTRY for an index outside
// the node or one named twice.
Gist_rc entry_slots(const Gist_node& node, const int* indexes, int count, std::vector<int>& slots);

// Whether a node page may be changed: it passes its check and its records
// do not overlap. `node` is the checked view.
bool editable_node(std::uint8_t* page, Gist_node& node);

// Removes the entries named by `indexes` (any order); RC_BAD_NODE for a node
// that fails its check, RC_BAD_ENTRY as entry_slots.
Gist_rc remove_node_entries(std::uint8_t* page, const int* indexes, int count);

}  // namespace navcore
