/*
 * Appends values to bytes_ in little-endian fixed widths or base-128 varints. Fixed-width writers
 * check their range through require, which throws std::invalid_argument naming the field and the
 * value. Item pointers and path references add the object-id masks as further limits.
 */
#include "mapbuild/packed_writer.h"

#include <stdexcept>
#include <string>

#include "navcore/store2/bocu1.h"
#include "navcore/store2/obj_id.h"

namespace mapbuild {
namespace {

void require(bool ok, const char* what, std::uint64_t value) {
    if (!ok) throw std::invalid_argument(std::string("Packed_writer: ") + what + " out of range: " + std::to_string(value));
}

}  // namespace

void Packed_writer::put_varint(std::uint32_t value) { put_varint64(value); }

// Seven bits at a time, low bits first, with the high bit set on every byte but the last; 300
// gives 0xAC 0x02.
void Packed_writer::put_varint64(std::uint64_t value) {
    while (value >= 0x80) {
        bytes_.push_back(std::uint8_t(value | 0x80));
        value >>= 7;
    }
    bytes_.push_back(std::uint8_t(value));
}

void Packed_writer::put_svarint(std::int32_t value) {
    // Zig-zag mapping: 0 to 0, -1 to 1, 1 to 2, -2 to 3; value >> 31 is all ones for negatives,
    // flipping the shifted bits.
    put_varint(std::uint32_t(value) << 1 ^ std::uint32_t(value >> 31));
}

void Packed_writer::put_u16(std::uint32_t value) {
    require(value <= 0xFFFF, "u16", value);
    // Low byte first.
    bytes_.push_back(std::uint8_t(value));
    bytes_.push_back(std::uint8_t(value >> 8));
}

void Packed_writer::put_u24(std::uint32_t value) {
    require(value <= 0xFFFFFF, "u24", value);
    bytes_.push_back(std::uint8_t(value));
    bytes_.push_back(std::uint8_t(value >> 8));
    bytes_.push_back(std::uint8_t(value >> 16));
}

void Packed_writer::put_bytes(const void* data, std::size_t count) {
    auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + count);
}

// An item pointer is always five bytes: a 3-byte page index, then a 2-byte offset.
void Packed_writer::put_item_ptr(std::uint32_t page_index, std::uint32_t page_offset) {
    require(page_index <= navcore::obj_id_page_index_mask, "item page index", page_index);
    require(page_offset <= navcore::obj_id_page_offset_mask, "item page offset", page_offset);
    put_u24(page_index);
    put_u16(page_offset);
}

void Packed_writer::put_path_ref(std::uint32_t page_index, std::uint32_t page_offset, std::uint32_t item_index,
                                 bool u16_item_indexes) {
    require(item_index <= navcore::obj_id_item_index_mask, "path item index", item_index);
    put_item_ptr(page_index, page_offset);
    // The u16 form is always two bytes; the varint form takes one to five.
    if (u16_item_indexes)
        put_u16(item_index);
    else
        put_varint(item_index);
}

void Packed_writer::put_string(std::string_view utf8) {
    std::vector<std::uint8_t> text;
    navcore::navcore_Bocu1FromUnicode(utf8.data(), utf8.data() + utf8.size(), text);
    // The BOCU-1 length must fit the 32-bit varint that carries it.
    require(text.size() <= 0xFFFFFFFF, "string length", text.size());
    put_varint(std::uint32_t(text.size()));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
}

}  // namespace mapbuild
