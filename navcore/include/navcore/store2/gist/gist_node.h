#pragma once
// The node page of a search tree, 8,192 bytes:
//
//   0   8  common page header (tag 2); not read here
//   12  2  free bytes (int16), each record counted with its directory slot
//   14  2  end of the record area (uint16, relative to offset 24)
//   16  2  slot count (int16), the header slot included
//   24  .. records, each at a multiple of 4 from offset 24
//   8184 - 4s  directory slot s: record offset (int16, relative to 24, -1:
//          empty) and record length (uint16), growing downwards
//
// Slot 0 holds the node header record, whose bytes 4-5 are the level
// (int16): 1 for a leaf, the children's level plus one above. Slots 1..n
// are the entries: uint16 key length, uint16 data length, key, data. The
// data of an inner entry is the child's 32-bit page reference.
//
// Node pages come from files, so every access is checked against the page.
#include <cstdint>

namespace navcore {

struct Gist_node_format {
    static constexpr std::uint32_t page_size = 8192;
    static constexpr std::uint32_t free_bytes_offset = 12;
    static constexpr std::uint32_t record_end_offset = 14;
    static constexpr std::uint32_t slot_count_offset = 16;
    static constexpr std::uint32_t record_area = 24;
    static constexpr std::uint32_t directory_top = 8184;  // slot 0
    static constexpr std::uint32_t directory_end = 8188;
    // Every slot and no record bytes.
    static constexpr int max_slots = int(directory_end - record_area) / 4;
    static constexpr int max_entries = max_slots - 1;
    static constexpr int leaf_level = 1;
    static constexpr std::uint32_t header_record_level_offset = 4;
    static constexpr std::uint32_t entry_header_size = 4;

    static constexpr std::uint32_t slot_offset(int slot) { return directory_top - 4 * std::uint32_t(slot); }
};

struct Gist_entry {
    const std::uint8_t* key;
    std::uint32_t klen;
    const std::uint8_t* data;
    std::uint32_t dlen;
};

// One piece of a key or data value being written into a node. Entries are
// given as pieces so that a caller can put a key together from parts (a
// separator and its data, say) without copying them first.
struct Gist_piece {
    const std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;
};

// A view of a pinned node page and the reference it was fetched by.
class Gist_node {
public:
    Gist_node() = default;
    Gist_node(const std::uint8_t* page, std::uint32_t ref) : page_(page), ref_(ref) {}

    const std::uint8_t* page() const { return page_; }
    std::uint32_t ref() const { return ref_; }

    int slot_count() const { return load_i16(Gist_node_format::slot_count_offset); }
    int entry_count() const { return slot_count() > 0 ? slot_count() - 1 : 0; }
    int level() const { return level_; }
    bool is_leaf() const { return level_ == Gist_node_format::leaf_level; }

    // Checks the header fields, the header record and every entry record
    // and takes the level; false for a node no sound tree holds.
    bool check();

    // False when the entry's record does not lie inside the node.
    bool entry(int index, Gist_entry& out) const;
    // The child reference of an inner entry; false when it has none.
    bool child_ref(int index, std::uint32_t& ref) const;

private:
    int load_i16(std::uint32_t offset) const {
        return std::int16_t(std::uint16_t(page_[offset] | page_[offset + 1] << 8));
    }
    bool record(int slot, std::uint32_t& offset, std::uint32_t& length) const;

    const std::uint8_t* page_ = nullptr;
    std::uint32_t ref_ = 0;
    int level_ = 0;
};

}  // namespace navcore
