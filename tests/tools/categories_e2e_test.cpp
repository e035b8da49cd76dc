// Categories, typed objects and languages on the Liechtenstein map built
// with the category table, opened by the engine host as the program opens
// maps. The category search is checked against a count made straight from
// the OpenStreetMap file with libosmium.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>
#include <set>
#include <sstream>

#include "mapbuild/complete_db.h"
#include "mapbuild/osm_mapping.h"
#include "mapbuild/osm_reader.h"
#include "mapbuild/town_plan.h"
#include "navcore/geo_math.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/map_objects.h"
#include "support/temp_dir.h"
#include "zozodi/api/CApiDispatcher.h"
#include "zozodi/search/CHierarchyMan.h"

namespace {

using namespace navcore;

const std::string osm_file = std::string(NAV_OSM_DIR) + "/liechtenstein-2013-08-03.osm.pbf";
const std::string table_file = std::string(NAV_SOURCE_DIR) + "/resources/maps/categories.json";

#define SKIP_WITHOUT_OSM()                                                                                     \
    if (!std::filesystem::exists(osm_file))                                                                    \
    GTEST_SKIP() << "OpenStreetMap extract " << osm_file << " is absent (it comes from ../shared/data/osm)"

constexpr double deg = M_PI / 180;
const Geo_point vaduz{9.521 * deg, 47.141 * deg};

std::string build_map(navtest::TempDir& dir, const std::string& name, const mapbuild::Osm_extract& extract,
                      const mapbuild::Category_table& table) {
    mapbuild::Mapping_options options;
    options.categories = table;
    mapbuild::Map_summary summary;
    return dir.write(name, mapbuild::build_database(mapbuild::map_osm_extract(extract, options, summary)).image.bytes())
        .string();
}

// The map built with the project's category table, open for the suite.
class Categories_liechtenstein : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::filesystem::exists(osm_file)) return;
        table_ = new mapbuild::Category_table(mapbuild::read_category_table(table_file));
        dir_ = new navtest::TempDir;
        slot_ = open_map_database(build_map(*dir_, "li.ndb", mapbuild::read_osm_file(osm_file, {}, *table_), *table_));
    }
    static void TearDownTestSuite() {
        if (dir_) close_map_database(slot_);
        delete dir_;
        delete table_;
        dir_ = nullptr;
        table_ = nullptr;
    }
    static Json::Value find_address(const std::string& query) {
        Json::Value args, result;
        args["query"] = query;
        zozodi::CApiDispatcher dispatcher;
        EXPECT_TRUE(dispatcher.call("zozodi.api.geocoding.findAddress", args, result)) << result.toStyledString();
        return result;
    }
    static bool has_tag(const Json::Value& component, const std::string& tag) {
        for (const Json::Value& t : component["tags"])
            if (t.asString() == tag) return true;
        return false;
    }

    static navtest::TempDir* dir_;
    static mapbuild::Category_table* table_;
    static uint32_t slot_;
};
navtest::TempDir* Categories_liechtenstein::dir_ = nullptr;
mapbuild::Category_table* Categories_liechtenstein::table_ = nullptr;
uint32_t Categories_liechtenstein::slot_ = 0;

// An object of the file with one OSM tag: a node, or a closed way (whose
// point lies somewhere inside its box), with its distances from Vaduz.
struct Osm_object {
    double nearest = 0, farthest = 0;  // metres
    double min_lon = 0, max_lon = 0, min_lat = 0, max_lat = 0;  // radians
    bool node = true;
};

struct Osm_counter : osmium::handler::Handler {
    std::string key, value;
    std::vector<Osm_object> found;

