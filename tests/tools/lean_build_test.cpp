// mapgen's lean way of building a map (node locations in a file whose
// pages leave memory now and then, the road pieces let go as the streets
// take them, the
// buildings held packed and mapped as they are unpacked, the extract let go
// part by part while it is mapped, no decoded copy of the written paths, the map's blocks let
// go once written, the pages going to the file as they are finished)
// writes the very bytes of the plain way, which keeps everything and makes
// the file in memory.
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
        // Reads the input; OpenStreetMap inputs from the given size on keep
        // their node locations in a file, and with `packed` hold the
        // buildings packed.
        std::function<mapbuild::Osm_extract(uint64_t, bool)> read;
        bool present;
    };
    mapbuild::Mapping_options options;
    options.categories = mapbuild::read_category_table(std::string(NAV_SOURCE_DIR) + "/resources/maps/categories.json");
    const Case cases[] = {
        {"demo town", [&](uint64_t, bool) { return mapbuild::read_town_plan(read_file(plan)); }, true},
        {"small OpenStreetMap file",
         [&](uint64_t from, bool packed) {
             return mapbuild::read_osm_file(small, {}, options.categories, from, packed);
         },
         true},
        {"Liechtenstein",
         [&](uint64_t from, bool packed) {
             return mapbuild::read_osm_file(country, {}, options.categories, from, packed);
         },
         std::filesystem::exists(country)},
    };
    navtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.present) continue;
        mapbuild::Map_summary plain_summary, lean_summary;
        const mapbuild::Osm_extract extract = c.read(uint64_t(-1), false);
        const std::string plain =
            mapbuild::build_database(mapbuild::map_osm_extract(extract, options, plain_summary)).image.bytes();

        mapbuild::Osm_extract consumed = c.read(0, true);
        mapbuild::Database_spec spec = mapbuild::map_osm_extract(std::move(consumed), options, lean_summary);
        EXPECT_TRUE(consumed.roads.empty() && consumed.buildings.empty() && consumed.boundaries.empty());
        EXPECT_FALSE(consumed.unpack_buildings) << "the packed buildings are let go";
        spec.options.keep_decoded = false;
        const std::string file = (dir.path() / "lean.ndb").string();
        const mapbuild::Built_database lean = mapbuild::build_database(std::move(spec), file);
        EXPECT_TRUE(spec.content.blocks.empty()) << "the blocks are let go once written";
        lean.image.write_file(file);

        ASSERT_GT(plain.size(), 8192u * 7);
        EXPECT_TRUE(read_file(file) == plain) << "the two builds differ";
        EXPECT_TRUE(lean.image.bytes() == plain) << "the pages on file read back otherwise";
        EXPECT_EQ(lean_summary.hierarchy_objects, plain_summary.hierarchy_objects);
        EXPECT_EQ(lean_summary.paths_per_layer, plain_summary.paths_per_layer);
    }
}

}  // namespace
