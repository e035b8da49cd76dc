// Packed paths, the map builder's compact form of the paths it holds until
// they are written: unpacking gives back every field that was packed, and
// a map written from packed blocks is byte for byte the map written from
// plain ones.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "mapbuild/db_image.h"
#include "mapbuild/map_writer.h"
#include "mapbuild/path_pack.h"

namespace {

using namespace mapbuild;

// Compares two entries alternative by alternative. ASSERT_EQ on index() returns from this helper
// only, not from the test, so a mismatch of alternatives skips the field checks. Once it passes,
// std::get on b finds the same alternative as a. The final branch reads both as Raw_entry, so an
// alternative not listed above would make std::get throw std::bad_variant_access there.
void expect_same_entry(const Path_entry& a, const Path_entry& b) {
    ASSERT_EQ(a.index(), b.index());
    if (auto* x = std::get_if<Bbox_entry>(&a)) {
        const Map_rect& y = std::get<Bbox_entry>(b).box;
        EXPECT_EQ(x->box.min_x, y.min_x);
        EXPECT_EQ(x->box.min_y, y.min_y);
        EXPECT_EQ(x->box.max_x, y.max_x);
        EXPECT_EQ(x->box.max_y, y.max_y);
    } else if (auto* x = std::get_if<Name_spec>(&a)) {
        const Name_spec& y = std::get<Name_spec>(b);
        EXPECT_EQ(x->kind, y.kind);
        EXPECT_EQ(x->value, y.value);
        EXPECT_EQ(x->language, y.language);
        EXPECT_EQ(x->name_class, y.name_class);
        EXPECT_EQ(x->text, y.text);
    } else if (auto* x = std::get_if<Hier_link_entry>(&a)) {
        const Hier_link_entry& y = std::get<Hier_link_entry>(b);
        EXPECT_EQ(x->roles, y.roles);
        EXPECT_EQ(x->level, y.level);
        EXPECT_EQ(x->hier_obj, y.hier_obj);
        EXPECT_EQ(x->tags, y.tags);
    } else if (auto* x = std::get_if<Value_pair_entry>(&a)) {
        EXPECT_EQ(x->a, std::get<Value_pair_entry>(b).a);
        EXPECT_EQ(x->b, std::get<Value_pair_entry>(b).b);
    } else {
        EXPECT_EQ(std::get<Raw_entry>(a).kind, std::get<Raw_entry>(b).kind);
        EXPECT_EQ(std::get<Raw_entry>(a).payload, std::get<Raw_entry>(b).payload);
    }
}

// Compares every field of two paths. The sizes of entries and parts are asserted before their
// loops, because those loops index b with a's indexes.
void expect_same_path(const Path_spec& a, const Path_spec& b) {
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.give_body_length, b.give_body_length);
    EXPECT_EQ(a.network.bits, b.network.bits);
    EXPECT_EQ(a.network.link_a, b.network.link_a);
    EXPECT_EQ(a.network.link_b, b.network.link_b);
    EXPECT_EQ(a.network.forward_value, b.network.forward_value);
    EXPECT_EQ(a.network.backward_value, b.network.backward_value);
    EXPECT_EQ(a.network.network_id, b.network.network_id);
    ASSERT_EQ(a.entries.size(), b.entries.size());
    for (size_t i = 0; i < a.entries.size(); ++i) expect_same_entry(a.entries[i], b.entries[i]);
    ASSERT_EQ(a.parts.size(), b.parts.size());
    for (size_t i = 0; i < a.parts.size(); ++i) {
        EXPECT_EQ(a.parts[i].kind, b.parts[i].kind);
        EXPECT_EQ(a.parts[i].points, b.parts[i].points);
    }
}

// Paths of every form: each entry kind, numbers that mean none, a network
// path at the ends of its fields' ranges, several parts, points at the
// ends of the coordinate range, no entries and no points.
std::vector<Path_spec> sample_paths() {
    std::vector<Path_spec> paths;
    // Street uses every field of Name_spec and Hier_link_entry, with no_number where a number may
    // be absent. One name has a 300-character text, longer than 255, and one link has a -1 and an
    // empty list.
    Path_spec street;
    street.entries = {Name_spec{0, 0, no_number, no_number, "Lindenweg"},
                      Name_spec{1, 7, 2, 3, std::string(300, 'x')},
                      Hier_link_entry{3, 2, 5, {1, no_number, 0}},
                      Hier_link_entry{1, 0, -1, {}}};
    // One part whose last point repeats its first, with a negative coordinate in between.
    street.parts = {{2, {{100, 200}, {-5000, 7}, {100, 200}}}};
    paths.push_back(street);
    Path_spec road;
    road.kind = 2;
    // Each network field sits at an end of its range. In aggregate order: bits is 2^34 - 1 (34
    // bits set), then -1, INT32_MAX, 0xFFFFFFFF, 0 and UINT64_MAX.
    road.network = {(uint64_t(1) << 34) - 1, -1, INT32_MAX, 0xFFFFFFFF, 0, UINT64_MAX};
    road.give_body_length = false;
    // Two points at opposite corners of the int32 range, with INT32_MIN and INT32_MAX swapping
    // places between them.
    road.parts = {{0, {{INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}}}};
    paths.push_back(road);
    Path_spec area;
    area.entries = {Bbox_entry{{-10, -20, INT32_MAX, 40}}, Value_pair_entry{INT32_MIN, 9},
                    Raw_entry{31, {0, 255, 7}}, Raw_entry{4, {}}};
    // Three parts of kinds 3, 1 and 0, the last with no points. They follow entries of the four
    // other kinds, including a Raw_entry with an empty payload.
    area.parts = {{3, {{0, 0}, {10, 0}, {10, 10}, {0, 0}}}, {1, {{2, 2}, {3, 2}, {3, 3}}}, {0, {}}};
    paths.push_back(area);
    Path_spec point;
    point.kind = 3;
    point.parts = {{0, {{123456789, -98765432}}}};
    paths.push_back(point);
    // No entries and no parts; only link_b differs from a default Path_spec.
    Path_spec bare;
    bare.network.link_b = 4;  // set on a plain path: kept as it is
    paths.push_back(bare);
    return paths;
}