    bool wanted(const osmium::OSMObject& o) const {
        const char* v = o.tags().get_value_by_key(key.c_str());
        return v && value == v;
    }
    void add(const osmium::Location& l, Osm_object& o) {
        const double lon = l.lon() * deg, lat = l.lat() * deg;
        const double d = great_circle_distance(vaduz.lon, vaduz.lat, lon, lat);
        if (o.farthest == 0 && o.nearest == 0 && o.min_lon == 0) {
            o = {d, d, lon, lon, lat, lat, o.node};
            return;
        }
        o.nearest = std::min(o.nearest, d), o.farthest = std::max(o.farthest, d);
        o.min_lon = std::min(o.min_lon, lon), o.max_lon = std::max(o.max_lon, lon);
        o.min_lat = std::min(o.min_lat, lat), o.max_lat = std::max(o.max_lat, lat);
    }
    void node(const osmium::Node& n) {
        if (!wanted(n) || !n.location().valid()) return;
        Osm_object o;
        add(n.location(), o);
        found.push_back(o);
    }
    void way(const osmium::Way& w) {
        if (!wanted(w) || w.nodes().size() < 4 || w.nodes().front().location() != w.nodes().back().location()) return;
        Osm_object o;
        o.node = false;
        for (const osmium::NodeRef& r : w.nodes()) {
            if (!r.location().valid()) return;
            add(r.location(), o);
        }
        found.push_back(o);
    }
};

std::vector<Osm_object> count_in_file(const std::string& key, const std::string& value) {
    Osm_counter counter;
    counter.key = key, counter.value = value;
    using Index = osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;
    Index index;
    osmium::handler::NodeLocationsForWays<Index> locations(index);
    locations.ignore_errors();
    osmium::io::Reader reader(osm_file, osmium::osm_entity_bits::node | osmium::osm_entity_bits::way);
    osmium::apply(reader, locations, counter);
    reader.close();
    return counter.found;
}

// For each category, a distance limit that no object straddles (the point
// of a way lies somewhere in it; distances on the sphere may differ by a
// fraction of a percent), holding at least one object when one does.
TEST_F(Categories_liechtenstein, CategorySearchNearVaduzFindsWhatTheFileHolds) {
    SKIP_WITHOUT_OSM();
    Shared_ptr<Global_dataset> dataset = install_map_dataset();
    struct Case {
        const char *category, *key, *value;
    };
    const Case cases[] = {{"fuel", "amenity", "fuel"},
                          {"parking", "amenity", "parking"},
                          {"restaurant", "amenity", "restaurant"},
                          {"pharmacy", "amenity", "pharmacy"}};
    int nonempty = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        const std::vector<Osm_object> objects = count_in_file(c.key, c.value);
        ASSERT_FALSE(objects.empty());
        double limit = 0;
        for (double candidate : {2000.0, 3000.0, 1500.0, 4000.0, 1000.0, 6000.0, 8000.0}) {
            bool clear = true;
            int inside = 0;
            for (const Osm_object& o : objects) {
                clear = clear && !(o.nearest * 0.99 - 1 <= candidate && candidate <= o.farthest * 1.01 + 1);
                inside += o.farthest < candidate;
            }
            if (clear) limit = candidate;
            if (clear && inside > 0) break;
        }
        ASSERT_GT(limit, 0) << "no distance limit clear of every object";
        std::vector<const Osm_object*> expected;
        for (const Osm_object& o : objects)
            if (o.farthest < limit) expected.push_back(&o);
        nonempty += !expected.empty();

        const obj_id tag = dataset->find_tag_by_name(c.category);
        ASSERT_NE(tag, invalid_obj_id);
        auto cursor = zozodi::CHierarchyMan::SearchCategoryNear(vaduz, tag, limit);
        double last = 0;
        size_t found = 0;
        while (cursor->step()) {
            const NN_item item = cursor->current_item();
            EXPECT_GE(item.distance + 0.5, last) << "not nearest first";
            last = item.distance;
            // Paths in the bounding square but beyond the limit may come.
            if (item.distance > limit) continue;
            ++found;
            const Map_path& path = dataset->objects().get_path(item.path_id);
            ASSERT_FALSE(path.parts.empty());
            const Geo_point at = map_point_to_geo(path.parts[0].points.at(0).x, path.parts[0].points.at(0).y);
            // Each result is one object of the file, each object once.
            auto match = std::find_if(expected.begin(), expected.end(), [&](const Osm_object* o) {
                const double slack = 2e-6;  // about 10 m in radians
                return o && at.lon >= o->min_lon - slack && at.lon <= o->max_lon + slack && at.lat >= o->min_lat - slack &&
                       at.lat <= o->max_lat + slack;
            });
            if (match == expected.end()) {
                ADD_FAILURE() << "a result at " << at.lat / deg << ", " << at.lon / deg << " that the file lacks";
                continue;
            }
            *match = nullptr;
        }
        EXPECT_EQ(found, expected.size()) << "within " << limit << " m";
    }
    EXPECT_GE(nonempty, 3);
}

