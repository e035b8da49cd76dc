// Path and hierarchy records written byte by byte: the format's corner
// cases and damaged records, read through the pager as the engine reads
// them.
#include <gtest/gtest.h>

#include <cstring>

#include "map_fixture.h"
#include "mapbuild/packed_writer.h"
#include "navcore/errors.h"
#include "navcore/store2/map_block.h"
#include "navcore/store2/bocu1.h"
#include "navcore/store2/obj_page_source.h"

namespace {

using namespace navcore;
using mapbuild::Db_image;
using mapbuild::Packed_writer;
using navtest::Opened_map;
using Bytes = std::vector<uint8_t>;

// The raw block is written to page 8 of a 4096-byte image.
constexpr uint32_t block_page = 8;
constexpr uint32_t page_size = 4096;
// Size of the paths area with a single list word; the damaged cases place records relative to this
// end.
constexpr uint32_t paths_size_one_list = page_size - 48;

// Concatenates byte strings so records can be assembled piece by piece.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes packed(const std::function<void(Packed_writer&)>& f) {
    Packed_writer w;
    f(w);
    return w.bytes();
}

Bytes varint(uint32_t v) {
    return packed([&](Packed_writer& w) { w.put_varint(v); });
}

// Names are stored BOCU-1 encoded; the test below asserts that "twelve chars" takes 12 bytes.
Bytes bocu(const char* text) {
    Bytes out;
    navcore_Bocu1FromUnicode(text, text + std::strlen(text), out);
    return out;
}

// A map-block page at index 8 with one list of layer 5 from offset 0, the
// paths area filled with `area` from offset `at`.
struct Raw_block {
    Db_image image = mapbuild::make_metadata_db("{}", page_size);
    uint8_t* page;

    explicit Raw_block(const Bytes& area, uint32_t at = 0, Map_rect rect = {0, 0, 1000, 1000}, uint32_t precision = 1,
                       uint32_t list_count = 1) {
        page = image.page(block_page);
        image.set_page_kind(block_page, Store2_page::tag_map_block);
        // The list count shares a word with the precision from bit 16; one list at precision 4
        // stores 0x00040001.
        store_u32le(page + Map_block_fmt::list_count_offset, list_count | precision << 16);
        store_u32le(page + Map_block_fmt::x_min_offset, uint32_t(rect.min_x));
        store_u32le(page + Map_block_fmt::y_min_offset, uint32_t(rect.min_y));
        store_u32le(page + Map_block_fmt::x_max_offset, uint32_t(rect.max_x));
        store_u32le(page + Map_block_fmt::y_max_offset, uint32_t(rect.max_y));
        // A single list word: layer 5 starting at offset 0 of the paths area.
        store_u32le(page + Map_block_fmt::list_table_offset, Map_block_fmt::list_word(5, 0));
        // The paths area starts right after the one list word, and at is an offset into it.
        std::copy(area.begin(), area.end(), page + Map_block_fmt::list_table_offset + 4 + at);
    }
    // Stores a page reference in the next-page field; the damaged cases pass 0 when they need no
    // link.
    void link_to(uint32_t ref) { store_u32le(page + Map_block_fmt::next_page_offset, ref); }
};

// Every record here is addressed with item index 5, matching the layer in the list word.
obj_id path_at(const Opened_map& map, uint32_t offset) { return make_path_obj_id(map.page(block_page), offset, 5); }

// header: kind, entries, parts; coarse box 0, length not given.
Bytes record_head(uint32_t kind, uint32_t entries, uint32_t parts) {
    return packed([&](Packed_writer& w) {
        // Kind sits in bits 0–1, the entry count in bits 2–4 with 7 meaning the count follows, and
        // parts − 1 from bit 5. Kind 1 with no entries and two parts gives 0x21.
        w.put_varint(kind | (entries >= 7 ? 7 : entries) << 2 | (parts - 1) << 5);
        if (entries >= 7) w.put_varint(entries);
        // When the count fits in the first byte, the header takes 6 bytes, and the end-of-area
        // cases rely on that length.
        w.put_u24(0);
        w.put_u16(0xFFFF);
    });
}

