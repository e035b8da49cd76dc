// The geocoding commands run through the dispatcher on the geocoding test
// town: argument checks, nearby objects with their addresses, the position
// provider's fix in place of a point, and the current street from route
// guidance's position history.
#include <cmath>
#include <limits>

#include <json/reader.h>

#include "dataset/geocoding_fixture.h"
#include "navcore/env.h"
#include "navcore/route_nav_fix.h"
#include "support/program_location_provider.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/search/GeocodingReply.h"

using namespace navcore;

namespace {

// Command names for the dispatcher. findEnclosingRegions is run only in the test where the
// position comes from the provider.
const char* const findNearby = "zozodi.api.geocoding.findNearby";
const char* const currentStreet = "zozodi.api.geocoding.currentStreet";
const char* const findEnclosingRegions = "zozodi.api.geocoding.findEnclosingRegions";

// Parses a JSON literal. A parse failure fails the current test, and the value is still returned
// as the reader left it.
Json::Value json(const char* text) {
    Json::Value value;
    Json::Reader reader;
    EXPECT_TRUE(reader.parse(text, value)) << text;
    return value;
}

// The town's centre as a point argument.
const char* const townCentre = R"({"lat": 55.5032, "lon": 37.5077})";

// Adds a program-driven position provider to the geocoding town, so tests can switch a position
// fix on and off.
class Geocoding_commands : public navtest::Geocoding_town {
protected:
    navtest::ProgramLocationProvider position;
    // The provider is stopped and the route guidance fix is reset under the environment's write
    // lock before the town's own teardown. The next test then starts with no position and no
    // position history.
    void TearDown() override {
        position.stop();
        {
            Env_write_lock lock;
            lock.env().nav_fix = Shared_ptr<Route_nav_fix>();
        }
        Geocoding_town::TearDown();
    }
    // Runs findNearby and fails the test if the dispatcher reports failure. The reply is returned
    // either way, so later checks still show what came back.
    Json::Value nearby(const Json::Value& args) {
        bool ok = false;
        Json::Value reply = run(findNearby, args, ok);
        EXPECT_TRUE(ok) << reply.toStyledString();
        return reply;
    }
    // Builds a fresh {"point": centre} object on each call, so a test can add maxResults to its
    // copy.
    Json::Value centre_args() {
        Json::Value args;
        args["point"] = json(townCentre);
        return args;
    }
};

// A point that is absent or not an object (null, an array) counts as missing and gets noPoint. An
// object with a missing, wrongly typed, non-finite or out-of-range coordinate gets badPoint.
// Latitude 85.0512 is refused while 85.0511 passes further down, and longitude 180.0001 is refused
// while 180 passes.
TEST_F(Geocoding_commands, ArgumentsAreCheckedBeforeAnythingIsSearched) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    auto point = [](Json::Value lat, Json::Value lon) {
        Json::Value args;
        args["point"]["lat"] = lat;
        args["point"]["lon"] = lon;
        return args;
    };
    const char* noPoint = "either point argument must be specified or GPS data must be available";
    const char* badPoint = "invalid point argument format";
    struct Case {
        Json::Value args;
        const char* message;
    } cases[] = {
        {Json::Value(), noPoint},
        {json("{}"), noPoint},
        {json("[1, 2]"), noPoint},
        {json(R"({"point": null})"), noPoint},
        {json(R"({"point": [55.5, 37.5]})"), noPoint},
        {json(R"({"point": {}})"), badPoint},
        {json(R"({"point": {"lat": "55.5", "lon": 37.5}})"), badPoint},
        {json(R"({"point": {"lat": 55.5, "lon": true}})"), badPoint},
        {json(R"({"point": {"lat": 55.5}})"), badPoint},
        {point(85.0512, 37.5), badPoint},
        {point(-90, 37.5), badPoint},
        {point(55.5, 180.0001), badPoint},
        {point(55.5, -181), badPoint},
        {point(nan, 37.5), badPoint},
        {point(55.5, inf), badPoint},
        {point(-inf, 37.5), badPoint},
        {point(1e308, -1e308), badPoint},
        {[&] { Json::Value a = json(townCentre); Json::Value args; args["point"] = a; args["maxResults"] = nan; return args; }(),
         "maxResults must be a finite number"},
    };
    // ok starts true, so each expectation checks that the call itself reported failure.
    for (const Case& c : cases) {
        bool ok = true;
        Json::Value reply = run(findNearby, c.args, ok);
        EXPECT_FALSE(ok) << c.args.toStyledString();
        EXPECT_EQ(reply["code"], "invalidArguments") << c.args.toStyledString();
        EXPECT_EQ(reply["message"], c.message) << c.args.toStyledString();
    }
    // The edges of the range are positions like any other.
    for (const Json::Value& args : {point(85.0511, 180), point(-85.0511, -180), point(0, 0)}) {
        // An accepted edge position is searched like any other. Nothing lies near it, so the reply
        // is an empty array rather than null.
        Json::Value reply = nearby(args);
        EXPECT_EQ(reply, Json::Value(Json::arrayValue)) << args.toStyledString();
    }
    // currentStreet checks its own argument: an infinite maxAge is refused as invalidArguments.
    bool ok = true;
    Json::Value maxAge;
    maxAge["maxAge"] = inf;
    Json::Value reply = run(currentStreet, maxAge, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(reply["code"], "invalidArguments");
}

// Even malformed arguments get exactly the no-map error object. This shows the map check comes
// before any argument check.
TEST_F(Geocoding_commands, WithoutAMapEveryCommandFailsWhateverItsArguments) {
    close_map();
    for (const char* command : {findNearby, currentStreet})
        for (const Json::Value& args : {Json::Value(), json(R"({"point": {"lat": "x"}})"), json("{}")}) {
            bool ok = true;
            Json::Value reply = run(command, args, ok);
            EXPECT_FALSE(ok) << command;
            EXPECT_EQ(reply, json(R"({"code": "internalError", "message": "No map is currently opened"})")) << command;
        }
}

TEST_F(Geocoding_commands, NearbyBuildingsComeFirstWithTheirStreetsAddress) {
    Json::Value reply = nearby(centre_args());
    ASSERT_TRUE(reply.isArray());
    ASSERT_GE(reply.size(), 3u);
    // Buildings, then roads, each group nearest first.
    int lastRank = 0;
    double lastDistance = 0;
    for (const Json::Value& entry : reply) {
        std::string type = entry["type"].asString();
        // Buildings rank 1, roads 2 and anything else 3. Rank may never fall along the reply, and
        // distance may not fall within a rank. lastRank starts at 0, so the first entry always
        // passes.
        int rank = type == "building" ? 1 : type == "road" ? 2 : 3;
        ASSERT_GE(rank, lastRank) << entry.toStyledString();
        if (rank == lastRank) {
            EXPECT_GE(entry["distance"].asDouble(), lastDistance);
        }
        lastRank = rank;
        lastDistance = entry["distance"].asDouble();
        EXPECT_LE(entry["distance"].asDouble(), 200.0);
        // Each entry's layer must be the one the fixture reports for its id.
        EXPECT_EQ(entry["layer"].asString(), layer_of(entry["id"].asUInt64()));
        const Json::Value& bbox = entry["bbox"];
        EXPECT_LE(bbox["lon1"].asDouble(), bbox["lon2"].asDouble());
        // Every bounding box lies within 0.01 degrees of the town's latitude.
        EXPECT_NEAR(bbox["lat1"].asDouble(), 55.503, 0.01);
    }
    // Together these require at least one building and at least one road in the reply.
    EXPECT_EQ(reply[0]["type"], "building");
    EXPECT_EQ(reply[reply.size() - 1]["type"], "road");

    // A house: its own component first, then its street up to the country.
    const Json::Value& house = reply[0];
    // The house has five components: itself, its street, the settlement Ручей, one more level, and
    // the country Демония. The formatted address runs from the country down to the house number.
    const Json::Value& components = house["address"]["components"];
    ASSERT_EQ(components.size(), 5u);
    EXPECT_EQ(components[0]["id"], house["id"]);
    EXPECT_EQ(components[0]["tags"], json(R"(["здание", "building"])"));
    const std::string number = components[0]["name"].asString();
    const std::string street = components[1]["name"].asString();
    EXPECT_FALSE(number.empty());
    EXPECT_EQ(house["formattedAddress"], "Демония, Озёрный край, Ручей, " + street + ", " + number);
    EXPECT_EQ(components[2]["name"], "Ручей");
    EXPECT_EQ(components[4]["fullName"], "Демония");

    // A road: the street is the lowest level.
    const Json::Value& road = reply[reply.size() - 1];
    // A road has four components, because no building stands below its street.
    EXPECT_EQ(road["address"]["components"].size(), 4u);
    EXPECT_EQ(road["formattedAddress"], "Демония, Озёрный край, Ручей, " +
                                            road["address"]["components"][0]["name"].asString());
}

// Only a positive number limits the reply, with a fraction cut down (2.9 gives 2). Zero,
// negatives, 1e300, a string, null and a bool all leave the full reply. The first entry always
// matches the unlimited one, so a limit only drops the tail.
TEST_F(Geocoding_commands, MaxResultsLimitsOnlyWhenPositive) {
    const Json::Value all = nearby(centre_args());
    ASSERT_GE(all.size(), 3u);
    struct Case {
        Json::Value limit;
        Json::ArrayIndex expected;
    } cases[] = {
        {0, all.size()}, {-1, all.size()}, {-2.5, all.size()}, {2.9, 2}, {1, 1},
        {1e300, all.size()}, {"2", all.size()}, {Json::Value(), all.size()}, {true, all.size()},
    };
    for (const Case& c : cases) {
        Json::Value args = centre_args();
        args["maxResults"] = c.limit;
        Json::Value reply = nearby(args);
        ASSERT_EQ(reply.size(), c.expected) << c.limit.toStyledString();
        EXPECT_EQ(reply[0], all[0]);
    }
}

// With no street in range, only admin areas answer, ordered so that the country comes last and the
// region just before it.
TEST_F(Geocoding_commands, AwayFromStreetsTheAreasAroundAnswer) {
    // 500 m east of the town: no street within 200 m, inside the region.
    Json::Value args;
    args["point"] = json(R"({"lat": 55.5032, "lon": 37.5230})");
    Json::Value reply = nearby(args);
    ASSERT_GE(reply.size(), 2u);
    std::vector<std::string> layers;
    for (const Json::Value& entry : reply) {
        EXPECT_EQ(entry["type"], "admin");
        layers.push_back(entry["layer"].asString());
    }
    EXPECT_EQ(layers.back(), "admin:country");
    EXPECT_EQ(reply[reply.size() - 1]["formattedAddress"], "Демония");
    EXPECT_EQ(reply[reply.size() - 2]["formattedAddress"], "Демония, Озёрный край");
    // Kilometres from anything: an empty reply, and success.
    args["point"] = json(R"({"lat": 55.9, "lon": 37.5})");
    EXPECT_EQ(nearby(args), Json::Value(Json::arrayValue));
}

// The fix is run against both findNearby and findEnclosingRegions. Each reply without a point is
// compared with the reply for the same place given as an explicit point.
TEST_F(Geocoding_commands, WithoutAPointTheRunningProvidersFixIsThePosition) {
    const char* noPoint = "either point argument must be specified or GPS data must be available";
    zozodi::CLocationManager& manager = zozodi::CLocationManager::instance();
    // The centre as a fix: radians converted as the point argument's are.
    zozodi::CLocationFix centre;
    centre.latitude = zozodi::geocoding::toRadians(55.5032);
    centre.longitude = zozodi::geocoding::toRadians(37.5077);
    zozodi::CLocationFix farAway;
    farAway.latitude = zozodi::geocoding::toRadians(55.9);
    farAway.longitude = zozodi::geocoding::toRadians(37.5);

    for (const char* command : {findNearby, findEnclosingRegions}) {
        SCOPED_TRACE(command);
        bool ok = false;
        const Json::Value atCentre = run(command, centre_args(), ok);
        ASSERT_TRUE(ok);
        ASSERT_GE(atCentre.size(), 1u);

        // A fix alone is no position while no provider runs.
        EXPECT_FALSE(position.deliver(centre));
        // Handing the fix straight to the location manager does not count as a position either
        // while no provider runs.
        manager.onLocation(centre);
        Json::Value reply = run(command, Json::Value(), ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(reply["message"], noPoint);

        ASSERT_TRUE(position.start());  // a provider starts without a fix
        ASSERT_TRUE(position.deliver(centre));
        EXPECT_EQ(run(command, Json::Value(), ok), atCentre);
        EXPECT_TRUE(ok);
        // An explicit null point counts as no point, so the fix is used. maxResults still applies
        // to that reply.
        EXPECT_EQ(run(command, json(R"({"point": null, "maxResults": 1})"), ok)[0], atCentre[0]);
        // A point argument wins over the fix.
        ASSERT_TRUE(position.deliver(farAway));
        EXPECT_EQ(run(command, centre_args(), ok), atCentre);
        // With the fix moved far away and no point given, the search runs at the fix and finds
        // nothing: an empty array, with success.
        EXPECT_EQ(run(command, Json::Value(), ok), Json::Value(Json::arrayValue));
        position.stop();
        // Stopped, the commands answer with the GPS error again.
        reply = run(command, Json::Value(), ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(reply["message"], noPoint);
    }
}

// The last entry of the nearby reply is a road (shown above), so its id serves as a street edge
// for the position history.
TEST_F(Geocoding_commands, CurrentStreetFromThePositionHistory) {
    // A street edge near the centre, from the nearby search.
    Json::Value roads = nearby(centre_args());
    obj_id edge = roads[roads.size() - 1]["id"].asUInt64();
    std::string address = roads[roads.size() - 1]["formattedAddress"].asString();

    bool ok = false;
    EXPECT_EQ(run(currentStreet, Json::Value(), ok), Json::Value());  // no guidance
    EXPECT_TRUE(ok);

    // The history's clock is a lambda that reads now by reference. The edge is recorded 10,000
    // clock units before now.
    int64_t now = 1'000'000;
    Shared_ptr<Route_nav_fix> fix(new Route_nav_fix([&] { return now; }));
    {
        Env_write_lock lock;
        lock.env().nav_fix = fix;
    }
    fix->record_at(edge, now - 10'000);
    // With maxAge 5 the record is too old, so the reply is null and the call still succeeds.
    EXPECT_EQ(run(currentStreet, json(R"({"maxAge": 5})"), ok), Json::Value());
    EXPECT_TRUE(ok);

    // With maxAge 0, the record that is 10,000 units old is still answered.
    Json::Value first = run(currentStreet, json(R"({"maxAge": 0})"), ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(first["id"].asUInt64(), edge);
    EXPECT_EQ(first["distance"], 0.0);  // no position provider
    EXPECT_EQ(first["type"], "road");
    EXPECT_EQ(first["formattedAddress"], address);
    EXPECT_EQ(first["address"]["components"].size(), 4u);
    EXPECT_TRUE(first.isMember("bbox") && first.isMember("layer"));

    // The same street and mode answer from the kept reply, even though a
    // position would now give a distance.
    ASSERT_TRUE(position.start());
    zozodi::CLocationFix here;
    here.latitude = 55.51 * M_PI / 180;
    here.longitude = 37.5 * M_PI / 180;
    ASSERT_TRUE(position.deliver(here));
    // The same default arguments give back exactly the first reply, still with distance 0.
    EXPECT_EQ(run(currentStreet, Json::Value(), ok), first);

    // The brief form holds only the formatted address.
    Json::Value brief = run(currentStreet, json(R"({"onlyFormattedAddress": true})"), ok);
    EXPECT_EQ(brief, json(("{\"formattedAddress\": \"" + address + "\"}").c_str()));
    // Only a JSON true asks for the brief form; the mode changed, so the
    // reply is computed again, now with the distance.
    Json::Value again = run(currentStreet, json(R"({"onlyFormattedAddress": "true"})"), ok);
    EXPECT_EQ(again["id"].asUInt64(), edge);
    // The fix lies about 0.0068 degrees of latitude (roughly 750 m) north of the town's centre, so
    // the recomputed distance exceeds 100 m.
    EXPECT_GT(again["distance"].asDouble(), 100.0);
}

}  // namespace
