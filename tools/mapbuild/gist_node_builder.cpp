/*
 * Builds one search-tree node in memory and lays it out into a page. add stores each entry as a
 * length-prefixed record once fits has checked it against the space left. write places the level
 * header record as slot 0, then the entries in insertion order, and sets the free-space,
 * record-end and slot-count fields. used_ adds up the same cost for each record that write takes,
 * so the free bytes written are exactly what fits still allowed.
 */
#include "mapbuild/gist_node_builder.h"

#include <cstring>
#include <stdexcept>

#include "navcore/store2/gist/gist_node.h"

namespace mapbuild {
namespace {

using Format = navcore::Gist_node_format;

constexpr std::size_t header_record_size = 8;
constexpr std::size_t node_space = Format::directory_end - Format::record_area;

// Rounds up to a multiple of 4: 13 gives 16, and 16 stays 16.
std::size_t round4(std::size_t n) { return (n + 3) & ~std::size_t(3); }

// Stores the low 16 bits, low byte first; fits keeps key and data lengths within them.
void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

}  // namespace

// used_ starts out charged for the header record and its directory slot, which write always places
// as slot 0.
Gist_node_builder::Gist_node_builder(int level) : level_(level), used_(header_record_size + 4) {}

std::size_t Gist_node_builder::entry_cost(std::size_t klen, std::size_t dlen) {
    // The record is 4-byte aligned in the record area and takes a 4-byte directory slot, which
    // holds a 16-bit offset and a 16-bit size.
    return round4(Format::entry_header_size + klen + dlen) + 4;
}

bool Gist_node_builder::fits(std::size_t klen, std::size_t dlen) const {
    return klen <= 0xFFFF && dlen <= 0xFFFF && entry_count() < Format::max_entries &&
           used_ + entry_cost(klen, dlen) <= node_space;
}

void Gist_node_builder::add(const std::uint8_t* key, std::size_t klen, const std::uint8_t* data, std::size_t dlen) {
    if (!fits(klen, dlen)) throw std::length_error("Gist_node_builder: entry does not fit the node");
    // Record layout: key length and data length as 16-bit values at bytes 0 and 2, the key from
    // byte 4, then the data right after it.
    std::vector<std::uint8_t> record(Format::entry_header_size + klen + dlen);
    put16(record.data(), std::uint32_t(klen));
    put16(record.data() + 2, std::uint32_t(dlen));
    if (klen) std::memcpy(record.data() + 4, key, klen);
    if (dlen) std::memcpy(record.data() + 4 + klen, data, dlen);
    used_ += entry_cost(klen, dlen);
    entries_.push_back(std::move(record));
}

void Gist_node_builder::write(std::uint8_t* page) const {
    std::uint32_t end = 0;  // relative to the record area
    // Copies a record to the next aligned offset in the record area and points directory slot
    // `slot` at that offset and the record's unrounded size.
    auto place = [&](int slot, const std::uint8_t* bytes, std::size_t size) {
        std::memcpy(page + Format::record_area + end, bytes, size);
        std::uint8_t* s = page + Format::slot_offset(slot);
        put16(s, end);
        put16(s + 2, std::uint32_t(size));
        end += std::uint32_t(round4(size));
    };
    std::uint8_t header[header_record_size] = {};
    put16(header + Format::header_record_level_offset, std::uint32_t(level_));
    place(0, header, sizeof header);
    for (std::size_t i = 0; i < entries_.size(); ++i) place(int(i) + 1, entries_[i].data(), entries_[i].size());
    int slots = entry_count() + 1;
    put16(page + Format::free_bytes_offset, std::uint32_t(node_space - used_));
    put16(page + Format::record_end_offset, end);
    put16(page + Format::slot_count_offset, std::uint32_t(slots));
}

}  // namespace mapbuild
