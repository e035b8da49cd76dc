// The geocoding commands on the Liechtenstein map, opened by the engine
// host as the program opens maps.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>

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

TEST_F(Geocoding_liechtenstein, VaduzIsATown) {
    SKIP_WITHOUT_OSM();
    Json::Value args, result;
    args["query"] = "Vaduz";
    ASSERT_TRUE(dispatcher_.call("zozodi.api.geocoding.findAddress", args, result)) << result.toStyledString();
    bool town = false;
    for (const Json::Value& entry : result)
        town = town || (entry["layer"] == "admin:town" && entry["address"]["components"][0]["name"] == "Vaduz");
    EXPECT_TRUE(town) << result.toStyledString();
}

// Every address of the extract whose street is a named road (the others are
// not attached to a street and cannot be found by it): street and number
// find an entry within 30 m of the address node or the building. Street
// names such as "Landstrasse" repeat across settlements; any entry counts,
// as the nearest one does for a user who knows where they are.
TEST_F(Geocoding_liechtenstein, AddressesOfNodesAndBuildingsAreFoundWhereTheyAre) {
    SKIP_WITHOUT_OSM();
    const mapbuild::Osm_extract extract = mapbuild::read_osm_file(osm_file);
    std::set<std::string> roads;
    for (const mapbuild::Osm_road& road : extract.roads) roads.insert(road.names.name);
    int nodes = 0, buildings = 0;
    auto check = [&](const mapbuild::Osm_address& address, navcore::Geo_point at, int& count) {
        // Ranges such as "71-75" are several words to the name search.
        if (address.street.empty() || !roads.count(address.street) || address.housenumber.find_first_of("-/, ") != std::string::npos) return;
        Json::Value args, result;
        args["query"] = address.street + " " + address.housenumber;
        ASSERT_TRUE(dispatcher_.call("zozodi.api.geocoding.findAddress", args, result)) << result.toStyledString();
        double nearest = INFINITY;
        for (const Json::Value& entry : result) {
            const Json::Value& b = entry["bbox"];
            navcore::Geo_bbox box;
            box.min_lon = b["lon1"].asDouble() * M_PI / 180;
            box.max_lon = b["lon2"].asDouble() * M_PI / 180;
            box.min_lat = b["lat1"].asDouble() * M_PI / 180;
            box.max_lat = b["lat2"].asDouble() * M_PI / 180;
            nearest = std::min(nearest, navcore::point_box_distance(at.lon, at.lat, box));
        }
        EXPECT_LE(nearest, 30.0) << args["query"].asString() << ": " << result.size() << " entries";
        ++count;
    };
    for (const mapbuild::Osm_address_point& p : extract.address_points)
        check(p.address, navcore::map_point_to_geo(p.at.x, p.at.y), nodes);
    for (const mapbuild::Osm_building& b : extract.buildings) {
        if (b.address.empty() || b.ring.empty()) continue;
        int64_t x = 0, y = 0;
        for (const navcore::Map_point& p : b.ring) x += p.x, y += p.y;
        check(b.address, navcore::map_point_to_geo(int32_t(x / int64_t(b.ring.size())), int32_t(y / int64_t(b.ring.size()))),
              buildings);
    }
    EXPECT_GE(nodes, 10);
    EXPECT_GE(buildings, 10);
}

// Every distinct street-and-number address of the extract (its street a
// named road) asked as many countries write it, the number first, and with
// its settlement before or after: the house that "street number" finds
// first comes first in every order.
TEST_F(Geocoding_liechtenstein, EveryAddressIsFoundTheSameWhateverTheOrderOfItsWords) {
    SKIP_WITHOUT_OSM();
    const mapbuild::Osm_extract extract = mapbuild::read_osm_file(osm_file);
    std::set<std::string> roads;
    for (const mapbuild::Osm_road& road : extract.roads) roads.insert(road.names.name);
    std::set<std::pair<std::string, std::string>> addresses;
    auto add = [&](const mapbuild::Osm_address& a) {
        if (!a.street.empty() && roads.count(a.street)) addresses.emplace(a.street, a.housenumber);
    };
    for (const mapbuild::Osm_address_point& p : extract.address_points) add(p.address);
    for (const mapbuild::Osm_building& b : extract.buildings) add(b.address);
    auto first = [&](const std::string& query) {
        Json::Value args, result;
        args["query"] = query;
        args["maxResults"] = 1;
        EXPECT_TRUE(dispatcher_.call("zozodi.api.geocoding.findAddress", args, result)) << result.toStyledString();
        return result.isArray() && !result.empty() ? result[0] : Json::Value();
    };
    size_t asked = 0;
    for (const auto& [street, number] : addresses) {
        const Json::Value house = first(street + " " + number);
        if (!house.isObject()) continue;
        ++asked;
        const uint64_t id = house["id"].asUInt64();
        const std::string found = house["formattedAddress"].asString();
        EXPECT_EQ(first(number + " " + street)["id"].asUInt64(), id) << number << " " << street << ": " << found;
        // The settlement (or the region) the house is in, after its street.
        const Json::Value& components = house["address"]["components"];
        if (components.size() < 3) continue;
        const std::string place = components[2]["name"].asString();
        for (const std::string& query :
             {number + " " + street + " " + place, place + " " + number + " " + street, street + " " + number + " " + place})
            EXPECT_EQ(first(query)["id"].asUInt64(), id) << query << ": " << found;
    }
    EXPECT_GE(asked, 150u);
}

TEST_F(Geocoding_liechtenstein, NearbyAtVaduzOrdersBuildingsRoadsAreas) {
    SKIP_WITHOUT_OSM();
    Json::Value result;
    ASSERT_TRUE(dispatcher_.call("zozodi.api.geocoding.findNearby", at_vaduz(), result)) << result.toStyledString();
    std::map<std::string, int> types;
    int last = 0;
    for (const Json::Value& entry : result) {
        const std::string type = entry["type"].asString();
        const int rank = type == "building" ? 1 : type == "road" ? 2 : 3;
        EXPECT_GE(rank, last) << entry.toStyledString();
        last = rank;
        ++types[type];
    }
    EXPECT_GT(types["building"], 0) << result.toStyledString();
    EXPECT_GT(types["road"], 0) << result.toStyledString();
}

}  // namespace
