/*
 * Writes a small town map with the map writer, opens it through the pager and checks that
 * Map_objects reads every path and hierarchy object back as the writer modelled it. town() builds
 * the content: three blocks at different precisions with each entry kind, shared names and links,
 * rings, a point, network paths and a path long enough to span pages. It also builds a hierarchy
 * of country, city, street and an absent object. The main test repeats the round trip for three
 * page-size and sharing settings, and it reads each raw record's coarse box through
 * Path_record_reader. The other tests cover ring containment, segment length, item boxes and
 * lookups with ids of the wrong kind.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "map_fixture.h"
#include "navcore/errors.h"
#include "navcore/store2/obj_page_source.h"
#include "navcore/store2/path_record_reader.h"

namespace {

using namespace navcore;
using namespace mapbuild;
using navtest::Opened_map;

// A part of the given kind, 0 when omitted; the ring test reads kinds 3 and 1 as outer and inner
// rings.
Part_spec line(std::vector<Map_point> points, uint32_t kind = 0) { return {kind, std::move(points)}; }

// x moves right by step at each point while y alternates between from.y and from.y + step. From
// (0, 0) with step 97, the first three points are (0, 0), (97, 97) and (194, 0).
std::vector<Map_point> zigzag(Map_point from, int count, int step) {
    std::vector<Map_point> points;
    for (int i = 0; i < count; ++i) points.push_back({from.x + i * step, from.y + (i % 2) * step});
    return points;
}

// A name whose second field is 0 and whose name class defaults to no_number.
Name_spec name(const char* text, uint32_t kind = 0, uint32_t language = 0, uint32_t name_class = no_number) {
    return {kind, 0, language, name_class, text};
}

// Three blocks at precisions 1, 4 and 0 with every entry kind, shared
// names and links, rings, points and a path long enough to run over pages;
// a small administrative hierarchy over them.
Map_content town() {
    Map_content c;
    Block_spec a;
    a.rect = {-200000, -100000, 200000, 100000};
    a.precision = 1;
    // One link entry reused by all twelve streets and the long road, so identical entries repeat
    // across records; the shared setting is expected to turn these into shared references.
    Hier_link_entry street_link{1, 5, 2, {4, 9}};
    Layer_list_spec streets{3, {}};
    // Twelve one-segment streets, each starting 1000 units right of the one before, all with the
    // same three entries.
    for (int i = 0; i < 12; ++i) {
        Path_spec p;
        p.entries = {name("Лесная", 0, 0, 2), name("Lesnaya", 1, 1), street_link};
        p.parts = {line({{i * 1000, 0}, {i * 1000 + 900, 40}})};
        streets.paths.push_back(p);
    }
    Path_spec twisty;  // long enough to cross pages
    twisty.entries = {name("Long road"), street_link};
    // 1500 zigzag points make the first part long enough to run past a 4096-byte page, which the
    // main test checks through crossing_records. The second part is a separate kind-2 line.
    twisty.parts = {line(zigzag({-150000, -50000}, 1500, 97)), line({{0, 0}, {10, 10}}, 2)};
    streets.paths.push_back(twisty);
    a.lists.push_back(streets);

    Layer_list_spec roads{7, {}};
    for (int i = 0; i < 3; ++i) {
        Path_spec r;
        r.kind = path_kind_network;
        // Each road's first and fifth values differ by i, and the first road has -1 where the
        // others have 40.
        r.network = {0x2ABCDEF12ull + uint64_t(i), i == 0 ? -1 : 40, 7, 100u + uint32_t(i), 5, 77000u + uint64_t(i)};
        // A value pair with a negative value and a large one, plus a link whose only tag is
        // no_number.
        r.entries = {Value_pair_entry{-3, 1 << 20}, Hier_link_entry{3, 2, 1, {no_number}}};
        r.parts = {line({{-1000, -1000}, {-500, -800}, {0, -600}})};
        roads.paths.push_back(r);
    }
    a.lists.push_back(roads);

    Layer_list_spec areas{9, {}};
    Path_spec park;
    // Raw entries of kinds expect_path builds no fields from, so the reader must step over them
    // without changing the parsed fields.
    park.entries = {name("Park"), Raw_entry{9, {1, 2, 3}}, Raw_entry{5, {}}, Raw_entry{12, {0xFF}}};
    // The kind-3 outer ring is written closed, its last point repeating the first; the ring test
    // checks that it comes back with four points.
    park.parts = {{3, {{0, 0}, {5000, 0}, {5000, 5000}, {0, 5000}, {0, 0}}}, {1, {{1000, 1000}, {2000, 1000}, {2000, 2000}}}};
    areas.paths.push_back(park);
    Path_spec boxed;  // its box entry wins over its points
    boxed.entries = {Bbox_entry{{-9000, -9000, 9000, 9000}}};
    boxed.parts = {line({{0, 0}, {10, 10}})};
    areas.paths.push_back(boxed);
    Path_spec many;  // more than six entries: the count follows the header
    for (int i = 0; i < 9; ++i) many.entries.push_back(name(i % 2 ? "alt" : "main", i % 2, uint32_t(i)));
    many.parts = {line({{7, 7}, {8, 8}})};
    many.give_body_length = false;
    areas.paths.push_back(many);
    a.lists.push_back(areas);
    c.blocks.push_back(a);

    Block_spec b;
    // A block far from the origin at precision 4, with network ids offset by network_id_base; the
    // road's id is that base plus 12345.
    b.rect = {1 << 24, 1 << 24, (1 << 24) + 640000, (1 << 24) + 320000};
    b.precision = 4;
    b.network_id_base = uint64_t(1) << 40;
    Path_spec poi;
    poi.kind = path_kind_point;
    poi.entries = {name("Café", 0, 0)};
    poi.parts = {line({{(1 << 24) + 1003, (1 << 24) + 2005}})};
    Path_spec road;
    road.kind = path_kind_network;
    road.network = {0, -1, -1, 0, 0, (uint64_t(1) << 40) + 12345};
    road.parts = {line({{(1 << 24) + 10, (1 << 24) + 10}, {(1 << 24) + 600000, (1 << 24) + 300000}})};
    b.lists = {{1, {poi}}, {2, {road}}};
    c.blocks.push_back(b);

    Block_spec z;
    z.rect = {-64, -64, 64, 64};
    // A tiny block at precision 0 holding a single unnamed path.
    z.precision = 0;
    Path_spec dot;
    dot.parts = {line({{-60, 60}, {30, -2}})};
    z.lists = {{0, {dot}}};
    c.blocks.push_back(z);

    Hier_obj_spec country;
    country.value = 1;
    country.reference_point = {0, 0};
    country.box = {-200000, -100000, 200000, 100000};
    country.names = {name("Россия", 0, 0), {1, 42, 1, 3, "Russia"}};
    country.tags = {1, 2};
    Hier_obj_spec city;
    city.value = 2;
    city.reference_point = {100, 200};
    city.box = {-5000, -6000, 7000, 8000};
    city.parents = {{0, 0}};
    city.names = {name("Город", 0, 0, 1)};
    city.paths = {{0, 2, 0}};
    Hier_obj_spec street;
    street.value = 3;
    street.reference_point = {500, 20};
    street.box = {0, 0, 12000, 40};
    // Three parents, but expect_hier_obj expects back only those whose link_value is 0.
    street.parents = {{1, 0}, {0, 3}, {0, 0}};
    street.names = {name("Лесная", 0, 0, 2)};
    // References into block 0, list 0: the first street, the second, the long road at index 12,
    // and one flagged none that is expected as invalid_obj_id.
    street.paths = {{0, 0, 0}, {0, 0, 1}, {0, 0, 12}, {0, 0, 0, true}};
    street.tags = {4};
    auto item = [](const char* text, uint32_t language, std::vector<Path_ref> paths = {}) {
        Item_spec i;
        i.name = text;
        i.language = language;
        i.paths = std::move(paths);
        return i;
    };
    // Two paths of its own, so the item box test expects its box to be the union of theirs.
    Item_spec house = item("12к1", 0, {{0, 0, 3}, {0, 0, 4}});
    house.flag = true;
    Item_spec placed = item("14", 0);
    // A non-zero position_start makes the item a placeholder that reads back with no name and no
    // paths but keeps its place in the list.
    placed.position_start = 60;
    Item_spec no_language = item("16", no_number);
    // Stored as the number + 1, which wraps to the marker for none.
    Item_spec zero_language = item("18", 0xFFFFFFFE, {{0, 0, 5}});
    street.items = {house, placed, no_language, zero_language};
    Hier_obj_spec empty;
    // Not present: expected back with no names, items or parents and a default box.
    empty.present = false;
    c.hier_objs = {country, city, street, empty};
    return c;
}

// Keeps the coarse box from the record header; begin returns true so reading continues past the
// header.
struct Coarse_box_probe final : Path_record_consumer {
    Map_rect coarse;
    bool begin(const Path_record_header& h) override {
        coarse = h.coarse_box;
        return true;
    }
};

void expect_hier_obj(const Opened_map& map, const Written_map& written, const Map_hier_obj& obj,
                     const Hier_obj_spec& spec, size_t index) {
    SCOPED_TRACE("hierarchy object " + std::to_string(index));
    EXPECT_EQ(obj.id, map.hier_id(written.hier_objs[index]));
    // An absent object still has an id, but every field is expected empty.
    if (!spec.present) {
        EXPECT_TRUE(obj.names.empty() && obj.items.empty() && obj.parents.empty());
        EXPECT_EQ(obj.box, Map_rect{});
        return;
    }
    // A none reference is expected as invalid_obj_id; any other reference is expected as the
    // written path's id.
    auto path_id = [&](const Path_ref& r) {
        return r.none ? invalid_obj_id : map.path_id(written.paths[r.block][r.list][r.path].place);
    };
    EXPECT_EQ(obj.value, spec.value);
    EXPECT_EQ(obj.box, spec.box);
    EXPECT_EQ(obj.reference_point, spec.reference_point);
    std::vector<obj_id> parents, paths;
    for (const Parent_spec& p : spec.parents)
        if (p.link_value == 0) parents.push_back(map.hier_id(written.hier_objs[size_t(p.hier_obj)]));
    for (const Path_ref& r : spec.paths) paths.push_back(path_id(r));
    EXPECT_EQ(obj.parents, parents);
    EXPECT_EQ(obj.paths, paths);
    std::vector<Map_name> names;
    for (const Name_spec& n : spec.names)
        names.push_back({n.kind, n.kind == 1 ? n.value : 0, 0, map.number(o_language, n.language),
                         map.number(o_nameclass, n.name_class), String(n.text.c_str())});
    EXPECT_EQ(obj.names, names);
    EXPECT_EQ(obj.tags, spec.tags);
    ASSERT_EQ(obj.items.size(), spec.items.size());
    for (size_t i = 0; i < spec.items.size(); ++i) {
        const Item_spec& s = spec.items[i];
        const Map_hier_obj_item& item = obj.items[i];
        SCOPED_TRACE("item " + std::to_string(i));
        // An item id extends the object's page and offset with the item's index in its list.
        EXPECT_EQ(item.id, make_hier_obj_item_id(map.page(written.hier_objs[index].page_index),
                                                 written.hier_objs[index].page_offset, uint32_t(i)));
        EXPECT_EQ(item.flag, s.flag ? 1 : 0);
        // Every item is expected with position 0, including placeholders.
        EXPECT_EQ(item.position, 0.0f);
        if (s.position_start) {  // kept as a placeholder
            EXPECT_EQ(item.name, "");
            EXPECT_TRUE(item.paths.empty());
            continue;
        }
        EXPECT_EQ(item.name, String(s.name.c_str()));
        // Both no_number and 0xFFFFFFFE mean no language; the second one because it is stored plus
        // one and wraps.
        bool no_language = s.language == no_number || s.language == 0xFFFFFFFE;
        EXPECT_EQ(item.language, no_language ? invalid_obj_id : map.number(o_language, s.language));
        std::vector<obj_id> item_paths;
        for (const Path_ref& r : s.paths) item_paths.push_back(path_id(r));
        EXPECT_EQ(item.paths, item_paths);
    }
}

TEST(MapObjects, EveryPathAndHierarchyObjectReadsBackAsWritten) {
    struct Case {
        uint32_t page_size;
        bool share;
        bool u16;
    };
    // Large pages with sharing, small pages with sharing and the u16 option, and small pages
    // without sharing.
    for (Case k : {Case{8192, true, false}, Case{4096, true, true}, Case{4096, false, false}}) {
        SCOPED_TRACE("page size " + std::to_string(k.page_size) + (k.share ? " shared" : "") + (k.u16 ? " u16" : ""));
        Db_image image = make_metadata_db("{}", k.page_size);
        Map_content content = town();
        Written_map written = write_map(image, content, {k.share, k.u16});
        EXPECT_EQ(written.shared_references > 0, k.share);
        // The long road has to cross a page only at 4096 bytes.
        if (k.page_size == 4096) {
            EXPECT_GT(written.crossing_records, 0u);
        }
        Opened_map map(image);

        for (size_t b = 0; b < written.paths.size(); ++b)
            for (size_t l = 0; l < written.paths[b].size(); ++l)
                for (size_t p = 0; p < written.paths[b][l].size(); ++p) {
                    const Written_path& w = written.paths[b][l][p];
                    std::string where = "path " + std::to_string(b) + "/" + std::to_string(l) + "/" + std::to_string(p);
                    const Map_path& path = map.objects->get_path(map.path_id(w.place));
                    navtest::expect_path(map, written, path, w, where);
                    // A second get with the same id must return the same object, so the path is
                    // cached by id.
                    EXPECT_EQ(&map.objects->get_path(map.path_id(w.place)), &path) << "cached at one address";

                    // Reads the raw record directly through the pager to see the coarse box stored
                    // in its header.
                    Obj_page_source source(*map.pager, map.path_id(w.place), Record_window::map_block);
                    Path_record_reader reader(source);
                    Coarse_box_probe probe;
                    ASSERT_TRUE(reader.read_record(probe, w.place.item_index));
                    EXPECT_EQ(probe.coarse, w.coarse_box) << where;
                    EXPECT_TRUE(probe.coarse.contains(path.box)) << where;
                }
        // All four hierarchy objects are checked, the absent one included.
        for (size_t i = 0; i < content.hier_objs.size(); ++i)
            expect_hier_obj(map, written, map.objects->get_hier_obj(map.hier_id(written.hier_objs[i])),
                            content.hier_objs[i], i);
    }
}

TEST(MapObjects, RingContainmentAndSegmentLength) {
    std::vector<Map_point> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    std::vector<Map_point> closed = square;
    closed.push_back({0, 0});
    std::vector<Map_point> clockwise(square.rbegin(), square.rend());
    struct Case {
        const char* name;
        Map_path_segment part;
        Map_point point;
        bool inside;
    };
    // Kind 3 and kind 1 rings hold interior points whichever way they turn. A part that repeats
    // its first point, a kind 0 line and a two-point part hold nothing. Corners at the INT32
    // limits must give the right answer for the origin.
    Case cases[] = {
        {"open outer ring", {3, square}, {5, 5}, true},
        {"outside", {3, square}, {15, 5}, false},
        {"inner ring", {1, square}, {5, 5}, true},
        {"clockwise", {3, clockwise}, {5, 5}, true},
        {"closed ring holds nothing", {3, closed}, {5, 5}, false},
        {"a line holds nothing", {0, square}, {5, 5}, false},
        {"two points", {3, {{0, 0}, {10, 10}}}, {5, 5}, false},
        {"far coordinates",
         {3, {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MAX}}},
         {0, 0},
         true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.part.ring_contains(c.point), c.inside) << c.name;

    // A written area: the closed ring goes in, an open one comes back.
    Db_image image = make_metadata_db("{}");
    Written_map written = write_map(image, town());
    Opened_map map(image);
    const Map_path& park = map.objects->get_path(map.path_id(written.paths[0][2][0].place));
    // Written closed with five points, the outer ring reads back open with four.
    ASSERT_EQ(park.parts[0].point_count(), 4u);
    EXPECT_TRUE(park.parts[0].ring_contains({2500, 4000}));
    EXPECT_FALSE(park.parts[0].ring_contains({2500, 6000}));
    // (1900, 1100) lies in the inner triangle (1000, 1000), (2000, 1000), (2000, 2000), below its
    // edge y = x.
    EXPECT_TRUE(park.parts[1].ring_contains({1900, 1100}));

    Map_path_segment one{0, {{5, 5}}};
    // Length needs at least two points; a single point fails the engine's assertion.
    EXPECT_THROW(one.length(), E_assertion_failed);
    Map_path_segment two{0, {{0, 0}, {1000, 0}, {1000, 1000}}};
    // The length is the sum of the distances of consecutive points, here two segments.
    double expected = map_point_distance(0, 0, 1000, 0) + map_point_distance(1000, 0, 1000, 1000);
    EXPECT_DOUBLE_EQ(two.length(), expected);
}

TEST(MapObjects, ItemBoxesAndItemLookup) {
    Db_image image = make_metadata_db("{}");
    Map_content content = town();
    Written_map written = write_map(image, content);
    Opened_map map(image);
    obj_id street = map.hier_id(written.hier_objs[2]);
    // Ids of the street object's items by index in its item list.
    auto item = [&](uint32_t i) {
        return make_hier_obj_item_id(map.page(written.hier_objs[2].page_index), written.hier_objs[2].page_offset, i);
    };
    // The union of the item's paths' boxes.
    const Map_hier_obj_item& house = map.objects->get_hier_obj_item(item(0));
    // The house refers to streets 3 and 4, so its box must equal the union of their boxes.
    Map_rect both = map.objects->get_path(house.paths[0]).box;
    both.widen(map.objects->get_path(house.paths[1]).box);
    EXPECT_EQ(house.bbox(*map.objects), both);
    // Without paths, the object's box.
    EXPECT_EQ(map.objects->get_hier_obj_item(item(2)).bbox(*map.objects), content.hier_objs[2].box);
    // The placeholder keeps the item after it at its record index.
    EXPECT_EQ(map.objects->get_hier_obj_item(item(1)).name, "");
    EXPECT_EQ(map.objects->get_hier_obj_item(item(3)).name, "18");

    // Index 4 is past the four items; the lines after it pass an id of one kind to the getter for
    // another, and each must fail the assertion.
    EXPECT_THROW(map.objects->get_hier_obj_item(item(4)), E_assertion_failed);
    EXPECT_THROW(map.objects->get_hier_obj_item(street), E_assertion_failed);
    EXPECT_THROW(map.objects->get_path(street), E_assertion_failed);
    EXPECT_THROW(map.objects->get_hier_obj(item(0)), E_assertion_failed);
}

}  // namespace
