// What the OpenStreetMap reader takes as points of interest: nodes and
// closed ways of the table's categories; other named amenities stay
// points of no category. Buildings held packed are the buildings of the
// extract's list. The data's date and the places' capital levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "mapbuild/category_table.h"
#include "mapbuild/osm_reader.h"
#include "mapbuild/plane_geometry.h"
#include "navcore/geo_math.h"
#include "support/temp_dir.h"

namespace {

const char* const osm_xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="test">
 <node id="1" lat="47.10" lon="9.50"><tag k="amenity" v="fuel"/><tag k="name" v="Star"/></node>
 <node id="2" lat="47.10" lon="9.51"><tag k="shop" v="convenience"/><tag k="amenity" v="fuel"/>
  <tag k="addr:street" v="Main"/><tag k="addr:housenumber" v="5"/></node>
 <node id="3" lat="47.10" lon="9.52"><tag k="amenity" v="bench"/><tag k="name" v="Rest"/></node>
 <node id="10" lat="47.200" lon="9.600"/>
 <node id="11" lat="47.200" lon="9.602"/>
 <node id="12" lat="47.202" lon="9.602"/>
 <node id="13" lat="47.202" lon="9.600"/>
 <way id="100"><nd ref="10"/><nd ref="11"/><nd ref="12"/><nd ref="13"/><nd ref="10"/>
  <tag k="amenity" v="parking"/></way>
 <way id="101"><nd ref="10"/><nd ref="11"/><nd ref="12"/><tag k="amenity" v="parking"/></way>
 <way id="102"><nd ref="10"/><nd ref="11"/><nd ref="12"/><nd ref="10"/>
  <tag k="building" v="yes"/><tag k="amenity" v="fuel"/><tag k="name" v="Garage"/></way>
</osm>
)";

mapbuild::Category_table table() {
    return mapbuild::parse_category_table(R"({"languages": ["en_US"], "categories": [
        {"name": "fuel", "osm": ["amenity=fuel"], "display": {"en_US": "fuel"}},
        {"name": "parking", "osm": ["amenity=parking"], "display": {"en_US": "parking"}},
        {"name": "shop", "osm": ["shop=convenience"], "display": {"en_US": "shop"}}]})",
                                          "t.json");
}

TEST(Osm_reader, PointsOfInterestOfNodesAndClosedWays) {
    navtest::TempDir dir;
    const std::string file = dir.write("pois.osm", osm_xml).string();
    const mapbuild::Osm_extract x = mapbuild::read_osm_file(file, {}, table());
    std::vector<std::pair<std::string, std::vector<std::string>>> pois;
    for (const auto& p : x.pois) pois.push_back({p.names.name, p.categories});
    EXPECT_EQ(pois, (std::vector<std::pair<std::string, std::vector<std::string>>>{
                        {"Star", {"fuel"}}, {"", {"fuel", "shop"}}, {"", {"parking"}}, {"Garage", {"fuel"}}}));
    // A closed way's point lies inside it; the way stays what else it is.
    auto at = [](double lon, double lat) { return *navcore::geo_to_map_point_checked(lon * M_PI / 180, lat * M_PI / 180); };
    const mapbuild::Area_shape parking({{at(9.600, 47.200), at(9.602, 47.200), at(9.602, 47.202), at(9.600, 47.202)}}, {});
    EXPECT_TRUE(parking.contains(x.pois[2].at));
    EXPECT_TRUE(mapbuild::Area_shape({x.buildings.at(0).ring}, {}).contains(x.pois[3].at));
    EXPECT_EQ(x.buildings.size(), 1u);
    // A point of interest with an address is an address point as well.
    ASSERT_EQ(x.address_points.size(), 1u);
    EXPECT_EQ(x.address_points[0].address.housenumber, "5");
    // Named amenities of no category stay points of no category.
    ASSERT_EQ(x.features.size(), 1u);
    EXPECT_EQ(x.features[0].layer, "poi:amenity");
    EXPECT_EQ(x.features[0].names.name, "Rest");

    // Without a table nothing is a point of interest, as before.
    const mapbuild::Osm_extract plain = mapbuild::read_osm_file(file);
    EXPECT_TRUE(plain.pois.empty());
    std::vector<std::string> amenities;
    for (const auto& f : plain.features) amenities.push_back(f.names.name);
    EXPECT_EQ(amenities, (std::vector<std::string>{"Star", "Rest"}));
}

