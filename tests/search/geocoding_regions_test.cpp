// "zozodi.api.geocoding.findEnclosingRegions" over nested administrative
// rings opened by the engine host: argument errors, region order, the
// reply members and "maxResults".
#include <gtest/gtest.h>

#include <cmath>

#include "dataset/region_fixture.h"
#include "navcore/store2/map_host.h"
#include "support/temp_dir.h"
#include "zozodi/api/CApiDispatcher.h"

using namespace navcore;

namespace {

// Builds the call's arguments as {"point": {"lat", "lon"}} in degrees. The bad-argument cases
// below reuse it with a latitude of 1000 and a longitude of 1e300.
Json::Value point(double lat, double lon) {
    Json::Value args;
    args["point"]["lat"] = lat;
    args["point"]["lon"] = lon;
    return args;
}

TEST(FindEnclosingRegions, ErrorsOrderAndLimit) {
    zozodi::CApiDispatcher dispatcher;
    const char* name = "zozodi.api.geocoding.findEnclosingRegions";
    Json::Value result;
    navtest::Region_map model;
    // The point lies 100 map units off the fixture's origin on each axis. map_point_to_geo gives
    // radians, and the next line turns them into the degrees the call takes.
    Geo_point centre = map_point_to_geo(model.origin.x + 100, model.origin.y - 100);
    double lat = centre.lat * 180 / M_PI, lon = centre.lon * 180 / M_PI;

    // No database is open yet, so the call fails and the reply carries this message; its code is
    // not checked here.
    EXPECT_FALSE(dispatcher.call(name, point(lat, lon), result));
    EXPECT_EQ(result["message"].asString(), "No map is currently opened");

    // The temporary folder holds both database files. Each slot open_map_database returns is kept
    // so the last line can close it.
    navtest::TempDir dir;
    std::vector<uint32_t> slots;
    // The enclosing regions come from two databases. The expected order below places the second
    // database's region among those of the first.
    slots.push_back(open_map_database(
        dir.write("regions.ndb", mapbuild::build_database(model.regions()).image.bytes()).string()));
    slots.push_back(open_map_database(
        dir.write("elsewhere.ndb", mapbuild::build_database(model.elsewhere()).image.bytes()).string()));

    // A null value and an empty array both count as a missing point. A string latitude, a latitude
    // of 1000 and a longitude of 1e300 all count as a malformed point.
    struct Bad {
        Json::Value args;
        const char* message;
    } bad[] = {
        {Json::Value(), "either point argument must be specified or GPS data must be available"},
        {Json::Value(Json::arrayValue), "either point argument must be specified or GPS data must be available"},
        {[] { Json::Value a; a["point"]["lat"] = "55"; a["point"]["lon"] = 37; return a; }(),
         "invalid point argument format"},
        {point(1000, 37), "invalid point argument format"},
        {point(55, 1e300), "invalid point argument format"},
    };
    for (const Bad& b : bad) {
        // The reply is cleared before each case, so a message left by the previous case cannot
        // pass the checks.
        result = Json::Value();
        EXPECT_FALSE(dispatcher.call(name, b.args, result)) << b.args.toStyledString();
        EXPECT_EQ(result["code"].asString(), "invalidArguments");
        EXPECT_EQ(result["message"].asString(), b.message);
    }

    // Reduces a reply to the name of the first address component of each element, keeping the
    // reply's order.
    auto names = [](const Json::Value& reply) {
        std::vector<std::string> out;
        for (const Json::Value& r : reply) out.push_back(r["address"]["components"][0]["name"].asString());
        return out;
    };
    result = Json::Value();
    ASSERT_TRUE(dispatcher.call(name, point(lat, lon), result));
    // The order runs from Village out to Country, with the second database's "Elsewhere" placed
    // just before Country.
    EXPECT_EQ(names(result), (std::vector<std::string>{"Village", "District", "Region", "Elsewhere", "Country"}));
    const Json::Value& village = result[0];
    EXPECT_EQ(village["formattedAddress"].asString(), "Country, Region, District, Village");
    EXPECT_EQ(village["layer"].asString(), "admin:village");
    EXPECT_EQ(village["type"].asString(), "admin");
    EXPECT_TRUE(village["id"].isUInt64());
    EXPECT_GT(village["distance"].asDouble(), 10);
    // The village's bounding box must enclose the queried point: its lon1 lies west of it and its
    // lat2 north of it.
    EXPECT_LT(village["bbox"]["lon1"].asDouble(), lon);
    EXPECT_GT(village["bbox"]["lat2"].asDouble(), lat);

    // With five regions available, 2.9 yields 2 (the fraction is dropped) and 1.0 yields 1. Zero
    // and a negative limit both yield all five.
    for (auto [limit, count] : {std::pair{2.9, 2u}, {1.0, 1u}, {0.0, 5u}, {-1.0, 5u}}) {
        Json::Value args = point(lat, lon);
        args["maxResults"] = limit;
        result = Json::Value();
        ASSERT_TRUE(dispatcher.call(name, args, result));
        EXPECT_EQ(result.size(), count) << limit;
    }

    // Outside every region: an empty list, not an error.
    Geo_point away = map_point_to_geo(model.origin.x + 450000, model.origin.y);
    // 450000 units east of the origin is outside every region. The call still succeeds and returns
    // an empty array.
    result = Json::Value();
    ASSERT_TRUE(dispatcher.call(name, point(away.lat * 180 / M_PI, away.lon * 180 / M_PI), result));
    EXPECT_TRUE(result.isArray());
    EXPECT_EQ(result.size(), 0u);

    // Closes both databases so the host holds no maps for later tests.
    for (uint32_t slot : slots) close_map_database(slot);
}

}  // namespace