// A category word and a place in an address text: the category's named
// points in that place, in any of the display languages; components carry
// the tags of their kinds.
TEST_F(Categories_liechtenstein, FindAddressByCategoryWordAndPlace) {
    SKIP_WITHOUT_OSM();
    for (const char* query : {"Vaduz Tankstelle", "fuel Vaduz", "АЗС Vaduz"}) {
        SCOPED_TRACE(query);
        const Json::Value result = find_address(query);
        int stations = 0;
        for (const Json::Value& entry : result) {
            const Json::Value& components = entry["address"]["components"];
            if (!has_tag(components[0], "fuel")) continue;
            ++stations;
            bool in_vaduz = false;
            for (const Json::Value& c : components) in_vaduz = in_vaduz || (c["name"] == "Vaduz" && has_tag(c, "town"));
            EXPECT_TRUE(in_vaduz) << entry.toStyledString();
            EXPECT_EQ(entry["layer"].asString(), "poi:fuel");
            EXPECT_TRUE(has_tag(components[components.size() - 1], "country")) << entry.toStyledString();
        }
        EXPECT_GT(stations, 0) << result.toStyledString();
    }
}

TEST_F(Categories_liechtenstein, StreetComponentsCarryTheStreetTag) {
    SKIP_WITHOUT_OSM();
    // "Städtle" is the main street of Vaduz.
    const Json::Value result = find_address("Städtle");
    bool street = false;
    for (const Json::Value& entry : result) {
        const Json::Value& components = entry["address"]["components"];
        if (components[0]["name"] != "Städtle" || entry["type"] != "road") continue;
        street = true;
        EXPECT_TRUE(has_tag(components[0], "street")) << entry.toStyledString();
        EXPECT_TRUE(has_tag(components[1], "town")) << entry.toStyledString();
    }
    EXPECT_TRUE(street) << result.toStyledString();
}

// The language table holds the default language of the names and the
// display languages; a second map with the same table shares its tags.
TEST_F(Categories_liechtenstein, LanguagesAndTagsUnifiedWithTheDemoTown) {
    SKIP_WITHOUT_OSM();
    Shared_ptr<Global_dataset> dataset = install_map_dataset();
    for (const char* language : {"en_US", "de_DE", "ru_RU"})
        EXPECT_NE(dataset->find_id_by_name(language), invalid_obj_id) << language;
    const size_t tags = dataset->all_tag_ids().size();
    EXPECT_EQ(tags, table_->categories.size() + table_->kinds.size());

    std::ifstream in(std::string(NAV_SOURCE_DIR) + "/resources/maps/demo-town.json");
    std::stringstream plan;
    plan << in.rdbuf();
    navtest::TempDir dir;
    const uint32_t town = open_map_database(build_map(dir, "town.ndb", mapbuild::read_town_plan(plan.str()), *table_));
    dataset = install_map_dataset();
    EXPECT_EQ(dataset->all_tag_ids().size(), tags);
    for (const char* name : {"fuel", "pharmacy", "street", "town"}) {
        SCOPED_TRACE(name);
        const Tag_record* record = dataset->tables()->tags.find(dataset->find_tag_by_name(name));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->db_ids.size(), 2u);
        EXPECT_EQ(record->display_names.size(), 3u);
    }
    EXPECT_EQ(std::string(tag_display_name(dataset->find_tag_by_name("fuel")).c_str()), "азс");
    // The town's pharmacy and Liechtenstein's are found by one category.
    auto cursor = zozodi::CHierarchyMan::SearchCategoryNear(vaduz, dataset->find_tag_by_name("pharmacy"), DBL_MAX);
    std::set<uint32_t> maps;
    while (cursor->step()) maps.insert(obj_db_slot(cursor->current_item().path_id));
    EXPECT_EQ(maps, (std::set<uint32_t>{slot_, town}));
    cursor = {};  // its pages go back before the map closes
    close_map_database(town);
}

}  // namespace