// Buildings of every sort: named, with an address, also a point of
// interest, open (no building), "building=no", a road tagged as a building,
// and one with a node missing from the file; between them roads and an
// address on a plot.
const char* const buildings_xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="test">
 <node id="1" lat="47.100" lon="9.500"/>
 <node id="2" lat="47.100" lon="9.501"/>
 <node id="3" lat="47.101" lon="9.501"/>
 <node id="4" lat="47.101" lon="9.500"/>
 <node id="5" lat="47.102" lon="9.502"/>
 <node id="6" lat="47.102" lon="9.503"/>
 <node id="7" lat="47.103" lon="9.503"/>
 <way id="10"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="1"/>
  <tag k="building" v="house"/><tag k="addr:street" v="Main"/><tag k="addr:housenumber" v="1"/></way>
 <way id="11"><nd ref="1"/><nd ref="5"/><tag k="highway" v="residential"/><tag k="name" v="Main"/></way>
 <way id="12"><nd ref="5"/><nd ref="6"/><nd ref="7"/><nd ref="5"/>
  <tag k="building" v="yes"/><tag k="amenity" v="fuel"/><tag k="name" v="Garage"/></way>
 <way id="13"><nd ref="5"/><nd ref="6"/><nd ref="7"/><tag k="building" v="yes"/></way>
 <way id="14"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="1"/><tag k="building" v="no"/>
  <tag k="addr:street" v="Main"/><tag k="addr:housenumber" v="2"/></way>
 <way id="15"><nd ref="2"/><nd ref="3"/><nd ref="6"/><nd ref="2"/>
  <tag k="building" v="roof"/><tag k="highway" v="service"/></way>
 <way id="16"><nd ref="5"/><nd ref="99"/><nd ref="7"/><nd ref="5"/><tag k="building" v="yes"/></way>
 <way id="17"><nd ref="3"/><nd ref="4"/><nd ref="7"/><nd ref="3"/><tag k="building" v="industrial"/>
  <tag k="name" v="Works"/><tag k="name:de" v="Werk"/></way>
</osm>
)";

using Building_fields = std::tuple<std::string, std::string, std::map<std::string, std::string>, std::string,
                                   std::string, std::vector<std::pair<int32_t, int32_t>>>;

Building_fields fields_of(const mapbuild::Osm_building& b) {
    std::vector<std::pair<int32_t, int32_t>> ring;
    for (const auto& p : b.ring) ring.push_back({p.x, p.y});
    return {b.building, b.names.name, b.names.local, b.address.street, b.address.housenumber, ring};
}

// Without a date in the file's header (XML has none) the data is as old
// as its newest object; without timestamps its date is unknown.
TEST(Osm_reader, TheDataIsDatedByItsNewestObject) {
    const char* const dated = R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="test">
 <node id="1" lat="47.10" lon="9.50" version="1" timestamp="2021-03-04T10:00:00Z">
  <tag k="place" v="town"/><tag k="name" v="Seat"/><tag k="capital" v="yes"/></node>
 <node id="2" lat="47.10" lon="9.51" version="3" timestamp="2022-11-30T23:59:59Z">
  <tag k="place" v="village"/><tag k="name" v="Mid"/><tag k="capital" v="6"/></node>
 <node id="3" lat="47.11" lon="9.51" version="2" timestamp="2019-01-01T00:00:00Z"/>
 <node id="4" lat="47.12" lon="9.51" version="2" timestamp="2020-01-01T00:00:00Z"/>
 <way id="10" version="5" timestamp="2022-12-01T08:00:00Z"><nd ref="3"/><nd ref="4"/>
  <tag k="highway" v="residential"/></way>
 <node id="5" lat="47.13" lon="9.51"><tag k="place" v="hamlet"/><tag k="name" v="Low"/>
  <tag k="capital" v="county"/></node>
</osm>
)";
    const char* const undated = R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="test">
 <node id="1" lat="47.10" lon="9.50"><tag k="place" v="town"/><tag k="name" v="Seat"/></node>
