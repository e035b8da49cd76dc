// Routes as the route commands make and describe them on a scene map near
// the equator (where single-precision degrees keep centimetres): which way
// the start is left with and without a known heading, the route's line
// from the start's place on its road to the finish's, its distance and
// time as "zozodi.api.route.info" gives them, points off the routing map,
// and fixes off the routing map.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <json/writer.h>

#include "mapbuild/complete_db.h"
#include "mapbuild/scene.h"
#include "navcore/geo_math.h"
#include "navcore/location_data.h"
#include "navcore/nav_fix_route_listener.h"
#include "navcore/route_nav_fix.h"
#include "navcore/router/route.h"
#include "navcore/router/router.h"
#include "route_fixture.h"
#include "zozodi/api/CApiDispatcher.h"
#include "zozodi/mapscreen/WidgetValueSource.h"
#include "zozodi/route/RouteController.h"

namespace {

using namespace zozodi;
using navcore::Shared_ptr;
using navcore::Work_item;

// A block of residential streets, metres east and north of the origin:
// the two-way street B from -300 to 300 along y = 0, A west of it, C east
// of it, and a loop D-E-F round the north from B's east end to its west
// end.
const char* const kScene = R"({"origin": [0.01, 0.01], "databases": [{"map-id": "block", "block-size": 300,
    "languages": ["en_US"], "layers": [{"name": "road local MI", "type": 2}], "features": [
    {"highway": "residential", "line": [[-1000, 0], [-300, 0]]},
    {"highway": "residential", "line": [[-300, 0], [0, 0], [300, 0]]},
    {"highway": "residential", "line": [[300, 0], [1000, 0]]},
    {"highway": "residential", "line": [[300, 0], [300, 200]]},
    {"highway": "residential", "line": [[300, 200], [-300, 200]]},
    {"highway": "residential", "line": [[-300, 200], [-300, 0]]}]}]})";

constexpr double kRadiansPerDegree = M_PI / 180;

class RouteOnRoadsTest : public routetest::RouterTest {
protected:
    void SetUp() override {
        RouterTest::SetUp();
        const std::string map = tmp.write("block.ndb", hosttest::buildScene(kScene).image.bytes()).string();
        ASSERT_TRUE(host->openMapDataset(CString(map.c_str())));
        {
            navcore::Mutex_guard guard(manager->props_lock);
            manager->set_map_db(uint32_t(host->currentDbIndex()));
        }
        // Route following hears of the routes made, as in the program.
        manager->set_route_follower(
            Shared_ptr<navcore::Router_route_listener>(new navcore::Nav_fix_route_listener));
        // Route following on the test's clock.
        following = Shared_ptr<navcore::Route_nav_fix>(new navcore::Route_nav_fix([] { return nowMs.load(); }));
        router = std::make_unique<CRouterMain>(*host, *locationManager, *profile, &RouterTest::testClock, following);
        setGuidanceThread(false);
        installed = std::make_unique<ScopedRouteController>(*router);
        unitsPerMetre = mapbuild::scene_units_per_metre(kScene);
    }
    void TearDown() override {
        manager->drop_pending();
        installed.reset();
        RouterTest::TearDown();
    }

    // The map point `east`, `north` metres from the scene's origin.
    navcore::Map_point at(double east, double north) const {
        const navcore::Map_point o = navcore::geo_to_map_point(0.01 * kRadiansPerDegree, 0.01 * kRadiansPerDegree);
        return {int32_t(std::lround(o.x + east * unitsPerMetre)), int32_t(std::lround(o.y + north * unitsPerMetre))};
    }
    Json::Value pointAt(double east, double north) const {
        const navcore::Geo_point g = navcore::map_point_to_geo(at(east, north).x, at(east, north).y);
        Json::Value p(Json::objectValue);
        p["lat"] = g.lat / kRadiansPerDegree;
        p["lon"] = g.lon / kRadiansPerDegree;
        return p;
    }
    // Metres between a vertex's point and a scene point.
    double metresFrom(const Json::Value& vertex, double east, double north) const {
        const navcore::Map_point p = at(east, north);
        const navcore::Geo_point g = navcore::map_point_to_geo(p.x, p.y);
        return navcore::great_circle_distance(vertex["point"]["lon"].asDouble() * kRadiansPerDegree,
                                              vertex["point"]["lat"].asDouble() * kRadiansPerDegree, g.lon, g.lat);
    }