Bytes part(uint32_t kind, std::vector<std::pair<int32_t, int32_t>> deltas) {
    return packed([&](Packed_writer& w) {
        // Point count above two kind bits, then each point as a pair of signed deltas.
        w.put_varint(uint32_t(deltas.size()) << 2 | kind);
        for (auto [dx, dy] : deltas) {
            w.put_svarint(dx);
            w.put_svarint(dy);
        }
    });
}

TEST(MapBlockFormat, GeometryOfABlock) {
    Map_block_geometry g{{0, 0, 6399, 12799}, 4, 0};
    // A zero coarse value leaves the block rectangle unchanged.
    EXPECT_EQ(g.coarse_box(0), (Map_rect{0, 0, 6399, 12799}));
    // steps of 100 and 200 units; all four fields at 63
    EXPECT_EQ(g.coarse_box(0xFFFFFF), (Map_rect{6300, 12600, 6399 - 6300, 12799 - 12600}));
    // Six bits per field: 1 raises min_x by 100, 2 raises min_y by 400, and 3 and 4 pull max_x and
    // max_y in by 300 and 800.
    EXPECT_EQ(g.coarse_box(1 | 2 << 6 | 3 << 12 | 4 << 18), (Map_rect{100, 400, 6399 - 300, 12799 - 800}));

    Map_block_geometry centred{{0, 0, 200, 400}, 4, 0};
    // Around the centre (100, 200), precision 4 moves 8 units per delta and precision 1 moves 1.
    EXPECT_EQ(centred.point(1, -1), (Map_point{108, 192}));
    Map_block_geometry exact{{0, 0, 200, 400}, 1, 0};
    EXPECT_EQ(exact.point(1, -1), (Map_point{101, 199}));
    Map_block_geometry flat{{0, 0, 200, 400}, 0, 0};
    // At precision 0 the deltas are ignored and the point is the block centre.
    EXPECT_EQ(flat.point(12345, -999), (Map_point{100, 200}));
    // The centre of a block far out does not overflow.
    Map_block_geometry far{{INT32_MAX - 10, INT32_MAX - 10, INT32_MAX, INT32_MAX}, 1, 0};
    EXPECT_EQ(far.centre(), (Map_point{INT32_MAX - 5, INT32_MAX - 5}));
}