TEST(Path_pack, UnpacksEveryFieldThatWasPacked) {
    const std::vector<Path_spec> paths = sample_paths();
    std::string packed;
    // One buffer holds three lists back to back: layer 4095 with all five sample paths, an empty
    // list of layer 0, and layer 7 with a second copy of the street. Each head gives the layer and
    // how many packed paths follow it.
    pack_list_head(4095, uint32_t(paths.size()), packed);
    for (const Path_spec& p : paths) pack_path(p, packed);
    pack_list_head(0, 0, packed);
    pack_list_head(7, 1, packed);
    pack_path(paths[0], packed);

    // unpack_lists must give the lists back in the order they were packed, and an empty list keeps
    // its layer.
    const std::vector<Layer_list_spec> lists = unpack_lists(packed);
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0].layer, 4095u);
    EXPECT_EQ(lists[1].layer, 0u);
    EXPECT_TRUE(lists[1].paths.empty());
    EXPECT_EQ(lists[2].layer, 7u);
    ASSERT_EQ(lists[0].paths.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(i);
        expect_same_path(lists[0].paths[i], paths[i]);
    }
    ASSERT_EQ(lists[2].paths.size(), 1u);
    expect_same_path(lists[2].paths[0], paths[0]);

    // Bytes cut short are refused, not read past their end.
    for (size_t cut : {size_t(1), size_t(5), packed.size() / 2, packed.size() - 1})
        EXPECT_THROW(unpack_lists(packed.substr(0, cut)), std::logic_error) << cut;
}

// Builds one map content, then a copy whose blocks hold the same lists only as packed bytes. Each
// is written into its own fresh metadata database. The two images must match byte for byte, and
// every written path must decode the same.
TEST(Path_pack, WritesTheMapOfThePlainBlocks) {
    // Two blocks of lists on several pages, sharing names.
    Map_content plain;
    // Six hierarchy objects with a unit box, so each link target i % 6 (0 to 5) names one of them.
    plain.hier_objs.resize(6);
    for (auto& h : plain.hier_objs) h.box = {0, 0, 1, 1};
    for (int b = 0; b < 2; ++b) {
        Block_spec block;
        // Block 0 covers x 0 to 40000 and block 1 covers 40000 to 80000. Their precisions are 1
        // and 2, and their network id bases are 0 and 100.
        const int32_t x0 = b * 40000;
        block.rect = {x0, 0, x0 + 40000, 40000};
        block.precision = uint32_t(1 + b);
        block.network_id_base = uint64_t(b) * 100;
        for (uint32_t layer : {2u, 9u}) {
            Layer_list_spec list{layer, {}};
            for (int i = 0; i < 300; ++i) {
                Path_spec p;
                // The name i / 5 is shared by five paths in a row: paths 0 to 4 are all "Street
                // 0", and so on up to "Street 59".
                p.entries = {Name_spec{0, 0, 0, no_number, "Street " + std::to_string(i / 5)},
                             Hier_link_entry{1, 0, i % 6, {uint32_t(i % 3)}}};
                // Only layer 9 carries network paths (kind 2). Their ids are base + i: 0 to 299 in
                // block 0 and 100 to 399 in block 1.
                if (layer == 9) {
                    p.kind = 2;
                    p.network = {uint64_t(i), i, i + 1, 30, 50, block.network_id_base + uint64_t(i)};
                }
                // Path i starts at x0 + 100 + 100 i. For i = 299 it ends at x0 + 30100, inside the
                // 40000-wide block.
                p.parts = {{0, {{x0 + 100 + i * 100, 300 + i}, {x0 + 200 + i * 100, 900 + 3 * i}}}};
                list.paths.push_back(p);
            }
            block.lists.push_back(list);
        }
        plain.blocks.push_back(block);
    }
    Map_content packed = plain;
    for (Block_spec& block : packed.blocks) {
        for (const Layer_list_spec& list : block.lists) {
            // Lists are packed in the order block.lists held them. The plain lists are then
            // cleared, so the writer sees only packed_lists.
            pack_list_head(list.layer, uint32_t(list.paths.size()), block.packed_lists);
            for (const Path_spec& p : list.paths) pack_path(p, block.packed_lists);
        }
        block.lists.clear();
    }

    Db_image plain_image = make_metadata_db("{}"), packed_image = make_metadata_db("{}");
    const Written_map plain_written = write_map(plain_image, plain);
    const Written_map packed_written = write_map(packed_image, packed);
    // Block 0 must span more than one page, so the comparison covers page breaks.
    ASSERT_GT(plain_written.block_pages[0].size(), 1u);
    EXPECT_TRUE(plain_image.bytes() == packed_image.bytes());
    ASSERT_EQ(packed_written.paths.size(), 2u);
    for (size_t b = 0; b < 2; ++b)
        for (size_t l = 0; l < 2; ++l) {
            ASSERT_EQ(packed_written.paths[b][l].size(), 300u);
            for (size_t p = 0; p < 300; ++p)
                expect_same_path(*packed_written.paths[b][l][p].decoded, *plain_written.paths[b][l][p].decoded);
        }
}

}  // namespace
