#pragma once
// Packed_writer: writes map records in the packed encodings that the engine's
// Packed_reader reads (varints, zig-zag, u16/u24, item pointers, path
// references, BOCU-1 strings). Values that the format cannot carry are
// refused with std::invalid_argument rather than cut: a map file must never
// name two records with one id.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace mapbuild {

class Packed_writer {
public:
    void put_varint(std::uint32_t value);
    void put_varint64(std::uint64_t value);
    void put_svarint(std::int32_t value);
    void put_u16(std::uint32_t value);
    void put_u24(std::uint32_t value);
    void put_bytes(const void* data, std::size_t count);

    // A record in the same database: page index (0 for no item) and the
    // record's offset in the data area of that page's chain. Pages beyond
    // the reach of object ids cannot hold addressable records.
    void put_item_ptr(std::uint32_t page_index, std::uint32_t page_offset);
    // A path record's reference: its item pointer and item index, the index
    // in the form the page being written uses (u16 or varint).
    void put_path_ref(std::uint32_t page_index, std::uint32_t page_offset, std::uint32_t item_index,
                      bool u16_item_indexes);
    // UTF-8 text stored as its BOCU-1 byte count and bytes.
    void put_string(std::string_view utf8);

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }
    void clear() { bytes_.clear(); }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace mapbuild
