#pragma once
// Packed_reader: the cursor through which every packed map record is read
// (paths, hierarchy objects, names, keyword payloads, packed metadata). It is
// made on the stack over a Page_source, whose chunks it crosses
// transparently, or over one plain memory range.
//
// Encodings (little-endian):
//   varint          7 bits a byte, low group first, bit 7 = more follows;
//                   up to 5 bytes (32-bit) or 10 (64-bit)
//   signed varint   zig-zag over the 32-bit varint: 0, -1, 1, -2 ... as 0, 1, 2, 3 ...
//   u16, u24        2 and 3 bytes
//   item pointer    u24 page index in the same database (0: none), u16 page_offset
//   path reference  item pointer, then the item index: u16 when bits 12-19 of
//                   the reading page's descriptor word are not 0, else varint
//   string          varint byte count, then that many bytes of BOCU-1
//
// Every read returns false when the data ends first; callers treat the record
// as truncated. Multi-byte reads first try the bytes already in the chunk and
// fall back to byte-wise reading with chunk fetches only near a chunk end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "navcore/engine_string.h"
#include "navcore/store2/obj_id.h"
#include "navcore/store2/page_source.h"

namespace navcore {

class Packed_reader;

// A position to come back to while it lies in the reader's current chunk.
struct Packed_position {
    Packed_reader* reader;
    std::uint32_t offset;  // in the whole stream
};

class Packed_reader {
public:
    // Over a source. In single-chunk mode the reader never fetches a second
    // chunk: a read that would need one fails.
    explicit Packed_reader(Page_source* source, bool single_chunk = false)
        : source_(source), single_chunk_(single_chunk) {}

    // Over one memory range; `page_id` gives the database of item pointers.
    Packed_reader(const std::uint8_t* data, std::size_t size, Page_id page_id = invalid_page_id)
        : begin_(data), end_(data + size), cursor_(data), chunk_count_(1), page_id_(page_id) {}

    Packed_reader(const Packed_reader&) = delete;
    Packed_reader& operator=(const Packed_reader&) = delete;

    bool fetch_first_chunk();
    // Fetches until the cursor stands on a byte; false at the end of the
    // data. Lets a caller learn on which page the next value starts.
    bool ensure_data() { return ensure_byte(); }

    bool read_bytes(void* buffer, std::size_t count);
    bool skip(std::size_t count);

    bool read_varint(std::uint32_t& value) {
        if (cursor_ < end_ && *cursor_ < 0x80) {
            value = *cursor_++;
            return true;
        }
        return read_varint_slow(value);
    }
    bool read_varint_slow(std::uint32_t& value);
    bool read_varint64(std::uint64_t& value);
    bool read_svarint(std::int32_t& value) {
        std::uint32_t u;
        if (!read_varint(u)) return false;
        value = std::int32_t(u >> 1) ^ -std::int32_t(u & 1);
        return true;
    }
    bool read_u16(std::uint32_t& value);
    bool read_u24(std::uint32_t& value);

    // Page id 0 when the pointer names no item.
    bool read_item_ptr(Page_id& page, std::uint32_t& page_offset);
    // o_hier_obj id, 0 for no item.
    bool read_hier_obj_id(obj_id& id);
    // o_path id of a path reference, 0 for no item. Needs a source: the
    // item index's form depends on the page being read.
    bool read_path_obj_id(obj_id& id);

    // Replaces `text` with the UTF-8 form of `count` BOCU-1 bytes.
    bool read_bocu1_text(std::size_t count, String& text);
    bool read_string(String& text);

    std::uint32_t absolute_offset() const { return chunk_offset() + std::uint32_t(cursor_ - begin_); }
    Packed_position save_position() { return {this, absolute_offset()}; }
    void restore_position(const Packed_position& position);

    bool single_chunk() const { return single_chunk_; }
    void set_single_chunk(bool single_chunk) { single_chunk_ = single_chunk; }
    std::uint32_t chunk_count() const { return chunk_count_; }
    // Bytes left in the current chunk.
    std::size_t chunk_remaining() const { return std::size_t(end_ - cursor_); }
    Page_id current_page_id() const { return source_ ? source_->current_page_id() : page_id_; }

protected:
    bool fetch_chunk();
    // Fetches until the cursor stands on a byte (sources may hand out empty
    // chunks).
    bool ensure_byte() {
        while (cursor_ == end_)
            if (!fetch_chunk()) return false;
        return true;
    }
    std::uint32_t chunk_offset() const { return source_ ? source_->chunk_offset() : 0; }

    Page_source* source_ = nullptr;
    const std::uint8_t* begin_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    const std::uint8_t* cursor_ = nullptr;
    std::uint32_t chunk_count_ = 0;
    bool single_chunk_ = false;
    Page_id page_id_ = invalid_page_id;
    std::vector<std::uint8_t> scratch_;
};

// Puts the reader's single-chunk flag back as it was when the guard was made.
class restore_single_chunk_flag {
public:
    explicit restore_single_chunk_flag(Packed_reader& reader) : reader_(reader), saved_(reader.single_chunk()) {}
    ~restore_single_chunk_flag() { reader_.set_single_chunk(saved_); }
    restore_single_chunk_flag(const restore_single_chunk_flag&) = delete;
    restore_single_chunk_flag& operator=(const restore_single_chunk_flag&) = delete;

private:
    Packed_reader& reader_;
    bool saved_;
};

// Encoded length of a 32-bit varint.
constexpr int packed_varint_length(std::uint32_t value) {
    return value < (1u << 7) ? 1 : value < (1u << 14) ? 2 : value < (1u << 21) ? 3 : value < (1u << 28) ? 4 : 5;
}

}  // namespace navcore
