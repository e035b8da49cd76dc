/*
 * Checks Packed_writer against fixed byte sequences, and also by reading its output back with
 * Packed_reader split into small chunks. Each put appends to one byte buffer that bytes() exposes
 * and clear() empties, so the fixed checks clear the buffer between groups. Values that would
 * overflow a fixed-width field or an id field are refused with std::invalid_argument.
 */
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake_page_source.h"
#include "mapbuild/packed_writer.h"
#include "navcore/store2/packed_reader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using mapbuild::Packed_writer;

TEST(PackedWriter, WritesTheReadersBytes) {
    // Anchors independent of the reader, from the format's own examples.
    Packed_writer w;
    // 300 is 0x2C plus 2 << 7, hence 0xAC then 0x02.
    w.put_varint(300);
    EXPECT_EQ(w.bytes(), (Bytes{0xAC, 0x02}));
    w.clear();
    w.put_varint(0xFFFFFFFF);
    EXPECT_EQ(w.bytes(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}));
    w.clear();
    // Zigzag turns -2 into 3 and 2 into 4.
    w.put_svarint(-2);
    w.put_svarint(2);
    EXPECT_EQ(w.bytes(), (Bytes{0x03, 0x04}));
    w.clear();
    // An item pointer is three little-endian bytes of page index, then two of offset; page 0 is
    // written the same way.
    w.put_item_ptr(7, 5);
    w.put_item_ptr(0, 5);
    EXPECT_EQ(w.bytes(), (Bytes{0x07, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00}));
    w.clear();
    // A varint byte count precedes the BOCU-1 bytes, and the empty string is a lone 0x00.
    w.put_string("Abc");
    w.put_string("");
    EXPECT_EQ(w.bytes(), (Bytes{0x03, 0x91, 0xB2, 0xB3, 0x00}));
}

TEST(PackedWriter, RoundTripsThroughTheReader) {
    // The 700-byte name is over 127 bytes, so its count takes two varint bytes.
    const std::string names[] = {"", "Main Street", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",
                                 std::string(700, 'z')};
    const std::int32_t signed_values[] = {0, -1, 1, INT_MIN, INT_MAX};
    Packed_writer w;
    for (std::uint32_t v : {0u, 127u, 128u, 0x3FFFu, 0x4000u, 0xFFFFFFFFu}) w.put_varint(v);
    w.put_varint64(0xFFFFFFFFFFFFFFFFull);
    for (std::int32_t v : signed_values) w.put_svarint(v);
    w.put_u16(0xBEEF);
    w.put_u24(0xABCDEF);
    // The largest page index, offset and item that fit twenty, sixteen and sixteen bits.
    w.put_path_ref(0xFFFFF, 0xFFFF, 0xFFFF, false);
    w.put_path_ref(3, 4, 300, false);
    for (const std::string& s : names) w.put_string(s);

    // Split into 7-byte chunks, a small page of the writer's own making.
    std::vector<std::size_t> cuts;
    // Cuts every seven bytes, so most values straddle a chunk boundary.
    for (std::size_t at = 7; at < w.size(); at += 7) cuts.push_back(at);
    // The source page sits in slot 4, which the reader gives to the path ids it reads back.
    auto source = navtest::Fake_page_source::split(w.bytes(), cuts, navcore::make_page_id(4, 1));
    navcore::Packed_reader r(&source);
    std::uint32_t u;
    for (std::uint32_t v : {0u, 127u, 128u, 0x3FFFu, 0x4000u, 0xFFFFFFFFu}) {
        ASSERT_TRUE(r.read_varint(u));
        EXPECT_EQ(u, v);
    }
    std::uint64_t wide;
    ASSERT_TRUE(r.read_varint64(wide));
    EXPECT_EQ(wide, 0xFFFFFFFFFFFFFFFFull);
    for (std::int32_t v : signed_values) {
        std::int32_t s;
        ASSERT_TRUE(r.read_svarint(s));
        EXPECT_EQ(s, v);
    }
    ASSERT_TRUE(r.read_u16(u));
    EXPECT_EQ(u, 0xBEEFu);
    ASSERT_TRUE(r.read_u24(u));
    EXPECT_EQ(u, 0xABCDEFu);
    navcore::obj_id id;
    ASSERT_TRUE(r.read_path_obj_id(id));
    // The writer wrote only the page index, offset and item; slot 4 comes from the source page.
    EXPECT_EQ(id, navcore::make_path_obj_id(navcore::make_page_id(4, 0xFFFFF), 0xFFFF, 0xFFFF));
    ASSERT_TRUE(r.read_path_obj_id(id));
    EXPECT_EQ(id, navcore::make_path_obj_id(navcore::make_page_id(4, 3), 4, 300));
    for (const std::string& s : names) {
        navcore::String text;
        ASSERT_TRUE(r.read_string(text));
        EXPECT_EQ(std::string_view(text), s);
    }
    // Nothing is left after the last string.
    EXPECT_FALSE(r.read_varint(u));
}

TEST(PackedWriter, RefusesWhatTheFormatCannotCarry) {
    Packed_writer w;
    EXPECT_THROW(w.put_u16(0x10000), std::invalid_argument);
    EXPECT_THROW(w.put_u24(0x1000000), std::invalid_argument);
    // Records the reader could only name by saturating an id field.
    EXPECT_THROW(w.put_item_ptr(0x100000, 0), std::invalid_argument);
    // An offset of 0x10000 is one past sixteen bits, and so is the item index in the path
    // reference that follows.
    EXPECT_THROW(w.put_item_ptr(1, 0x10000), std::invalid_argument);
    EXPECT_THROW(w.put_path_ref(1, 0, 0x10000, false), std::invalid_argument);
    // The refused puts appended nothing to the buffer.
    EXPECT_TRUE(w.bytes().empty());
}

}  // namespace
