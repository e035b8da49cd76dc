// mapgen's lean way of building a map (the extract let go part by part while
// it is mapped, no decoded copy of the written paths, the file streamed
// page by page) writes the very bytes of the plain way, which keeps
// everything and makes the file in memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "mapbuild/category_table.h"
#include "mapbuild/complete_db.h"
#include "mapbuild/osm_mapping.h"
#include "mapbuild/osm_reader.h"
#include "mapbuild/town_plan.h"
#include "support/temp_dir.h"

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Lean_build, WritesTheBytesOfThePlainBuild) {
    const std::string plan = std::string(NAV_SOURCE_DIR) + "/resources/maps/demo-town.json";
    const std::string small = std::string(NAV_SOURCE_DIR) + "/tests/tools/data/road_network.osm";
    const std::string country = std::string(NAV_OSM_DIR) + "/liechtenstein-2013-08-03.osm.pbf";
    struct Case {
        const char* name;
        std::function<mapbuild::Osm_extract()> read;
        bool present;
    };
    mapbuild::Mapping_options options;
    options.categories = mapbuild::read_category_table(std::string(NAV_SOURCE_DIR) + "/resources/maps/categories.json");
    const Case cases[] = {
        {"demo town", [&] { return mapbuild::read_town_plan(read_file(plan)); }, true},
        {"small OpenStreetMap file", [&] { return mapbuild::read_osm_file(small, {}, options.categories); }, true},
        {"Liechtenstein", [&] { return mapbuild::read_osm_file(country, {}, options.categories); },
         std::filesystem::exists(country)},
    };
    navtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.present) continue;
        mapbuild::Map_summary plain_summary, lean_summary;
        const mapbuild::Osm_extract extract = c.read();
        const std::string plain =
            mapbuild::build_database(mapbuild::map_osm_extract(extract, options, plain_summary)).image.bytes();

        mapbuild::Osm_extract consumed = c.read();
        mapbuild::Database_spec spec = mapbuild::map_osm_extract(std::move(consumed), options, lean_summary);
        EXPECT_TRUE(consumed.roads.empty() && consumed.buildings.empty() && consumed.boundaries.empty());
        spec.options.keep_decoded = false;
        const mapbuild::Built_database lean = mapbuild::build_database(spec);
        const std::string file = (dir.path() / "lean.ndb").string();
        lean.image.write_file(file);

        ASSERT_GT(plain.size(), 8192u * 7);
        EXPECT_TRUE(read_file(file) == plain) << "the two builds differ";
        EXPECT_EQ(lean_summary.hierarchy_objects, plain_summary.hierarchy_objects);
        EXPECT_EQ(lean_summary.paths_per_layer, plain_summary.paths_per_layer);
    }
}

}  // namespace
