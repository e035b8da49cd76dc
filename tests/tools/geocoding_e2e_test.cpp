// The geocoding commands on the Liechtenstein map, opened by the engine
// host as the program opens maps.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "mapbuild/complete_db.h"
#include "mapbuild/osm_mapping.h"
#include "mapbuild/osm_reader.h"
#include "navcore/geo_math.h"
#include "navcore/store2/map_host.h"
#include "support/temp_dir.h"
#include "zozodi/api/CApiDispatcher.h"

namespace {

const std::string osm_file = std::string(NAV_OSM_DIR) + "/liechtenstein-2013-08-03.osm.pbf";

// The map in a file, open in the engine host for the suite, and Vaduz's
// place node.
class Geocoding_liechtenstein : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::filesystem::exists(osm_file)) return;
        mapbuild::Osm_extract extract = mapbuild::read_osm_file(osm_file);
        for (const mapbuild::Osm_place& p : extract.places)
            if (p.names.name == "Vaduz") vaduz_ = navcore::map_point_to_geo(p.at.x, p.at.y);
        mapbuild::Map_summary summary;
        dir_ = new navtest::TempDir;
        std::string file = dir_->write("liechtenstein.ndb", mapbuild::build_database(
                                                                 mapbuild::map_osm_extract(extract, {}, summary))
                                                                 .image.bytes())
                               .string();
        slot_ = navcore::open_map_database(file);
    }
    static void TearDownTestSuite() {
        if (dir_) navcore::close_map_database(slot_);
        delete dir_;
        dir_ = nullptr;
    }
    static Json::Value at_vaduz() {
        Json::Value args;
        args["point"]["lat"] = vaduz_.lat * 180 / M_PI;
        args["point"]["lon"] = vaduz_.lon * 180 / M_PI;
        return args;
    }

    static navtest::TempDir* dir_;
    static uint32_t slot_;
    static navcore::Geo_point vaduz_;
    zozodi::CApiDispatcher dispatcher_;
};
navtest::TempDir* Geocoding_liechtenstein::dir_ = nullptr;
uint32_t Geocoding_liechtenstein::slot_ = 0;
navcore::Geo_point Geocoding_liechtenstein::vaduz_;

#define SKIP_WITHOUT_OSM()                                                                                     \
    if (!std::filesystem::exists(osm_file))                                                                    \
    GTEST_SKIP() << "OpenStreetMap extract " << osm_file << " is absent (it comes from ../shared/data/osm)"

TEST_F(Geocoding_liechtenstein, EnclosingRegionsOfVaduz) {
    SKIP_WITHOUT_OSM();
    Json::Value result;
    ASSERT_TRUE(dispatcher_.call("zozodi.api.geocoding.findEnclosingRegions", at_vaduz(), result))
        << result.toStyledString();
    std::vector<std::string> names, layers;
    for (const Json::Value& r : result) {
        names.push_back(r["address"]["components"][0]["name"].asString());
        layers.push_back(r["layer"].asString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Vaduz", "Wahlkreis Oberland", "Liechtenstein"}));
    EXPECT_EQ(layers, (std::vector<std::string>{"admin:town", "admin:region", "admin:country"}));
    EXPECT_EQ(result[0]["formattedAddress"].asString(), "Liechtenstein, Wahlkreis Oberland, Vaduz");
}

}  // namespace
