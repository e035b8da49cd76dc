// The manoeuvre list guidance builds from a route computed on a scene map,
// and the geometry of a manoeuvre's road.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "nav_scene_fixture.h"
#include "navcore/manoeuvre.h"
#include "navcore/router/crouter.h"
#include "navcore/router/route.h"

namespace {

using namespace navcore;

// As in the route-following tests: a main road east in three roads, a side
// road south at 500 m and a parallel road.
const char* roads = R"({"highway": "residential", "oneway": "yes", "line": [[0, 0], [500, 0]]},
    {"highway": "residential", "line": [[500, 0], [1000, 0]]},
    {"highway": "residential", "oneway": "yes", "line": [[1000, 0], [12500, 0]]},
    {"highway": "residential", "line": [[500, 0], [500, -400]]},
    {"highway": "residential", "line": [[0, 30], [1000, 30]]})";

// One manoeuvre reduced to what the cases compare. The offset is rounded when a record is built,
// so float noise in route offsets cannot break equality, and operator<< lets gtest print failing
// records readably.
struct Record {
    double offset;
    int32_t kind;
    int32_t route_point;
    friend bool operator==(const Record&, const Record&) = default;
};
std::ostream& operator<<(std::ostream& o, const Record& r) {
    return o << "{" << r.offset << ", kind " << r.kind << ", point " << r.route_point << "}";
}

std::vector<Record> records(const Route_nav& nav) {
    std::vector<Record> out;
    for (const Manoeuvre& m : nav.manoeuvres) out.push_back({std::round(m.route_offset), m.kind, m.route_point_index});
    return out;
}

class Manoeuvre_list : public navtest::Nav_scene_test {};

TEST_F(Manoeuvre_list, RecordsOfComputedRoutes) {
    set_up(navtest::road_scene(roads));
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> points;
        std::vector<Record> expected;
    } cases[] = {
        // Offsets run from the start, 100 m east.
        {"start and finish: hint indexes 0, -1, 1",
         {{100, 0}, {12100, 0}},
         {{0, 0, 0}, {400, 0, 0}, {900, 0, 1}, {12000, 3, 1}}},
        {"a via point on the second road",
         {{100, 0}, {700, 0}, {12100, 0}},
         {{0, 0, 0}, {400, 0, 1}, {600, 2, 1}, {900, 0, 2}, {12000, 3, 2}}},
    };
    // With the start at 100 m, the junctions at 500 and 1000 m give offsets 400 and 900, and the
    // finish at 12,100 m gives 12,000. The via point at 700 m adds a record at 600 and moves the
    // route point index of the records after it from 1 to 2.
    for (const Case& c : cases) {
        Shared_ptr<Route> route = route_through(c.points);
        ASSERT_TRUE(route) << c.what;
        Route_nav nav;
        nav.update_route(route);
        EXPECT_EQ(records(nav), c.expected) << c.what;
        // There is one route point for each point the route was requested through.
        EXPECT_EQ(nav.route_points.size(), c.points.size());
        for (size_t i = 0; i < nav.manoeuvres.size(); ++i) {
            const Manoeuvre& m = nav.manoeuvres[i];
            EXPECT_EQ(m.path_id, m.path->id);
            EXPECT_GT(m.length, 0);
            EXPECT_EQ(m.direction, 1);
            EXPECT_EQ(m.pass_done, -1);
        }
    }
}

TEST_F(Manoeuvre_list, JunctionRoadsSameRouteAndNoRoute) {
    set_up(navtest::road_scene(roads));
    Shared_ptr<Route> route = route_through({{100, 0}, {12100, 0}});
    ASSERT_TRUE(route);
    Route_nav nav;
    nav.update_route(route);
    ASSERT_EQ(nav.manoeuvres.size(), 4u);
    // The first road ends where the side road and the second road begin.
    const obj_id side = scene_->path_starting_at(scene_->at(500, -400));
    const obj_id second = nav.manoeuvres[1].path_id;
    std::vector<obj_id> adjacent;
    for (const Junction_road& r : nav.manoeuvres[0].adjacent_roads) adjacent.push_back(r.road);
    EXPECT_NE(std::find(adjacent.begin(), adjacent.end(), second), adjacent.end());
    bool side_found = false;
    // Ids are compared with their top 12 bits masked off on both sides, so the side road matches
    // whatever those bits hold in the two ids.
    for (obj_id id : adjacent) side_found |= (id & ~(obj_id(0xFFF) << 52)) == (side & ~(obj_id(0xFFF) << 52));
    EXPECT_TRUE(side_found);

    // The same route again changes nothing.
    nav.manoeuvres[2].pass_done = 1;
    nav.update_route(route);
    // The pass_done set by hand survives, so the manoeuvres were not rebuilt for the same route.
    EXPECT_EQ(nav.manoeuvres[2].pass_done, 1);
    // A copy whose segments carry no hint index of 1 or more: inside only.
    Shared_ptr<Route> unhinted(new Route(*route));
    // Hint indexes above 0 become −1: the finish record disappears and every record keeps route
    // point 0.
    for (Route_segment& s : unhinted->segments) s.hint_index = s.hint_index > 0 ? -1 : s.hint_index;
    nav.update_route(unhinted);
    EXPECT_EQ(records(nav), (std::vector<Record>{{0, 0, 0}, {400, 0, 0}, {900, 0, 0}}));
    // No route: nothing.
    nav.update_route(Shared_ptr<Route>());
    // A null route clears the manoeuvres, the route points and the current route.
    EXPECT_TRUE(nav.manoeuvres.empty());
    EXPECT_TRUE(nav.route_points.empty());
    EXPECT_FALSE(nav.current_route());
}

TEST(Manoeuvre_geometry, HeadingAndEntryPoint) {
    auto road = [](std::vector<Map_point> points) {
        Shared_ptr<Edge_geometry> g(new Edge_geometry);
        g->own_points = std::move(points);
        return g;
    };
    struct Case {
        const char* what;
        std::vector<Map_point> points;
        uint8_t direction;
        float entry_degrees, exit_degrees;
    } cases[] = {
        {"east", {{0, 0}, {10, 0}, {20, 0}}, 1, 90, 90},
        {"south", {{0, 0}, {0, -10}}, 1, 180, 180},
        {"west", {{0, 0}, {-10, 0}}, 1, 270, 270},
        {"east then north, read backwards", {{0, 0}, {10, 0}, {10, 10}}, 0, 180, 270},
    };
    for (const Case& c : cases) {
        Manoeuvre m;
        m.path = road(c.points);
        m.direction = c.direction;
        // heading is in radians and is turned to degrees here: east is 90, south 180, west 270.
        // With direction 0 the road is read from its last point, so the entry heads south from
        // (10,10) and the exit heads west to (0,0).
        EXPECT_NEAR(m.heading(true) * 57.29578f, c.entry_degrees, 1e-3) << c.what;
        EXPECT_NEAR(m.heading(false) * 57.29578f, c.exit_degrees, 1e-3) << c.what;
        const Map_point entry = c.direction ? c.points.front() : c.points.back();
        EXPECT_EQ(m.entry_point().x, entry.x) << c.what;
        EXPECT_EQ(m.entry_point().y, entry.y) << c.what;
    }
    Manoeuvre single;
    single.path = road({{5, 5}});
    EXPECT_EQ(single.heading(true), 0);
    EXPECT_THROW(single.entry_point(), std::exception);
}

}  // namespace
