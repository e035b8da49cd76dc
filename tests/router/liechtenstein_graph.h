#pragma once
// The Liechtenstein map as the map writer builds it from the OpenStreetMap
// extract, in memory, once per test program. Tests skip with a message when
// the extract is absent (CI always has it).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "graph_fixture.h"
#include "mapbuild/complete_db.h"
#include "mapbuild/osm_mapping.h"
#include "mapbuild/osm_reader.h"

namespace navtest {

inline const std::string& liechtenstein_osm_file() {
    static const std::string file = std::string(NAV_OSM_DIR) + "/liechtenstein-2013-08-03.osm.pbf";
    return file;
}

// Null when the extract is absent.
inline Graph_map* liechtenstein_map() {
    static std::unique_ptr<Graph_map> map = [] {
        if (!std::filesystem::exists(liechtenstein_osm_file())) return std::unique_ptr<Graph_map>();
        mapbuild::Osm_extract extract = mapbuild::read_osm_file(liechtenstein_osm_file());
        mapbuild::Map_summary summary;
        return std::make_unique<Graph_map>(
            mapbuild::build_database(mapbuild::map_osm_extract(extract, {}, summary)).image);
    }();
    return map.get();
}

#define SKIP_WITHOUT_LIECHTENSTEIN()                                                                           \
    if (!navtest::liechtenstein_map())                                                                          \
    GTEST_SKIP() << "OpenStreetMap extract " << navtest::liechtenstein_osm_file()                              \
                 << " is absent (it comes from ../shared/data/osm)"

}  // namespace navtest