TEST(MapBlockFormat, RecordsWrittenByHand) {
    Bytes text = bocu("twelve chars");
    ASSERT_EQ(text.size(), 12u);
    Bytes name_payload = packed([&](Packed_writer& w) {
        w.put_varint(0);
        w.put_varint(1);
        w.put_varint(0xFFFFFFFF);
        w.put_varint(0);
    }) + text;
    // Eight bytes of varints, with 0xFFFFFFFF taking five, then 12 of text: the 20 that the name
    // entry's header declares.
    ASSERT_EQ(name_payload.size(), 20u);
    struct Case {
        const char* name;
        Bytes record;
        uint32_t precision;
        uint32_t kind;
        std::vector<std::vector<Map_point>> parts;
        size_t names;
    };
    // Each part starts again at the block centre (500, 500). The first case's (1, 1) gives (501,
    // 501); the second part's (2, 0) gives (502, 500), then (1, 1) moves on to (503, 501). At
    // precision 4, (1, -1) and (1, 1) step 8 units, giving (508, 492) and then (516, 500).
    Case cases[] = {
        {"0x21: plain, no entries, two parts", Bytes{0x21, 0, 0, 0, 0xFF, 0xFF} + part(0, {{1, 1}}) + part(2, {{2, 0}, {1, 1}}),
         1, 1, {{{501, 501}}, {{502, 500}, {503, 501}}}, 0},
        {"0x1E: network, count follows, one part",
         Bytes{0x1E, 0, 0, 0, 0, 0xFF, 0xFF} + packed([](Packed_writer& w) {
             // 0x1E is kind 2 with the escape 7 in the entry bits, so a zero count byte follows
             // before the coarse box; these six zero varints then come before the part.
             for (int i = 0; i < 6; ++i) w.put_varint(0);
         }) + part(0, {{0, 0}}),
         1, 2, {{{500, 500}}}, 0},
        {"precision 4 scales by 8", record_head(1, 0, 1) + part(0, {{1, -1}, {1, 1}}), 4, 1, {{{508, 492}, {516, 500}}}, 0},
        {"precision 0 puts every point at the centre", record_head(3, 0, 1) + part(0, {{77, -5}}), 0, 3, {{{500, 500}}}, 0},
        {"escaped kind with no payload, unknown kind, then a name",
         record_head(1, 3, 1) + Bytes{0x0F, 0x02} + Bytes{0x1F, 0x09, 0xAA} + varint(0x05 | 20 << 4) + name_payload +
             part(0, {{0, 0}}),
         1, 1, {{{500, 500}}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Raw_block block(c.record, 0, {0, 0, 1000, 1000}, c.precision);
        Opened_map map(block.image);
        const Map_path& path = map.objects->get_path(path_at(map, 0));
        EXPECT_EQ(path.kind, c.kind);
        ASSERT_EQ(path.parts.size(), c.parts.size());
        for (size_t j = 0; j < c.parts.size(); ++j) EXPECT_EQ(path.parts[j].points, c.parts[j]);
        ASSERT_EQ(path.names.size(), c.names);
        // The hand-written name is expected back with no language and no name class, both as
        // invalid_obj_id.
        if (c.names) {
            EXPECT_EQ(path.names[0].text, "twelve chars");
            EXPECT_EQ(path.names[0].language, invalid_obj_id);
            EXPECT_EQ(path.names[0].name_class, invalid_obj_id);
        }
    }
}

TEST(MapBlockFormat, SharedEntriesAreReadInPlace) {
    // A kind-5 entry header declaring a 6-byte payload: four one-byte varints and the two bytes of
    // "ab".
    Bytes shared_name = Bytes{0x05 | 6 << 4} + packed([](Packed_writer& w) {
                            w.put_varint(0);
                            w.put_varint(0);
                            w.put_varint(3);
                            w.put_varint(0);
                        }) + bocu("ab");
    // The entry lies ahead of the list's first record at offset 0; the
    // record at offset 20 refers to it.
    Raw_block block(record_head(1, 2, 1) + Bytes{0x00} + shared_name + part(0, {{1, 1}}), 20);
    // The list now starts at offset 20, leaving the first 20 bytes for the shared entry, where no
    // record begins.
    store_u32le(block.page + Map_block_fmt::list_table_offset, Map_block_fmt::list_word(5, 20));
    std::copy(shared_name.begin(), shared_name.end(), block.page + Map_block_fmt::list_table_offset + 4);
    Opened_map map(block.image);
    // The record has two name entries: the 0x00 byte refers to the entry at offset 0 and the other
    // is an inline copy, so both must read the same.
    const Map_path& path = map.objects->get_path(path_at(map, 20));
    ASSERT_EQ(path.names.size(), 2u);
    for (const Map_name& n : path.names) {
        EXPECT_EQ(n.text, "ab");
        EXPECT_EQ(n.language, map.number(o_language, 3));
    }
}

// Records the reservations the reader asks for.
struct Reservation_probe final : Path_record_consumer {
    // Largest part, entry or point reservation the reader has asked for so far.
    uint32_t largest = 0;
    bool begin(const Path_record_header& h) override {
        largest = std::max({largest, h.parts_to_reserve, h.entries_to_reserve});
        return true;
    }
    // Point counts reach the consumer here, so they are capped as well.
    void begin_part(obj_id, uint32_t, uint32_t, uint32_t points) override { largest = std::max(largest, points); }
};

// Each damaged record fails the get with E_store_db_error, is not kept in
// the cache, and leaves other records readable.
TEST(MapBlockFormat, DamagedRecordsFailCleanly) {
    Bytes good = record_head(1, 0, 1) + part(0, {{1, 1}});
    // A valid record placed away from the damaged ones, which must still read after each failure.
    uint32_t good_at = 2000;
    uint32_t end = paths_size_one_list;
    struct Case {
        const char* name;
        Bytes record;
        uint32_t at;
        uint32_t link = 0;
        uint32_t list_count = 1;
    };
    // The end cases stop exactly at the area's end: a 6-byte header plus 0x7C at end − 7, or plus
    // a five-byte varint at end − 11. 0x7C claims 31 points of kind 0, so the points must come
    // from the linked page. In the part-count case, 0x7FFFFFF in the parts − 1 field means 2^27
    // parts.
    Case cases[] = {
        {"truncated at the end of the chain", record_head(2, 0, 1) + Bytes{0x81, 0x81}, end - 8},
        {"kind 0", Bytes{0x20, 0, 0, 0, 0xFF, 0xFF} + part(0, {{0, 0}}), 0},
        {"shared entry beyond the paths area", record_head(1, 1, 1) + packed([&](Packed_writer& w) { w.put_varint(end << 1); }) +
                                                   part(0, {}),
         0},
        {"reference to a reference", Bytes{0x04, 0x00} + record_head(1, 1, 1) + Bytes{0x00} + part(0, {}), 0},
        {"list table larger than the page", good, 0, 0, 0xFFFF},
        {"link to another database", record_head(1, 0, 1) + Bytes{0x7C}, end - 7, make_page_ref(2, block_page)},
        {"link past the end of the file", record_head(1, 0, 1) + Bytes{0x7C}, end - 7, make_page_ref(1, 5000)},
        {"chain looping onto itself", record_head(1, 0, 1) + Bytes{0xFC, 0xFF, 0xFF, 0xFF, 0x0F}, end - 11,
         make_page_ref(1, block_page)},
        // Counts that would reserve gigabytes if trusted.
        {"part count of 2^27", packed([](Packed_writer& w) { w.put_varint(1 | 0x7FFFFFFu << 5); }) + Bytes{0, 0, 0, 0xFF, 0xFF},
         end - 200},
        {"point count of 2^30", record_head(1, 0, 1) + packed([](Packed_writer& w) { w.put_varint(0x3FFFFFFFu << 2); }),
         end - 200},
        {"entry count of 2^28", record_head(1, 0x0FFFFFFF, 1), end - 200},
        {"tag count of 2^28",
         record_head(1, 1, 1) + varint(0x07 | 10 << 4) +
             packed([](Packed_writer& w) {
                 w.put_varint(1);
                 w.put_item_ptr(0, 0);
                 // Claims 2^28 − 1 tags with only two bytes behind them.
                 w.put_varint(0x0FFFFFFF);
             }) +
             Bytes{1, 2} + part(0, {}),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Raw_block block(c.record, c.at, {0, 0, 1000, 1000}, 1, c.list_count);
        std::copy(good.begin(), good.end(), block.page + Map_block_fmt::list_table_offset + 4 + good_at);
        block.link_to(c.link);
        Opened_map map(block.image);
        EXPECT_THROW(map.objects->get_path(path_at(map, c.at)), E_store_db_error);
        // A failed read leaves nothing in the cache.
        EXPECT_EQ(map.objects->paths().size(), 0u);
        // With the oversized list count the block itself is damaged, so the raw reader and the
        // good record are checked only when there is one list.
        if (c.list_count == 1) {
            // Counts from the file never reserve beyond the bytes at hand.
            Obj_page_source source(*map.pager, path_at(map, c.at), Record_window::map_block);
            Path_record_reader reader(source);
            Reservation_probe probe;
            // 5 is the item index path_at uses; the read must return false and never reserve more
            // than a page.
            EXPECT_FALSE(reader.read_record(probe, 5));
            EXPECT_LE(probe.largest, page_size);
        }
        // Asking again throws again.
        EXPECT_THROW(map.objects->get_path(path_at(map, c.at)), E_store_db_error);
        if (c.list_count == 1) {
            EXPECT_EQ(map.objects->get_path(path_at(map, good_at)).parts.size(), 1u);
        }
    }
}

// A hierarchy page at index 8 holding `record` at offset 0.
Db_image raw_hier(const Bytes& record) {
    Db_image image = mapbuild::make_metadata_db("{}", page_size);
    // A page kind that get_hier_obj accepts, as the empty-object case shows.
    image.set_page_kind(block_page, 4);
    std::copy(record.begin(), record.end(), image.page(block_page) + Hier_page_fmt::data_offset);
    return image;
}

TEST(HierRecords, CornerCasesAndDamage) {
    auto head = [](uint32_t names, uint32_t items) {
        return packed([&](Packed_writer& w) {
            // The second varint comes back as the value 7; names and items are the counts in the
            // fifth and eighth places.
            for (uint32_t v : {1u, 7u, 0u, 0u, names, 0u, 0u, items}) w.put_varint(v);
            // The reference point (10, 20), then offsets to the box corners: (10 − 5, 20 − 5) to
            // (10 + 5, 20 + 5) gives {5, 15, 15, 25}.
            for (int32_t v : {10, 20, -5, -5, 5, 5}) w.put_svarint(v);
        });
    };
    // An interpolated item without positions fails the engine's check.
    Bytes interpolated = head(0, 1) + packed([](Packed_writer& w) {
                             w.put_varint(1 | 3 << 4);
                             w.put_varint(11);
                             w.put_varint(0);
                         });
    // Claims 2^28 − 1 names with only four bytes after the header.
    Bytes truncated = head(0x0FFFFFFF, 0) + Bytes{0, 0, 0, 1};
    struct Case {
        const char* name;
        Bytes record;
        bool ok;
        bool assertion;
    };
    Case cases[] = {
        {"empty object", {0}, true, false},
        {"box from the reference point", head(0, 0), true, false},
        {"name count beyond the data", truncated, false, false},
        {"interpolated item with bit 2 clear", interpolated, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Db_image image = raw_hier(c.record);
        Opened_map map(image);
        obj_id id = make_hier_obj_id(map.page(block_page), 0);
        if (c.ok) {
            const Map_hier_obj& obj = map.objects->get_hier_obj(id);
            // The one-byte empty record has no value or box to compare.
            if (c.record.size() > 1) {
                EXPECT_EQ(obj.value, 7u);
                EXPECT_EQ(obj.box, (Map_rect{5, 15, 15, 25}));
                EXPECT_EQ(obj.reference_point, (Map_point{10, 20}));
            }
            continue;
        }
        if (c.assertion) {
            EXPECT_THROW(map.objects->get_hier_obj(id), E_assertion_failed);
        } else {
            EXPECT_THROW(map.objects->get_hier_obj(id), E_store_db_error);
        }
        // Neither kind of failure leaves an object in the cache.
        EXPECT_EQ(map.objects->hier_objs().size(), 0u);
    }
}

// A hierarchy object is read only from a hierarchy page, and only from an
// offset inside it: an id into another kind of page or beyond the page is
// damage the map reports, not an engine fault.
TEST(HierRecords, OnlyFromHierarchyPagesAndInsideThem) {
    const struct {
        const char* name;
        uint32_t tag;
        uint32_t offset;
    } cases[] = {
        {"a map block page", Store2_page::tag_map_block, 0},
        {"an unchecked page", Store2_page::tag_unchecked, 0},
        {"an offset beyond the page", Store2_page::tag_hierarchy, 0xFF00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Db_image image = raw_hier({0});
        // Retags the page that raw_hier wrote, so each case differs from a readable object only in
        // its tag or its offset.
        image.set_page_kind(block_page, c.tag);
        Opened_map map(image);
        EXPECT_THROW(map.objects->get_hier_obj(make_hier_obj_id(map.page(block_page), c.offset)), E_store_db_error);
        EXPECT_EQ(map.objects->hier_objs().size(), 0u);
    }
}

}  // namespace
