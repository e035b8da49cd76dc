// What the OpenStreetMap reader takes as points of interest: nodes and
// closed ways of the table's categories; other named amenities stay
// points of no category.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

}  // namespace
