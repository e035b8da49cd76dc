#pragma once
// The bytes of a map database file: the fixed header, the common page
// header, in-file page references and the database id. Only this file and
// its .cpp know offsets; the pager and the map writer both go through it.
// docs/map-format.md describes the format as a whole.
//
// All integers are little-endian.
#include <array>
#include <cstdint>
#include <string>

namespace navcore {

inline uint32_t load_u32le(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void store_u32le(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

constexpr uint32_t db_magic = 0x12345678;
constexpr uint32_t db_format_number = 1;
constexpr uint32_t min_page_size = 4096;
constexpr uint32_t max_header_size = 65536;
// Page buffers are chunks of regions of this size, so a page size must
// divide it.
constexpr uint32_t page_buffer_region_size = 0x2000000;

// 16 bytes, compared and copied whole.
struct Db_id {
    std::array<uint8_t, 16> bytes{};

    static Db_id nil() { return {}; }
    // Takes the next value of a process-wide counter (starting at 1) in
    // bytes 0-3; the rest stays 0. Callers hold the pager mutex.
    static Db_id make_new();
    // "{00010203-0405-0607-0809-0A0B0C0D0E0F}": the bytes in storage order,
    // upper-case hexadecimal, 38 characters.
    std::string text() const;

    friend bool operator==(const Db_id&, const Db_id&) = default;
};

// The first 120 bytes of the file.
struct Db_header_fmt {
    static constexpr uint32_t size = 120;

    uint32_t magic = db_magic;
    uint32_t header_size = size;  // whole header, 120..65,536
    uint32_t reserved = 0;
    uint32_t format_number = db_format_number;
    uint32_t page_size = 0;
    uint32_t first_metadata_page = 0;  // page index
    Db_id db_id;

    static Db_header_fmt decode(const uint8_t* bytes);  // `size` bytes
    void encode(uint8_t* bytes) const;                   // `size` bytes, reserved ones zero
};

// Magic, format number and header size; the page size is checked by the
// open after the header has been taken over.
bool verify_header(const Db_header_fmt& fmt);

// File offset of a page slot (index >= 1), in 64 bits.
inline uint64_t page_file_offset(uint32_t header_size, uint32_t page_size, uint32_t page_index) {
    return uint64_t(header_size) + (uint64_t(page_index) - 1) * page_size;
}

// A view of the 16-byte header every page starts with.
class Store2_page {
public:
    static constexpr uint32_t header_size = 16;
    static constexpr uint32_t tag_unchecked = 0;
    static constexpr uint32_t tag_tree_node = 2;
    static constexpr uint32_t tag_map_block = 3;
    static constexpr uint32_t tag_hierarchy = 4;
    static constexpr uint32_t tag_metadata = 5;
    static constexpr uint32_t tag_packed_metadata = 6;
    static constexpr uint32_t tag_routing_graph = 7;
    // Offsets of the kind-specific words.
    static constexpr uint32_t metadata_next_offset = 8;
    static constexpr uint32_t metadata_count_offset = 12;

    explicit Store2_page(const uint8_t* data) : data_(data) {}

    uint32_t checksum() const { return load_u32le(data_); }
    uint32_t descriptor() const { return load_u32le(data_ + 4); }
    uint32_t size_exponent() const { return descriptor() & 0xF; }
    uint32_t tag() const { return descriptor() >> 4 & 0xFF; }
    // 512 << e: up to 16 MiB, which may exceed the slot of a damaged page.
    uint32_t logical_size() const { return 512u << size_exponent(); }
    uint32_t word(uint32_t offset) const { return load_u32le(data_ + offset); }

    static uint32_t make_descriptor(uint32_t size_exponent, uint32_t tag, uint32_t kind_bits = 0) {
        return (size_exponent & 0xF) | (tag & 0xFF) << 4 | kind_bits << 12;
    }

private:
    const uint8_t* data_;
};

// CRC-32 (zlib, initial value 0) of bytes [4, logical_size) of a page; the
// caller makes sure logical_size does not exceed the buffer.
uint32_t page_checksum(const uint8_t* page, uint32_t logical_size);

// The size exponent e with 512 << e == page_size, or -1.
int size_exponent_for(uint32_t page_size);

// First page of the packed metadata chain (languages, layers, name classes
// and tags of the database).
constexpr uint32_t packed_metadata_page_index = 7;

// In-file page reference: page index in bits 0-25, ext_db_index in 26-30.
constexpr uint32_t default_ext_db_index = 1;
constexpr uint32_t page_ref_ext_db_index(uint32_t ref) { return ref >> 26 & 0x1F; }
constexpr uint32_t page_ref_page_index(uint32_t ref) { return ref & 0x3FFFFFF; }
// Checks "ext_db_index < 32 && page_index < (1 << 26)".
uint32_t make_page_ref(uint32_t ext_db_index, uint32_t page_index);

}  // namespace navcore
