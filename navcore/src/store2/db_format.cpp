/*
 * Defines the on-disk database header: little-endian fields at fixed offsets, header validation,
 * page checksums and size helpers, and ids numbered within the process. decode and encode mirror
 * each other field for field, and encode zeroes the whole header first.
 */
#include "navcore/store2/db_format.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <zlib.h>

#include "navcore/assert.h"

namespace navcore {
namespace {

std::atomic<uint32_t> new_id_counter{0};

}  // namespace

Db_id Db_id::make_new() {
    Db_id id;
    // The +1 makes the first id 1; the counter value is stored little-endian in the first four
    // bytes.
    store_u32le(id.bytes.data(), new_id_counter.fetch_add(1, std::memory_order_relaxed) + 1);
    return id;
}

std::string Db_id::text() const {
    const uint8_t* b = bytes.data();
    char out[40];
    snprintf(out, sizeof out, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0], b[1],
             b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return out;
}

Db_header_fmt Db_header_fmt::decode(const uint8_t* p) {
    Db_header_fmt h;
    h.magic = load_u32le(p);
    h.header_size = load_u32le(p + 4);
    h.reserved = load_u32le(p + 8);
    h.format_number = load_u32le(p + 12);
    h.page_size = load_u32le(p + 16);
    h.first_metadata_page = load_u32le(p + 20);
    std::memcpy(h.db_id.bytes.data(), p + 24, 16);
    return h;
}

void Db_header_fmt::encode(uint8_t* p) const {
    std::memset(p, 0, size);
    store_u32le(p, magic);
    store_u32le(p + 4, header_size);
    store_u32le(p + 8, reserved);
    store_u32le(p + 12, format_number);
    store_u32le(p + 16, page_size);
    store_u32le(p + 20, first_metadata_page);
    std::memcpy(p + 24, db_id.bytes.data(), 16);
}

bool verify_header(const Db_header_fmt& fmt) {
    // Unsigned: a header_size below 120 wraps and fails too.
    return fmt.magic == db_magic && fmt.format_number == db_format_number &&
           fmt.header_size - Db_header_fmt::size <= max_header_size - Db_header_fmt::size;
}

uint32_t page_checksum(const uint8_t* page, uint32_t logical_size) {
    // The CRC covers bytes 4 up to logical_size, so logical_size must be at least 4.
    return static_cast<uint32_t>(crc32(0, page + 4, logical_size - 4));
}

int size_exponent_for(uint32_t page_size) {
    // Only powers of two from 512 match; for example, 4096 is 512 << 3 and gives 3, while any
    // other size gives -1.
    for (int e = 0; e < 16; ++e)
        if ((512u << e) == page_size) return e;
    return -1;
}

uint32_t make_page_ref(uint32_t ext_db_index, uint32_t page_index) {
    NAVCORE_ASSERT(ext_db_index < 32 && page_index < (1 << 26));
    // The database index goes in bits 26 and up, the page in the low 26 bits; for example, 2 and 5
    // give 0x08000005.
    return ext_db_index << 26 | page_index;
}

}  // namespace navcore