    struct Answer {
        bool ok;
        Json::Value result;
    };
    Answer call(const char* name, const Json::Value& args) {
        Answer a;
        a.ok = dispatcher.call(CString(name), args, a.result);
        return a;
    }
    // A synchronous create, its request run by the test's queue.
    Answer create(const Json::Value& args) {
        std::future<Answer> answer =
            std::async(std::launch::async, [this, args] { return call("zozodi.api.route.create", args); });
        while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
            runQueue();
            std::this_thread::yield();
        }
        return answer.get();
    }
    Json::Value twoPoints(double fromEast, double fromNorth, double toEast, double toNorth) const {
        Json::Value args(Json::objectValue);
        args["points"].append(pointAt(fromEast, fromNorth));
        args["points"].append(pointAt(toEast, toNorth));
        return args;
    }
    // Route following's position: a reliable fix at the scene point,
    // moving east (a course) or standing.
    void placeVehicle(double east, double north, bool moving) {
        const navcore::Map_point p = at(east, north);
        int32_t flags = navcore::Location_data::reliable | navcore::Location_data::speed_valid;
        if (moving) flags |= navcore::Location_data::course_valid;
        navcore::Route_hint hint;
        hint.location = navcore::Location_data::from_fix(p.x, p.y, M_PI / 2, moving ? 12 : 0, 5, flags);
        // A parked car's map matching gives its road's direction all the same.
        if (!moving) hint.location.flags |= navcore::Location_data::heading_from_mm;
        following->set_current_hint(hint);
        // Links made for another position must not be taken again.
        navcore::Env_ref::get().router->clear_hint_cache();
    }

    Shared_ptr<navcore::Route_nav_fix> following;
    std::unique_ptr<ScopedRouteController> installed;
    CApiDispatcher dispatcher;
    double unitsPerMetre = 1;
};

