/*
 * Checks Packed_reader, which decodes varints, zigzag signed varints, little-endian fixed-width
 * integers, item pointers, object ids and length-prefixed BOCU-1 strings. It reads either from one
 * memory range or from a page source that delivers chunks. Most tests pass the same check through
 * for_every_layout, so that each value is also read across chunk boundaries and through empty
 * chunks and must decode the same way. A reader built with a page id takes the database slot for
 * ids and pointers from that page, while path references also depend on the page's format
 * descriptor, which only a source supplies. Single-chunk mode, position restore and varint lengths
 * are covered as well.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "fake_page_source.h"
#include "navcore/errors.h"
#include "navcore/store2/bocu1.h"
#include "navcore/store2/packed_reader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using navcore::Packed_reader;
using navtest::Fake_page_source;

// Runs `check` over the bytes as one memory range, as one chunk and split
// into two chunks at every inner position.
template <class Check>
void for_every_layout(const Bytes& bytes, Check check) {
    {
        SCOPED_TRACE("memory range");
        Packed_reader reader(bytes.data(), bytes.size());
        check(reader);
    }
    {
        SCOPED_TRACE("one chunk");
        // An empty cut list leaves all the data in one chunk.
        auto source = Fake_page_source::split(bytes, {});
        Packed_reader reader(&source);
        check(reader);
    }
    // Each cut makes two chunks, so each multi-byte value is split at each of its inner byte
    // positions in turn.
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
        SCOPED_TRACE("split at " + std::to_string(cut));
        auto source = Fake_page_source::split(bytes, {cut});
        Packed_reader reader(&source);
        check(reader);
    }
    {
        SCOPED_TRACE("empty chunks around every byte");
        std::vector<std::size_t> cuts;
        // Pushing each position twice, from 0 through size, puts an empty chunk before, between
        // and after every byte; for three bytes the cuts are 0,0,1,1,2,2,3,3.
        for (std::size_t i = 0; i <= bytes.size(); ++i) cuts.insert(cuts.end(), {i, i});
        auto source = Fake_page_source::split(bytes, cuts);
        Packed_reader reader(&source);
        check(reader);
    }
}

// Builds n copies of byte followed by tail; for example, repeat(0xFF, 9, {0x01}) gives a ten-byte
// varint.
Bytes repeat(std::uint8_t byte, std::size_t n, std::initializer_list<std::uint8_t> tail = {}) {
    Bytes b(n, byte);
    b.insert(b.end(), tail);
    return b;
}

TEST(PackedReader, VarintsAlikeWhereverTheChunksEnd) {
    struct Case {
        Bytes bytes;
        bool ok;
        std::uint32_t value;
    };
    // Varints store seven bits per byte, low group first, with the top bit marking that another
    // byte follows, so 0xAC 0x02 is 0x2C + (2 << 7) = 300. Up to ten bytes are accepted, and bits
    // past 32 are discarded, so 0x10 in the fifth byte lands on bit 32 and the value is 0.
    const Case cases[] = {
        {{0x00}, true, 0},
        {{0x7F}, true, 127},
        {{0xAC, 0x02}, true, 300},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, true, 0xFFFFFFFF},
        {{0x80, 0x80, 0x80, 0x80, 0x10}, true, 0},                  // bits beyond 32 dropped
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, true, 0xFFFFFFFF},    // six bytes
        {repeat(0xFF, 9, {0x01}), true, 0xFFFFFFFF},                // ten bytes
        {repeat(0xFF, 10, {0x01}), false, 0},                       // eleven bytes
        {repeat(0x80, 10), false, 0},                               // never ends
        {{0x80}, false, 0},                                         // data ends
        {{}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(&c - cases));
        for_every_layout(c.bytes, [&](Packed_reader& r) {
            // Seeded with a non-zero value so that a successful read of 0 visibly overwrites it.
            std::uint32_t v = 12345;
            ASSERT_EQ(r.read_varint(v), c.ok);
            if (c.ok) {
                EXPECT_EQ(v, c.value);
                EXPECT_FALSE(r.read_varint(v));  // everything consumed
            }
        });
        if (!c.ok) continue;
        // Followed by more data, so the in-chunk paths see enough bytes.
        Bytes longer = c.bytes;
        // Twelve 0x05 bytes follow, and the next value must decode as 5, which shows that exactly
        // the tested bytes were consumed.
        longer.insert(longer.end(), 12, 0x05);
        for_every_layout(longer, [&](Packed_reader& r) {
            std::uint32_t v, next;
            ASSERT_TRUE(r.read_varint(v));
            EXPECT_EQ(v, c.value);
            ASSERT_TRUE(r.read_varint(next));
            EXPECT_EQ(next, 5u);
        });
    }
}

TEST(PackedReader, Varint64) {
    struct Case {
        Bytes bytes;
        bool ok;
        std::uint64_t value;
    };
    // In 64-bit form the fifth byte's 0x10 lands on bit 32 and is kept; ten bytes remain the
    // limit.
    const Case cases[] = {
        {{0xAC, 0x02}, true, 300},
        {{0x80, 0x80, 0x80, 0x80, 0x10}, true, std::uint64_t(1) << 32},
        {repeat(0xFF, 9, {0x01}), true, ~std::uint64_t(0)},
        {repeat(0xFF, 10, {0x01}), false, 0},
        {{0xFF, 0xFF}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(&c - cases));
        for_every_layout(c.bytes, [&](Packed_reader& r) {
            std::uint64_t v = 0;
            ASSERT_EQ(r.read_varint64(v), c.ok);
            if (c.ok) {
                EXPECT_EQ(v, c.value);
            }
        });
    }
}

TEST(PackedReader, SingleChunkModeFailsInsteadOfFetching) {
    // Cut at 2, the first chunk holds 0x01 0xAC, so the second varint needs the next chunk.
    auto source = Fake_page_source::split({0x01, 0xAC, 0x02, 0x03}, {2});
    Packed_reader reader(&source, true);
    std::uint32_t v;
    ASSERT_TRUE(reader.read_varint(v));
    EXPECT_EQ(v, 1u);
    // The read fails instead of fetching, so fetches stays at the single fetch of the first chunk.
    EXPECT_FALSE(reader.read_varint(v));
    EXPECT_EQ(source.fetches(), 1);

    // Lifted for one read by the caller, then put back by the guard.
    auto again = Fake_page_source::split({0xAC, 0x02, 0x03}, {1});
    Packed_reader r2(&again, true);
    {
        // Leaving this scope must bring back single-chunk mode, as checked after the block.
        navcore::restore_single_chunk_flag guard(r2);
        r2.set_single_chunk(false);
        ASSERT_TRUE(r2.read_varint(v));
        EXPECT_EQ(v, 300u);
    }
    EXPECT_TRUE(r2.single_chunk());
}

TEST(PackedReader, SignedVarintsAreZigZag) {
    // Zigzag maps even stored values to non-negative numbers and odd ones to negative numbers: 3
    // decodes to -(3+1)/2 = -2, and 4 decodes to 4/2 = 2.
    const std::pair<std::uint32_t, std::int32_t> cases[] = {
        {0, 0}, {1, -1}, {2, 1}, {3, -2}, {4, 2}, {0xFFFFFFFE, INT_MAX}, {0xFFFFFFFF, INT_MIN}};
    for (auto [stored, expected] : cases) {
        Bytes bytes;
        // Encodes the stored value as a plain varint, seven bits per byte, low group first.
        for (std::uint32_t u = stored; ; u >>= 7) {
            bytes.push_back(std::uint8_t((u & 0x7F) | (u > 0x7F ? 0x80 : 0)));
            if (u <= 0x7F) break;
        }
        Packed_reader reader(bytes.data(), bytes.size());
        std::int32_t v;
        ASSERT_TRUE(reader.read_svarint(v));
        EXPECT_EQ(v, expected) << stored;
    }
}

TEST(PackedReader, FixedWidthIntegersAndBytesCrossChunks) {
    // Little-endian: 0x34 0x12 is 0x1234, and 0x56 0x34 0x12 is 0x123456; 'a' is skipped before
    // three bytes are copied.
    Bytes bytes = {0x34, 0x12, 0x56, 0x34, 0x12, 'a', 'b', 'c', 'd', 0x07};
    for_every_layout(bytes, [](Packed_reader& r) {
        std::uint32_t u16, u24, last;
        char text[3];
        ASSERT_TRUE(r.read_u16(u16));
        ASSERT_TRUE(r.read_u24(u24));
        ASSERT_TRUE(r.skip(1));
        ASSERT_TRUE(r.read_bytes(text, 3));
        ASSERT_TRUE(r.read_varint(last));
        EXPECT_EQ(u16, 0x1234u);
        EXPECT_EQ(u24, 0x123456u);
        EXPECT_EQ(std::string(text, 3), "bcd");
        EXPECT_EQ(last, 7u);
        // Only the data's end remains, so both a two-byte read and a one-byte skip fail.
        EXPECT_FALSE(r.read_u16(u16));
        EXPECT_FALSE(r.skip(1));
    });
    // Two bytes cannot satisfy a three-byte read in any layout.
    Bytes short_u24 = {0x01, 0x02};
    for_every_layout(short_u24, [](Packed_reader& r) {
        std::uint32_t v;
        EXPECT_FALSE(r.read_u24(v));
    });
}

TEST(PackedReader, ItemPointersTakeTheSlotOfThePageBeingRead) {
    struct Case {
        Bytes bytes;
        navcore::Page_id page;
        std::uint32_t offset;
    };
    // Each pointer is three little-endian bytes of page index followed by two of offset, and the
    // slot comes from the reader's page, here 3. A page index of 0 yields page 0, while the offset
    // is still returned.
    const Case cases[] = {
        {{0x00, 0x00, 0x00, 0x05, 0x00}, 0, 5},  // page index 0: no item
        {{0x07, 0x00, 0x00, 0x05, 0x00}, 0x03000007, 5},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0x03FFFFFF, 0xFFFF},
    };
    for (const Case& c : cases) {
        // The cut at 2 splits the page index across two chunks.
        auto source = Fake_page_source::split(c.bytes, {2}, navcore::make_page_id(3, 40));
        Packed_reader from_source(&source);
        Packed_reader from_memory(c.bytes.data(), c.bytes.size(), navcore::make_page_id(3, 40));
        for (Packed_reader* r : {&from_source, &from_memory}) {
            navcore::Page_id page;
            std::uint32_t offset;
            ASSERT_TRUE(r->read_item_ptr(page, offset));
            EXPECT_EQ(page, c.page);
            EXPECT_EQ(offset, c.offset);
        }
    }
}

TEST(PackedReader, HierarchyObjectIds) {
    const navcore::Page_id slot3 = navcore::make_page_id(3, 40);
    auto read = [&](const Bytes& bytes) {
        Packed_reader r(bytes.data(), bytes.size(), slot3);
        // Starts non-zero so that an invalid result is seen to be written.
        navcore::obj_id id = 1;
        EXPECT_TRUE(r.read_hier_obj_id(id));
        return id;
    };
    // Page index 0 gives invalid_obj_id; index 7 gives type 2, slot 3 and page 7, with offset
    // 0x1234 above a zero item index.
    EXPECT_EQ(read({0x00, 0x00, 0x00, 0x34, 0x12}), navcore::invalid_obj_id);
    EXPECT_EQ(read({0x07, 0x00, 0x00, 0x34, 0x12}), navcore::obj_id_from_words(0x20300007, 0x12340000));
    EXPECT_EQ(read({0xFF, 0xFF, 0x0F, 0x34, 0x12}), navcore::obj_id_from_words(0x203FFFFF, 0x12340000));
    // Page 0x100000 would have to be saturated onto page 0xFFFFF.
    EXPECT_THROW(read({0x00, 0x00, 0x10, 0x34, 0x12}), navcore::E_assertion_failed);
}

TEST(PackedReader, PathReferencesFollowThePageFormat) {
    const navcore::Page_id page = navcore::make_page_id(2, 9);
    // With descriptor 0x1000 the item index is read as a little-endian u16, and with descriptor 0
    // it is read as a varint.
    const std::uint32_t u16_format = 0x1000, varint_format = 0x0;
    struct Case {
        Bytes bytes;
        std::uint32_t descriptor;
        navcore::obj_id id;
    };
    // The third row's descriptor 0xFF003 also has the 0x1000 bit, so 0xAC 0x02 reads as u16 0x02AC
    // rather than varint 300. In the last row, page index 0 gives invalid_obj_id, yet the item
    // index 3 is still consumed.
    const Case cases[] = {
        {{0x05, 0x00, 0x00, 0x10, 0x00, 0x03, 0x00}, u16_format, navcore::obj_id_from_words(0x10200005, 0x00100003)},
        {{0x05, 0x00, 0x00, 0x10, 0x00, 0xAC, 0x02}, varint_format, navcore::obj_id_from_words(0x10200005, 0x0010012C)},
        {{0x05, 0x00, 0x00, 0x10, 0x00, 0xAC, 0x02}, 0xFF003, navcore::obj_id_from_words(0x10200005, 0x001002AC)},
        {{0x00, 0x00, 0x00, 0x10, 0x00, 0x03}, varint_format, navcore::invalid_obj_id},
    };
    for (const Case& c : cases) {
        Bytes bytes = c.bytes;
        // A trailing varint 0x2A shows that the reference consumed exactly its own bytes, item
        // index included.
        bytes.push_back(0x2A);
        for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
            auto source = Fake_page_source::split(bytes, {cut}, page, c.descriptor);
            Packed_reader r(&source);
            navcore::obj_id id = 1;
            std::uint32_t next;
            ASSERT_TRUE(r.read_path_obj_id(id));
            EXPECT_EQ(id, c.id) << "case " << &c - cases << " cut " << cut;
            ASSERT_TRUE(r.read_varint(next));  // the item index was consumed
            EXPECT_EQ(next, 0x2Au);
        }
    }
    // An item index of 0x10000 would alias item 0xFFFF.
    auto source = Fake_page_source::split({0x05, 0x00, 0x00, 0x10, 0x00, 0x80, 0x80, 0x04}, {}, page);
    Packed_reader r(&source);
    navcore::obj_id id;
    EXPECT_THROW(r.read_path_obj_id(id), navcore::E_assertion_failed);
    // Without a source there is no page whose format says how to read it.
    Bytes bytes = {0x05, 0x00, 0x00, 0x10, 0x00, 0x03};
    Packed_reader memory(bytes.data(), bytes.size(), page);
    EXPECT_THROW(memory.read_path_obj_id(id), navcore::E_assertion_failed);
}

// Encodes UTF-8 text into BOCU-1 bytes with navcore's encoder.
Bytes bocu1(const std::string& utf8) {
    Bytes out;
    navcore::navcore_Bocu1FromUnicode(utf8.data(), utf8.data() + utf8.size(), out);
    return out;
}

// Writes a string record as the byte count in varint form, followed by the encoded bytes.
void put_string(Bytes& out, const Bytes& text) {
    for (std::size_t n = text.size();; n >>= 7) {
        out.push_back(std::uint8_t((n & 0x7F) | (n > 0x7F ? 0x80 : 0)));
        if (n <= 0x7F) break;
    }
    out.insert(out.end(), text.begin(), text.end());
}

TEST(PackedReader, Strings) {
    const std::string cyrillic = "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0";
    // A lone 0x00 is a zero count.
    Bytes bytes = {0x00};  // the empty string
    put_string(bytes, bocu1(cyrillic));
    for_every_layout(bytes, [&](Packed_reader& r) {
        // Starts non-empty so that reading the empty string must clear it.
        navcore::String text = "old";
        ASSERT_TRUE(r.read_string(text));
        EXPECT_EQ(text, "");
        ASSERT_TRUE(r.read_string(text));
        EXPECT_EQ(std::string_view(text), cyrillic);
        EXPECT_FALSE(r.read_string(text));
    });
    // A string cut short, and a count far beyond the data: both truncated,
    // and the second must not try to hold the count's worth of memory.
    for (const Bytes& cut : {Bytes{0x03, 0x91, 0x92}, Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x91}}) {
        for_every_layout(cut, [](Packed_reader& r) {
            navcore::String text;
            EXPECT_FALSE(r.read_string(text));
        });
    }
}

TEST(PackedReader, LongStringGoesThroughTheHeapAndReadsAlike) {
    // Pieces that each start with a line feed, which resets the BOCU-1
    // state, so their bytes may be joined into one string or read apart.
    std::vector<std::string> pieces;
    Bytes joined_text, apart;
    std::string whole;
    // Builds pieces until the UTF-8 total reaches 900 bytes. It keeps both one record holding all
    // the encoded bytes and one record per piece.
    for (int i = 0; whole.size() < 900; ++i) {
        std::string piece = "\n\xD0\x9B\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xBD\xD0\xB0 " + std::to_string(i) + " \xE5\x8C\x97";
        Bytes b = bocu1(piece);
        joined_text.insert(joined_text.end(), b.begin(), b.end());
        put_string(apart, b);
        whole += piece;
        pieces.push_back(piece);
    }
    // Ensures that the single record is long enough to reach past the cuts at 100, 400 and 401.
    ASSERT_GT(joined_text.size(), 600u);
    Bytes joined;
    put_string(joined, joined_text);
    // The cuts at 400 and 401 make a one-byte chunk inside the text, and the last cut falls five
    // bytes before the end.
    const std::vector<std::size_t> cuts = {100, 400, 401, joined.size() - 5};
    auto source = Fake_page_source::split(joined, cuts);
    Packed_reader r(&source);
    navcore::String text;
    ASSERT_TRUE(r.read_string(text));
    EXPECT_EQ(std::string_view(text), whole);

    auto apart_source = Fake_page_source::split(apart, cuts);
    Packed_reader ra(&apart_source);
    std::string concatenated;
    // Reads one record per piece; the decoded pieces, joined, must equal the single-record decode.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        ASSERT_TRUE(ra.read_string(text));
        concatenated += text;
    }
    EXPECT_EQ(concatenated, whole);
}

TEST(PackedReader, BadTextRaisesFromTheDecoder) {
    // A count of 2 is followed by two bytes the decoder rejects; the error propagates instead of
    // the read returning false.
    Bytes bytes = {0x02, 0xFB, 0x30};
    Packed_reader r(bytes.data(), bytes.size());
    navcore::String text;
    EXPECT_THROW(r.read_string(text), navcore::E_bocu1_error);
}

TEST(PackedReader, RestorePositionWithinTheCurrentChunk) {
    // With the cut at 2, bytes 1 and 2 form the first chunk and 3 to 6 the second; each byte is a
    // one-byte varint.
    auto source = Fake_page_source::split({1, 2, 3, 4, 5, 6}, {2});
    Packed_reader r(&source);
    std::uint32_t v;
    ASSERT_TRUE(r.read_varint(v));
    auto before_chunk_end = r.save_position();
    ASSERT_TRUE(r.read_varint(v));
    ASSERT_TRUE(r.read_varint(v));  // into the second chunk
    auto in_second = r.save_position();
    // The offset is 3, the bytes consumed from the start of the data, not the 1 byte consumed
    // within the second chunk.
    EXPECT_EQ(in_second.offset, 3u);
    ASSERT_TRUE(r.read_varint(v));
    ASSERT_TRUE(r.read_varint(v));
    r.restore_position(in_second);
    // After restoring, the next read repeats the value 4.
    ASSERT_TRUE(r.read_varint(v));
    EXPECT_EQ(v, 4u);
    // The first chunk is gone; its bytes can no longer be pointed at.
    EXPECT_THROW(r.restore_position(before_chunk_end), navcore::E_assertion_failed);
}

TEST(PackedReader, VarintLength) {
    // Each extra byte carries seven more bits, so the length steps up at 2^7, 2^14, 2^21 and 2^28.
    const std::pair<std::uint32_t, int> cases[] = {{0, 1},           {127, 1},         {128, 2},
                                                   {16383, 2},       {16384, 3},       {(1u << 21) - 1, 3},
                                                   {1u << 21, 4},    {(1u << 28) - 1, 4}, {1u << 28, 5},
                                                   {0xFFFFFFFF, 5}};
    for (auto [value, length] : cases) EXPECT_EQ(navcore::packed_varint_length(value), length) << value;
}

}  // namespace
