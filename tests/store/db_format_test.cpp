/*
 * Tests the store2 database format. It covers the bounds used in header verification and the
 * writer's bytes at fixed offsets, taken from an image built by mapbuild. It also covers page
 * descriptor packing, page references, and Db_id text and sequence. u32_at reads little-endian
 * words straight from the written bytes, so the layout is checked independently of the reader's
 * structs.
 */
#include <gtest/gtest.h>

#include <string>

#include "mapbuild/db_image.h"
#include "navcore/errors.h"
#include "navcore/store2/db_format.h"

namespace {

using namespace navcore;

uint32_t u32_at(const std::string& bytes, size_t offset) {
    return load_u32le(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
}

// Header sizes from 120 to 65536 pass, the format number must be exactly 1, and a magic other than
// db_magic fails even with a valid size and format.
TEST(DbFormat, HeaderVerification) {
    struct Case {
        uint32_t magic, header_size, format;
        bool accepted;
    } cases[] = {
        {db_magic, 120, 1, true},
        {db_magic, 65536, 1, true},
        {db_magic, 200, 1, true},
        {db_magic, 119, 1, false},
        {db_magic, 65537, 1, false},
        {db_magic, 0, 1, false},
        {db_magic, 120, 2, false},  // right magic, wrong format number
        {db_magic, 120, 0, false},
        {0x78563412, 120, 1, false},
    };
    for (const Case& c : cases) {
        Db_header_fmt h;
        h.magic = c.magic;
        h.header_size = c.header_size;
        h.format_number = c.format;
        // The page size is the same in every case, so only the three varied fields decide
        // acceptance.
        h.page_size = 4096;
        EXPECT_EQ(verify_header(h), c.accepted) << c.header_size << " " << c.format;
    }
}

// The writer's bytes at the literal offsets of the format, so that a shared
// misreading of writer and reader cannot pass.
TEST(DbFormat, WriterPlacesFieldsAtFormatOffsets) {
    // Page size 4096 and a header size of 200, which reappears as the word at offset 4 and as the
    // file offset of page 1.
    mapbuild::Db_image image(4096, 200);
    image.page(3)[100] = 0xAB;
    image.header().db_id.bytes[0] = 0x42;
    image.write_metadata("{}", 1);
    std::string bytes = image.bytes();

    ASSERT_EQ(bytes.size(), 4u * 4096);  // padded: 4 slots - 1 = 3 pages
    EXPECT_EQ(std::string(bytes, 0, 4), std::string("\x78\x56\x34\x12"));
    EXPECT_EQ(u32_at(bytes, 4), 200u);
    EXPECT_EQ(u32_at(bytes, 12), 1u);
    EXPECT_EQ(u32_at(bytes, 16), 4096u);
    EXPECT_EQ(u32_at(bytes, 20), 1u);  // first metadata page
    EXPECT_EQ(uint8_t(bytes[24]), 0x42);
    // The bytes between the 120-byte minimum and the 200-byte header end must stay zero.
    for (size_t i = 120; i < 200; ++i) ASSERT_EQ(bytes[i], 0) << i;  // unread bytes stay zero

    // Page 1 at 200, page 3 at 8,392.
    EXPECT_EQ(page_file_offset(200, 4096, 1), 200u);
    // Page n starts at header size + (n - 1) × page size: 200 + 2 × 4096 = 8392.
    EXPECT_EQ(page_file_offset(200, 4096, 3), 8392u);
    EXPECT_EQ(uint8_t(bytes[8392 + 100]), 0xAB);

    // Page 1: metadata tag 5, e = 3 (4,096 bytes), next 0, count 2, payload.
    EXPECT_EQ(u32_at(bytes, 200 + 4), 0x53u);
    EXPECT_EQ(u32_at(bytes, 200 + 8), 0u);
    EXPECT_EQ(u32_at(bytes, 200 + 12), 2u);
    EXPECT_EQ(std::string(bytes, 216, 2), "{}");
    // The stored word at offset 0 must equal page_checksum taken over the whole 4096-byte page as
    // written.
    uint32_t crc = page_checksum(reinterpret_cast<const uint8_t*>(bytes.data()) + 200, 4096);
    EXPECT_EQ(u32_at(bytes, 200), crc);
}

TEST(DbFormat, PageHeaderAndReferences) {
    uint8_t page[16] = {};
    // Descriptor layout, traced from the checks: size exponent in the low bits, the tag next, and
    // the value given here from bit 12 up.
    store_u32le(page + 4, Store2_page::make_descriptor(4, 3, 0xABCDE));
    Store2_page view(page);
    EXPECT_EQ(view.size_exponent(), 4u);
    // Logical size is 2^(e + 9): e = 4 gives 8192, e = 3 gives 4096, e = 15 gives 16 << 20.
    EXPECT_EQ(view.logical_size(), 8192u);
    EXPECT_EQ(view.tag(), 3u);
    EXPECT_EQ(view.descriptor() >> 12, 0xABCDEu);
    store_u32le(page + 4, 0xF);
    EXPECT_EQ(Store2_page(page).logical_size(), 16u << 20);

    EXPECT_EQ(size_exponent_for(4096), 3);
    EXPECT_EQ(size_exponent_for(8192), 4);
    // 12288 is no power of two, so there is no exponent and -1 is returned.
    EXPECT_EQ(size_exponent_for(12288), -1);

    // The page index takes the low 26 bits and the extension index sits above it: 1 << 26 | 7 =
    // 0x4000007.
    EXPECT_EQ(make_page_ref(default_ext_db_index, 7), 0x4000007u);
    EXPECT_EQ(page_ref_ext_db_index(0x7FFFFFF), 1u);
    EXPECT_EQ(page_ref_page_index(0x7FFFFFF), 0x3FFFFFFu);
    // Extension index 32 and page index 1 << 26 are both out of range and raise assertions.
    EXPECT_THROW(make_page_ref(32, 1), E_assertion_failed);
    EXPECT_THROW(make_page_ref(1, 1 << 26), E_assertion_failed);
}

TEST(DbFormat, DbIdText) {
    EXPECT_EQ(Db_id::nil().text(), "{00000000-0000-0000-0000-000000000000}");
    Db_id id;
    for (int i = 0; i < 16; ++i) id.bytes[i] = uint8_t(i);
    // Bytes are printed in stored order as uppercase hex, with no reordering inside the first
    // groups.
    EXPECT_EQ(id.text(), "{00010203-0405-0607-0809-0A0B0C0D0E0F}");
    Db_id a = Db_id::make_new(), b = Db_id::make_new();
    // Successive new ids differ by one in their first little-endian word.
    EXPECT_EQ(load_u32le(b.bytes.data()), load_u32le(a.bytes.data()) + 1);
    EXPECT_FALSE(a == b);
}

}  // namespace