TEST_F(RouteOnRoadsTest, RoutesRunFromTheStartsPlaceToTheFinishsAndLeaveItAsTheHeadingAllows) {
    struct Case {
        const char* what;
        double toEast, toNorth;
        bool moving;          // a known heading: east
        bool leavesEast;      // the route's first metres
        double length;        // metres, along the roads
    } cases[] = {
        {"the finish behind on the start's road, no heading: backwards", -200, -10, false, false, 200},
        {"the same with the vehicle heading east: forwards and round the block", -200, -10, true, true, 1400},
        {"the finish beyond the start road's far end, no heading", -500, -10, false, false, 500},
        {"the same heading east: forwards, the u-turn priced above the block", -500, -10, true, true, 1500},
        {"the finish ahead on the start's road", 200, 10, false, true, 200},
        {"the finish ahead, heading east", 200, 10, true, true, 200},
        {"the finish off the start's road ahead", 600, 10, false, true, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        placeVehicle(0, 10, c.moving);
        const Answer made = create(twoPoints(0, 10, c.toEast, c.toNorth));
        ASSERT_TRUE(made.ok) << made.result;
        const Json::Value vertices = call("zozodi.api.route.vertices", Json::Value()).result;
        ASSERT_GE(vertices.size(), 2u) << vertices;
        const Json::Value& first = vertices[0];
        const Json::Value& last = vertices[vertices.size() - 1];
        // The line begins and ends where the points lie on their roads.
        EXPECT_EQ(first["vertexType"].asString(), "start") << vertices;
        EXPECT_EQ(last["vertexType"].asString(), "finish") << vertices;
        EXPECT_LT(metresFrom(first, 0, 0), 0.5) << first;
        EXPECT_LT(metresFrom(last, c.toEast, 0), 0.5) << last;
        const bool east = vertices[1]["point"]["lon"].asDouble() > first["point"]["lon"].asDouble();
        EXPECT_EQ(east, c.leavesEast) << vertices;
        double polyline = 0;
        for (Json::ArrayIndex i = 1; i < vertices.size(); ++i)
            polyline += navcore::great_circle_distance(
                vertices[i - 1]["point"]["lon"].asDouble() * kRadiansPerDegree,
                vertices[i - 1]["point"]["lat"].asDouble() * kRadiansPerDegree,
                vertices[i]["point"]["lon"].asDouble() * kRadiansPerDegree,
                vertices[i]["point"]["lat"].asDouble() * kRadiansPerDegree);
        EXPECT_NEAR(polyline, c.length, 2.0);
        EXPECT_NEAR(double(last["routeOffset"].asInt64()), polyline, 1.0);
        // Distance and time are known at once, from that line.
        const Json::Value info = call("zozodi.api.route.info", Json::Value()).result;
        ASSERT_TRUE(info["isPresent"].asBool()) << info;
        EXPECT_NEAR(info["distanceToDest"].asDouble(), polyline, 1.0) << info;
        EXPECT_GT(info["timeToDest"].asUInt(), 0u) << info;
        // 40 km/h on residential streets.
        EXPECT_NEAR(double(info["timeToDest"].asUInt()), polyline / (40 / 3.6), 1.0) << info;
        // The map screen's route widgets show the same.
        const RouteTotals shown = program_widget_values().routeTotals();
        EXPECT_EQ(double(shown.distance), info["distanceToDest"].asDouble());
        EXPECT_EQ(uint64_t(shown.time), info["timeToDest"].asUInt64());
    }
}

TEST_F(RouteOnRoadsTest, PointsOffTheRoutingMapAreRefusedAndTheRouteStays) {
    ASSERT_TRUE(create(twoPoints(0, 10, 200, 10)).ok);
    const Shared_ptr<navcore::Route> route = manager->get_route();
    ASSERT_TRUE(route);
    struct Case {
        const char* what;
        double fromEast, fromNorth, toEast, toNorth;
        const char* names;  // the point the answer names
    } cases[] = {
        {"a finish 30 km away", 0, 10, 30000, 0, "point 2 of 2 "},
        {"a start 2 km north of every road", 0, 2200, 200, 10, "point 1 of 2 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = create(twoPoints(c.fromEast, c.fromNorth, c.toEast, c.toNorth));
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.result["code"].asString(), "routingError") << a.result;
        const std::string message = a.result["message"].asString();
        EXPECT_EQ(message.rfind(std::string("specified route could not be made: ") + c.names, 0), 0u) << message;
        EXPECT_NE(message.find("from the nearest road of the routing map"), std::string::npos) << message;
        EXPECT_EQ(manager->get_route(), route);
    }
    // A point within reach of a road is linked to it.
    EXPECT_TRUE(create(twoPoints(0, 900, 200, 10)).ok);
}

// A point added to the plan that makes no route (here 30 km from every
// road) does not stay in the plan: the plan of the route kept is the plan
// again, the one stored for the next start too, and the next point joins
// it and is routed. Without a route kept the plan is empty again.
TEST_F(RouteOnRoadsTest, APlanThatMakesNoRouteGivesWayToThePlanOfTheRouteKept) {
    profile->Init(CPath("settings.db"));
    const auto place = [this](double east, double north) {
        const navcore::Geo_point g = navcore::map_point_to_geo(at(east, north).x, at(east, north).y);
        return RoutePoint{float(g.lat / kRadiansPerDegree), float(g.lon / kRadiansPerDegree)};
    };
    const auto plan = [this] {
        const CRoutePlan p = router->routePlan();
        return std::vector<RoutePoint>(p.points.begin(), p.points.end());
    };
    const RoutePoint a = place(0, 10), b = place(200, 10), c = place(600, 10), far = place(30000, 0);
    using Points = std::vector<RoutePoint>;

    ASSERT_EQ(router->route(routetest::makePlan({a, b})), 1);
    runQueue();
    const Shared_ptr<navcore::Route> kept = manager->get_route();
    ASSERT_TRUE(kept);
    ASSERT_EQ(router->route(routetest::makePlan({a, b, far})), 1);
    runQueue();
    EXPECT_EQ(manager->get_route(), kept);
    EXPECT_EQ(plan(), (Points{a, b}));
    CDynArray<RoutePoint> stored;
    router->loadRouteHints(stored);
    EXPECT_EQ(Points(stored.begin(), stored.end()), (Points{a, b}));

    ASSERT_EQ(router->route(routetest::makePlan({a, b, c})), 1);
    runQueue();
    EXPECT_NE(manager->get_route(), kept);
    EXPECT_EQ(plan(), (Points{a, b, c}));

    router->queueRemoveRoute();
    runQueue();
    ASSERT_EQ(router->route(routetest::makePlan({a, far})), 1);
    runQueue();
    EXPECT_FALSE(manager->get_route());
    EXPECT_EQ(plan(), Points{});
}

TEST_F(RouteOnRoadsTest, AFixOffTheRoutingMapLeavesTheRouteAsItIs) {
    struct Case {
        const char* what;
        double east, north;
        bool reroutes;
    } cases[] = {
        {"a fix 50 km away, on no road of this map", 50000, 50000, false},
        {"a fix 400 m off the route, on the map", 0, 600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        following->set_current_hint(navcore::Route_hint());
        ASSERT_TRUE(create(twoPoints(-800, 10, 800, 10)).ok);
        const Shared_ptr<navcore::Route> route = manager->get_route();
        ASSERT_TRUE(route);
        ASSERT_TRUE(pending().empty());
        // A vehicle driving east there, one fix a second for half a minute.
        for (int i = 0; i < 30; ++i) {
            const navcore::Map_point p = at(c.east + 12 * i, c.north);
            following->update_gps_data(p.x, p.y, M_PI / 2, 12, 1, 5, nullptr, nullptr);
            nowMs += 1000;
        }
        EXPECT_EQ(!pending().empty(), c.reroutes);
        EXPECT_EQ(manager->get_route(), route);
        manager->drop_pending();
    }
}

}  // namespace
