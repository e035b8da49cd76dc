// Nearest-object cursors over a seeded random map of two databases and over
// the town: order against brute force, one report per hierarchy object,
// result kinds, the layer and tag filters, distance limits, the far path
// beyond 1,000 km, and a damaged path that the search passes by.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <map>

#include "dataset/nn_map_fixture.h"
#include "dataset/town_fixture.h"
#include "navcore/errors.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/nn_obj_cursor.h"
#include "navcore/store2/path_geometry.h"
#include "navcore/store2/store_pager.h"
#include "support/log_capture.h"

using namespace navcore;

namespace {

struct Seen {
    obj_id object;
    obj_id path;
    int32_t kind;
    friend bool operator==(const Seen&, const Seen&) = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << std::hex << "{" << s.object << ", " << s.path << ", " << std::dec << s.kind << "}";
}

std::vector<Seen> drain(NN_obj_cursor& cursor, std::vector<double>* distances = nullptr) {
    std::vector<Seen> out;
    while (cursor.step()) {
        out.push_back({cursor.current_id(), cursor.current_item().path_id, cursor.current_item().kind});
        if (distances) distances->push_back(cursor.current_item().distance);
    }
    EXPECT_FALSE(cursor.step());  // and stays at the end
    return out;
}

uint64_t exact(const Map_path& path, Map_point p) { return path.encloses(p) ? 0 : path.nearest_point(p); }

// The results the cursor must give, from every path of the model: paths by
// exact distance then id, objects once with their nearest path.
std::vector<Seen> brute_force(Global_dataset& d, const std::vector<obj_id>& paths, Map_point p,
                              const std::function<bool(const Map_path&)>& wanted, uint64_t max_d2 = UINT64_MAX) {
    std::vector<std::pair<uint64_t, obj_id>> order;
    for (obj_id id : paths) {
        const Map_path& path = d.objects().get_path(id);
        uint64_t e = exact(path, p);
        if (wanted(path) && e <= max_d2) order.push_back({e, id});
    }
    std::sort(order.begin(), order.end());
    std::vector<Seen> out;
    std::set<obj_id> reported;
    for (auto [e, id] : order) {
        const Map_path& path = d.objects().get_path(id);
        obj_id a = path.first_hier_link, b = path.second_hier_link;
        if (a && reported.insert(a).second) out.push_back({a, id, a == b ? 3 : 1});
        if (b && b != a && reported.insert(b).second) out.push_back({b, id, 2});
        if (!a && !b) out.push_back({0, id, 0});
    }
    return out;
}

Geo_point geo(Map_point p) { return map_point_to_geo(p.x, p.y); }

TEST(NN_obj_cursor, OrderEqualsBruteForceOverTwoDatabases) {
    navtest::Nn_map map;
    Global_dataset& d = *map.f.dataset;
    std::vector<obj_id> paths = map.path_ids();
    ASSERT_EQ(paths.size(), 5001u);
    std::set<obj_id> all = d.find_layers([](std::string_view, const Layer_record&) { return true; });
    uint32_t pins = map.f.pager->pin_count();
    const Map_point spots[] = {map.origin, {map.origin.x + 7777, map.origin.y - 12345},
                               {map.origin.x - 30000, map.origin.y + 30000}};
    for (Map_point spot : spots) {
        NN_obj_cursor cursor(d, geo(spot), all, {}, DBL_MAX);
        Map_point p = cursor.query().point();
        std::vector<double> distances;
        std::vector<Seen> got = drain(cursor, &distances);
        std::vector<Seen> want = brute_force(d, paths, p, [](const Map_path&) { return true; });
        ASSERT_EQ(got.size(), want.size());
        EXPECT_EQ(got, want);
        std::map<int32_t, int> kinds;
        for (const Seen& s : got) ++kinds[s.kind];
        EXPECT_EQ(kinds.size(), 4u);  // every kind turns up
        // The far path ends the list, beyond 1,000 km.
        EXPECT_EQ(got.back().kind, 0);
        EXPECT_GT(distances.back(), 1.4e6);
        EXPECT_LT(distances.back(), 1.6e6);
    }
    EXPECT_EQ(map.f.pager->pin_count(), pins);
}

TEST(NN_obj_cursor, DistanceLimitKeepsEverythingWithinIt) {
    navtest::Nn_map map(800, 5);
    Global_dataset& d = *map.f.dataset;
    std::vector<obj_id> paths = map.path_ids();
    std::set<obj_id> all = d.find_layers([](std::string_view, const Layer_record&) { return true; });
    for (double metres : {0.0, 30.0, 200.0, 1000.0, 2000000.0}) {
        SCOPED_TRACE(metres);
        NN_obj_cursor cursor(d, geo(map.origin), all, {}, metres);
        Map_point p = cursor.query().point();
        uint64_t r2 = cursor.query().distance_query().radius2();
        std::vector<Seen> got = drain(cursor);
        // Paths beyond the radius may come (the square is coarser than the
        // circle); everything within it comes in brute-force order.
        std::vector<Seen> within;
        for (const Seen& s : got)
            if (exact(d.objects().get_path(s.path), p) <= r2) within.push_back(s);
        std::vector<Seen> want = brute_force(d, paths, p, [](const Map_path&) { return true; }, r2);
        // Objects whose nearest path lies beyond the radius are left out of
        // both; compare the paths within it.
        EXPECT_EQ(within, want);
        if (metres == 2000000.0) {
            EXPECT_FALSE(cursor.query().distance_query().has_square());
        }
    }
}

TEST(NN_obj_cursor, LayerAndTagFilters) {
    navtest::Nn_map map(1500, 11);
    Global_dataset& d = *map.f.dataset;
    std::vector<obj_id> paths = map.path_ids();
    obj_id poi = d.find_layer_by_name("poi"), road = d.find_layer_by_name("road");
    obj_id shop = d.find_tag_by_name("shop");
    ASSERT_NE(shop, invalid_obj_id);
    auto on = [&](obj_id layer) {
        return [&d, layer](const Map_path& path) {
            return d.to_global_id(make_layer_obj_id(obj_item_index(path.id), obj_db_slot(path.id) << 20)) == layer;
        };
    };
    Geo_point here = geo(map.origin);
    {
        // A layer category: every path of the layer, hierarchy links unread.
        NN_obj_cursor cursor(d, here, {road}, {road}, DBL_MAX);
        EXPECT_EQ(drain(cursor), brute_force(d, paths, cursor.query().point(), on(road)));
    }
    {
        // A tag: its layers, paths whose links carry it in either database.
        NN_obj_cursor cursor(d, here, d.allowed_layers({shop}), {shop}, DBL_MAX);
        std::vector<Seen> want = brute_force(d, paths, cursor.query().point(), [&](const Map_path& path) {
            return on(poi)(path) && path.tags.count(shop);
        });
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(drain(cursor), want);
    }
    {
        // Only paths with a hierarchy link entry come in a name search.
        NN_obj_cursor cursor(d, here, String("object"), DBL_MAX);
        std::vector<Seen> got = drain(cursor);
        std::vector<Seen> want = brute_force(d, paths, cursor.query().point(), [](const Map_path& path) {
            return (path.valid_fields & Map_path::field_hier_links) != 0;
        });
        EXPECT_EQ(got, want);
    }
    // Tag ids past the tag table, of an unknown database, or of another
    // kind find nothing and read nothing wrong.
    for (obj_id bad : {make_integral_obj_id(o_tag, 0, 0xFFFFFFFF), make_integral_obj_id(o_tag, 0, 2),
                       make_integral_obj_id(o_tag, 200, 1), make_integral_obj_id(o_language, 0, 0)}) {
        NN_obj_cursor cursor(d, here, {poi}, {bad}, DBL_MAX);
        std::vector<Seen> got = drain(cursor);
        if (obj_type(bad) == o_language) EXPECT_EQ(got, brute_force(d, paths, cursor.query().point(), on(poi)));
        else EXPECT_TRUE(got.empty());
    }
}

TEST(NN_obj_cursor, TownCases) {
    navtest::Town town;
    Global_dataset& d = *town.f.dataset;
    double k = mapbuild::scene_units_per_metre(navtest::town_scene());
    Map_point origin = geo_to_map_point(37.6 * M_PI / 180, 55.75 * M_PI / 180);
    auto at = [&](double e, double n) {
        return geo(Map_point{int32_t(origin.x + e * k), int32_t(origin.y + n * k)});
    };
    obj_id building = d.find_layer_by_name("building");
    // Inside the town hall: its area first, at distance 0.
    NN_obj_cursor cursor(d, at(70, 65), {building}, {}, 1000);
    ASSERT_TRUE(cursor.step());
    EXPECT_EQ(cursor.current_item().distance, 0);
    EXPECT_EQ(cursor.current_item().kind, 0);
    EXPECT_EQ(d.objects().get_path(cursor.current_item().path_id).names.at(0).text, "Ратуша");
    ASSERT_TRUE(cursor.step());
    EXPECT_GT(cursor.current_item().distance, 500);  // the house on Sadovaya
    // A category that is a tag of the first database and not of the second.
    obj_id street = d.find_tag_by_name("street");
    NN_obj_cursor streets(d, at(0, 0), d.allowed_layers({street}), {street}, DBL_MAX);
    ASSERT_TRUE(streets.step());
    EXPECT_EQ(d.objects().get_path(streets.current_item().path_id).names.at(0).text, "Ленина");
    EXPECT_FALSE(streets.step());
}

// A path whose lines have one point each has no distance: the search
// leaves it out, says so once, and hands out the paths around it.
TEST(NN_obj_cursor, PathWithoutMeasurablePointIsSkipped) {
    using namespace mapbuild;
    Map_point o = geo_to_map_point(37.6 * M_PI / 180, 55.75 * M_PI / 180);
    auto line = [&](std::vector<Part_spec> parts) {
        Path_spec p;
        p.parts = std::move(parts);
        return p;
    };
    Database_spec spec;
    spec.vocabulary.languages.push_back({0, "en_US"});
    spec.vocabulary.layers.push_back({0, 1, "road"});
    Block_spec block;
    // Near, damaged (nearest by its box), far.
    block.lists.push_back({0,
                           {line({{2, {{o.x + 100, o.y - 50}, {o.x + 100, o.y + 50}}}}),
                            line({{2, {{o.x + 10, o.y}}}, {2, {{o.x + 20, o.y + 5}}}}),
                            line({{2, {{o.x + 900, o.y - 50}, {o.x + 900, o.y + 50}}}})}});
    block.rect = {o.x, o.y - 50, o.x + 900, o.y + 50};
    spec.content.blocks.push_back(std::move(block));
    navtest::Dataset_fixture f;
    mapbuild::Built_database built = mapbuild::build_database(spec);
    uint32_t slot = f.open("damaged.ndb", built.image);
    f.dataset->register_db(slot);
    std::vector<obj_id> ids;
    for (const auto& path : built.written.paths.at(0).at(0))
        ids.push_back(make_record_obj_id(o_path, make_page_id(slot, path.place.page_index), path.place.page_offset,
                                         path.place.item_index));
    ASSERT_EQ(ids.size(), 3u);
    ASSERT_FALSE(f.dataset->objects().get_path(ids[1]).has_nearest_point());

    navtest::LogCapture log;
    NN_obj_cursor cursor(*f.dataset, geo(o), {f.dataset->find_layer_by_name("road")}, {}, DBL_MAX);
    std::vector<Seen> got = drain(cursor);
    EXPECT_EQ(got, (std::vector<Seen>{{0, ids[0], 0}, {0, ids[2], 0}}));
    std::vector<std::string> lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("no point to measure to") != std::string::npos; }),
              1);
}

TEST(NN_obj_cursor, NoOpenDatabaseEndsAtOnce) {
    navtest::Dataset_fixture f;
    NN_obj_cursor cursor(*f.dataset, {0.6, 0.9}, {}, {}, 1000);
    EXPECT_FALSE(cursor.step());
    NN_obj_cursor named(*f.dataset, {0.6, 0.9}, String("x"), DBL_MAX);
    EXPECT_FALSE(named.step());
    EXPECT_THROW(NN_obj_cursor(*f.dataset, {0.6, 0.9}, {}, {}, -1), E_assertion_failed);
}

}  // namespace
