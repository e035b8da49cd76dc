/*
 * Reads little-endian integers, varints, item pointers, object ids and BOCU-1 text from bytes that
 * arrive either as one memory range or as chunks fetched from a source. The cursor walks the
 * current chunk between begin_ and end_. Each multi-byte read takes a fast path when the value
 * lies wholly inside the chunk. Otherwise it reads piece by piece, calling ensure_byte before each
 * piece, so a value may span chunks. Positions saved as absolute offsets can be restored only
 * while their chunk is current.
 */
#include "navcore/store2/packed_reader.h"

#include <algorithm>
#include <cstring>

#include "navcore/store2/bocu1.h"

namespace navcore {
namespace {

// 64 bits in 7-bit groups need at most 10 bytes (70 bits).
constexpr std::size_t max_varint64_bytes = 10;
// Texts up to this length are decoded from a stack buffer; longer ones go through scratch_.
constexpr std::size_t stack_text_bytes = 512;

// Little-endian: bytes 0x34 0x12 give 0x1234.
inline std::uint32_t load_u16(const std::uint8_t* p) { return p[0] | std::uint32_t(p[1]) << 8; }
inline std::uint32_t load_u24(const std::uint8_t* p) { return load_u16(p) | std::uint32_t(p[2]) << 16; }

// Bits 12-19 of the page's descriptor word select the u16 form of item
// indexes in path references.
inline bool page_has_u16_item_indexes(const std::uint8_t* page) { return (load_u24(page + 4) >> 12 & 0xFF) != 0; }

}  // namespace

bool Packed_reader::fetch_chunk() {
    // A single-chunk reader refuses any chunk after its first.
    if (single_chunk_ && chunk_count_ > 0) return false;
    if (!source_) return false;  // a memory range is its one chunk
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    if (!source_->next_chunk(data, size)) {
        // At the end of the chain all pointers are cleared, so chunk_remaining is zero and later
        // reads fail.
        begin_ = end_ = cursor_ = nullptr;
        return false;
    }
    begin_ = cursor_ = data;
    end_ = data + size;
    // chunk_count_ stays 0 until a chunk is fetched; read_path_obj_id uses that to know the source
    // has no current page yet.
    ++chunk_count_;
    return true;
}

bool Packed_reader::fetch_first_chunk() { return fetch_chunk(); }

bool Packed_reader::read_bytes(void* buffer, std::size_t count) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        if (!ensure_byte()) return false;
        // Each round copies no more than the chunk still holds: 10 bytes with 4 left copy 4, then
        // 6 from the next chunk.
        std::size_t n = std::min(count, chunk_remaining());
        std::memcpy(out, cursor_, n);
        out += n;
        cursor_ += n;
        count -= n;
    }
    return true;
}

bool Packed_reader::skip(std::size_t count) {
    while (count > 0) {
        if (!ensure_byte()) return false;
        std::size_t n = std::min(count, chunk_remaining());
        cursor_ += n;
        count -= n;
    }
    return true;
}

bool Packed_reader::read_varint_slow(std::uint32_t& value) {
    std::size_t left = chunk_remaining();
    // A varint that may run into the next chunk is read byte by byte.
    if (left < max_varint64_bytes && (left == 0 || (end_[-1] & 0x80))) {
        std::uint64_t wide;
        if (!read_varint64(wide)) return false;
        value = std::uint32_t(wide);
        return true;
    }
    // Otherwise it ends inside this chunk: at least 10 bytes are here, or a
    // terminating byte lies before the chunk end.
    const std::uint8_t* p = cursor_;
    std::uint32_t result = 0;
    // Five groups reach bit 34; bits shifted past 31 are lost. For example, bytes 0x80 0x01 give
    // 128.
    for (int i = 0; i < 5; ++i) {
        std::uint8_t b = *p++;
        result |= std::uint32_t(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) {
            cursor_ = p;
            value = result;
            return true;
        }
    }
    // Bits beyond 32 are dropped; the varint may still be up to 10 bytes.
    for (int i = 0; i < 5; ++i) {
        if (!(*p++ & 0x80)) {
            cursor_ = p;
            value = result;
            return true;
        }
    }
    // Ten bytes that all carry the continuation bit are not a varint, and the read fails.
    return false;
}