</osm>
)";
    navtest::TempDir dir;
    const mapbuild::Osm_extract x = mapbuild::read_osm_file(dir.write("dated.osm", dated).string(), {}, table());
    EXPECT_EQ(x.source_date, "1.12.2022");
    std::map<std::string, int> levels;
    for (const mapbuild::Osm_place& p : x.places) levels[p.names.name] = p.capital_level;
    EXPECT_EQ(levels, (std::map<std::string, int>{{"Seat", 2}, {"Mid", 6}, {"Low", 0}}));
    EXPECT_EQ(mapbuild::read_osm_file(dir.write("undated.osm", undated).string(), {}, table()).source_date, "");
}

TEST(Osm_reader, PackedBuildingsAreTheBuildingsOfTheList) {
    navtest::TempDir dir;
    const std::string file = dir.write("buildings.osm", buildings_xml).string();
    const mapbuild::Osm_extract whole = mapbuild::read_osm_file(file, {}, table());
    std::vector<Building_fields> expected;
    for (const auto& b : whole.buildings) expected.push_back(fields_of(b));
    ASSERT_EQ(expected.size(), 3u) << "buildings 10, 12 and 17";
    EXPECT_FALSE(whole.unpack_buildings);
    // Node locations in memory, and in a file.
    for (uint64_t node_file_from : {uint64_t(-1), uint64_t(0)}) {
        SCOPED_TRACE(node_file_from);
        const mapbuild::Osm_extract packed = mapbuild::read_osm_file(file, {}, table(), node_file_from, true);
        EXPECT_TRUE(packed.buildings.empty());
        ASSERT_TRUE(packed.unpack_buildings);
        // Everything else is read as before.
        EXPECT_EQ(packed.roads.size(), whole.roads.size());
        EXPECT_EQ(packed.pois.size(), whole.pois.size());
        EXPECT_EQ(packed.address_points.size(), whole.address_points.size());
        EXPECT_EQ(packed.features.size(), whole.features.size());
        // Twice: the packed buildings stay for as long as the extract.
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<Building_fields> unpacked;
            packed.unpack_buildings([&](mapbuild::Osm_building&& b) { unpacked.push_back(fields_of(b)); });
            EXPECT_EQ(unpacked, expected);
        }
    }
}

}  // namespace

// The areas assembled from relations reach the extract once each, whichever
// buffer of the file completed them and however many buffers built areas.
TEST(Osm_reader, EveryAssembledAreaArrivesOnce) {
    const std::string country = std::string(NAV_OSM_DIR) + "/liechtenstein-2013-08-03.osm.pbf";
    if (!std::filesystem::exists(country)) GTEST_SKIP() << "no " << country;
    const mapbuild::Osm_extract x = mapbuild::read_osm_file(country);
    std::map<int64_t, int> times;
    std::map<int, int> per_level;
    for (const mapbuild::Osm_boundary& b : x.boundaries) {
        ++times[b.id];
        ++per_level[b.admin_level];
    }
    for (const auto& [id, n] : times) EXPECT_EQ(n, 1) << "relation " << id;
    EXPECT_EQ(per_level[8], 11) << "the municipalities";
    EXPECT_EQ(per_level[2], 1) << "the country";
}