bool Packed_reader::read_varint64(std::uint64_t& value) {
    std::size_t left = chunk_remaining();
    std::uint64_t result = 0;
    // Same test as read_varint_slow: the scan below cannot run past end_.
    if (left >= max_varint64_bytes || (left > 0 && !(end_[-1] & 0x80))) {
        const std::uint8_t* p = cursor_;
        for (std::size_t i = 0; i < max_varint64_bytes; ++i) {
            std::uint8_t b = *p++;
            result |= std::uint64_t(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) {
                cursor_ = p;
                value = result;
                return true;
            }
        }
        return false;
    }
    // Crossing chunks: each byte is made available first, and the cursor advances as it goes.
    for (std::size_t i = 0; i < max_varint64_bytes; ++i) {
        if (!ensure_byte()) return false;
        std::uint8_t b = *cursor_++;
        result |= std::uint64_t(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) {
            value = result;
            return true;
        }
    }
    // After 10 continuation bytes the value is malformed, and the read fails.
    return false;
}

bool Packed_reader::read_u16(std::uint32_t& value) {
    if (chunk_remaining() >= 2) {
        value = load_u16(cursor_);
        cursor_ += 2;
        return true;
    }
    std::uint8_t b[2];
    if (!read_bytes(b, 2)) return false;
    value = load_u16(b);
    return true;
}

bool Packed_reader::read_u24(std::uint32_t& value) {
    if (chunk_remaining() >= 3) {
        value = load_u24(cursor_);
        cursor_ += 3;
        return true;
    }
    std::uint8_t b[3];
    if (!read_bytes(b, 3)) return false;
    value = load_u24(b);
    return true;
}

bool Packed_reader::read_item_ptr(Page_id& page, std::uint32_t& page_offset) {
    std::uint32_t page_index;
    if (!read_u24(page_index)) return false;
    // A page index of 0 means no page; any other index names a page in the same database as the
    // page being read.
    page = page_index == 0 ? invalid_page_id : make_page_id(page_id_db_slot(current_page_id()), page_index);
    // An item pointer is therefore 5 bytes: a u24 page index, then a u16 offset.
    return read_u16(page_offset);
}

bool Packed_reader::read_hier_obj_id(obj_id& id) {
    Page_id page;
    std::uint32_t page_offset;
    if (!read_item_ptr(page, page_offset)) return false;
    // Hierarchy object ids carry item index 0; a null page pointer still consumes its 5 bytes.
    id = page == invalid_page_id ? invalid_obj_id : make_record_obj_id(o_hier_obj, page, page_offset, 0);
    return true;
}

bool Packed_reader::read_path_obj_id(obj_id& id) {
    NAVCORE_ASSERT(source_ != nullptr);
    Page_id page;
    std::uint32_t page_offset;
    if (!read_item_ptr(page, page_offset)) return false;
    // Fetches the first chunk when none has been fetched, so the source has a current page whose
    // descriptor can be read.
    if (chunk_count_ == 0 && !fetch_first_chunk()) return false;
    std::uint32_t item_index;
    // The item index is a u16 or a varint depending on the descriptor of the page being read, not
    // the page pointed to.
    bool ok = page_has_u16_item_indexes(source_->current_page()) ? read_u16(item_index) : read_varint(item_index);
    if (!ok) return false;
    id = page == invalid_page_id ? invalid_obj_id : make_record_obj_id(o_path, page, page_offset, item_index);
    return true;
}

bool Packed_reader::read_bocu1_text(std::size_t count, String& text) {
    text.clear();
    if (count <= stack_text_bytes) {
        std::uint8_t buffer[stack_text_bytes];
        if (!read_bytes(buffer, count)) return false;
        bocu1_to_utf8(buffer, buffer + count, text);
        return true;
    }
    // The count comes from the file: gather the bytes as they are found
    // rather than reserving `count` up front, so that a damaged count cannot
    // make the reader allocate more than the chain holds.
    scratch_.clear();
    while (scratch_.size() < count) {
        if (!ensure_byte()) return false;
        std::size_t n = std::min(count - scratch_.size(), chunk_remaining());
        scratch_.insert(scratch_.end(), cursor_, cursor_ + n);
        cursor_ += n;
    }
    // Exactly count bytes were gathered, since each round takes at most count minus what is
    // already held.
    bocu1_to_utf8(scratch_.data(), scratch_.data() + count, text);
    return true;
}

bool Packed_reader::read_string(String& text) {
    text.clear();
    std::uint32_t count;
    if (!read_varint(count)) return false;
    // A count of 0 yields empty text without reading further.
    return count == 0 || read_bocu1_text(count, text);
}

void Packed_reader::restore_position(const Packed_position& position) {
    // Saved offsets are absolute across chunks: with the chunk starting at 4096, offset 4100 puts
    // the cursor at begin_ + 4.
    std::uint32_t start = chunk_offset();
    NAVCORE_ASSERT(position.reader == this && position.offset >= start &&
                   position.offset - start <= std::uint32_t(end_ - begin_));
    cursor_ = begin_ + (position.offset - start);
}

}  // namespace navcore
