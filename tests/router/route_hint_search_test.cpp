// Linking route points to the road graph on scene maps: the nearest piece
// and its kind, the direction taken with and without a heading, the
// heading adopted from the current position, the layers each kind of
// point may use, jams that close a direction, the rectangle search and
// its nearest-neighbour fallback, and the router's bounded hint cache.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine_env_guard.h"
#include "navcore/assert.h"
#include "navcore/geo_math.h"
#include "navcore/router/key_point.h"
#include "navcore/router/route_hint_search.h"
#include "navcore/router/router.h"
#include "navcore/router/router_position_source.h"
#include "navcore/store2/jam_table.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/map_path.h"
#include "scene_fixture.h"
#include "support/log_capture.h"

namespace {

using namespace navcore;

constexpr float pi_f = std::numbers::pi_v<float>;
// Turns degrees into radians; headings are passed as float angles.
constexpr float deg = pi_f / 180;

// jams_ keeps the jam table reference that install returns for as long as the fixture lives.
class Route_hints : public navtest::Engine_env_test {
protected:
    // A router on the scene's database.
    Shared_ptr<Router> router_on(navtest::Road_scene& scene) {
        jams_ = install(scene.f.dataset);
        Shared_ptr<Router> router = Router::create(0);
        router->set_routing_db(scene.slot);
        return router;
    }
    // Only the point, kind, heading and flags vary between tests; the remaining arguments to
    // create_route_hint stay the same in every call.
    static Key_point link(Router& router, Map_point p, int32_t kind = Key_point::via, float heading = 0,
                          uint32_t flags = 0) {
        return router.create_route_hint(p.x, p.y, heading, 0, flags, kind, 1000, 0, -1, 0.0);
    }
    // Passes only if `call` throws E_assertion_failed whose text contains `text`; a normal return
    // counts as a failure.
    static void expect_assertion(const std::function<void()>& call, const std::string& text) {
        try {
            call();
            ADD_FAILURE() << "no assertion " << text;
        } catch (const E_assertion_failed& e) {
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
        }
    }

    Shared_ptr<Jam_table_ref> jams_;
};

TEST_F(Route_hints, NearestPieceKindAndDistance) {
    navtest::Road_scene scene(navtest::road_scene(
        R"({"highway": "residential", "line": [[0, 0], [100, 0], [200, 0]]})"));
    Shared_ptr<Router> router = router_on(scene);
    struct Case {
        const char* what;
        double east, north;
        uint32_t np_kind, ns1, ns2;
        bool u_inside;
        int32_t distance;
    } cases[] = {
        {"on the middle vertex: the second point of the first piece", 100, 0, 3, 1, 1, false, 0},
        {"on the polyline's first point", 0, 0, 1, 0, 0, false, 0},
        {"on the last point", 200, 0, 3, 2, 2, false, 0},
        {"beside the second piece", 150, -20, 2, 1, 2, true, 20},
        {"before the first point", -30, 0, 1, 0, 0, false, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Map_point p = scene.at(c.east, c.north);
        // The road runs east over 200 m with a vertex at 100. The cases expect kind 1 at the first
        // point and before it, 3 on a later vertex and 2 beside the inside of a piece; ns1 and ns2
        // are the indexes of the piece's end points and are equal on a vertex.
        Key_point kp = link(*router, p);
        ASSERT_NE(kp.road_id, 0u);
        EXPECT_EQ(kp.linked_road_id, kp.road_id);
        EXPECT_EQ(kp.hint_entry_values[0], c.np_kind);
        EXPECT_EQ(kp.hint_entry_values[3], c.ns1);
        EXPECT_EQ(kp.hint_entry_values[4], c.ns2);
        EXPECT_NEAR(int32_t(kp.hint_entry_value6), c.distance, 1);
        // At distance 0 the entry's stored coordinates are the input point itself.
        if (c.distance == 0) {
            EXPECT_EQ(int32_t(kp.hint_entry_values[1]), p.x);
            EXPECT_EQ(int32_t(kp.hint_entry_values[2]), p.y);
        }
        // The key point keeps the input coordinates whichever piece it links to.
        EXPECT_EQ(kp.x, p.x);
        EXPECT_EQ(kp.y, p.y);
        // road_length measures the whole road (200 m), not the piece.
        EXPECT_NEAR(kp.road_length, 200, 1);
        const Map_path& road = scene.objects().get_path(kp.road_id);
        EXPECT_EQ(kp.edge_a, road.forward_edge());
        EXPECT_EQ(kp.edge_b, road.backward_edge());
    }
    // u of the vertex case lies outside (0, 1).
    Shared_ptr<Global_dataset> dataset = scene.f.dataset;
    Key_point at_vertex(scene.at(100, 0).x, scene.at(100, 0).y, 0, 0, 0, 2, 1000, 0, -1, 0);
    // The search runs over the widest box. At a vertex the parameter u along the piece does not
    // fall strictly between 0 and 1.
    Hint_entry e = find_route_hint_edges(2, false, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, at_vertex, {}, 0, 0,
                                         0, scene.slot);
    ASSERT_TRUE(e.valid);
    EXPECT_FALSE(e.u > 0 && e.u < 1);
    EXPECT_EQ(e.distance, 0);
}

TEST_F(Route_hints, DirectionWithoutAHeadingFollowsTheSide) {
    struct Case {
        const char* what;
        std::string road;
        double north;
        uint8_t direction;
    } cases[] = {
        {"eastward, south of it: forward", R"("line": [[0, 0], [100, 0]])", -10, 1},
        {"eastward, north of it: backward", R"("line": [[0, 0], [100, 0]])", 10, 0},
        {"westward, north of it: forward", R"("line": [[100, 0], [0, 0]])", 10, 1},
        {"westward, south of it: forward", R"("line": [[100, 0], [0, 0]])", -10, 1},
        {"one-way eastward, north of it: the only way", R"("oneway": "yes", "line": [[0, 0], [100, 0]])", 10, 1},
        {"one-way against its points, south of it: the only way", R"("oneway": "-1", "line": [[0, 0], [100, 0]])",
         -10, 0},
    };
    // Direction 1 is forward along the road's points. On an eastward two-way road the south side
    // gives forward and the north side backward; both westward cases expect forward. A one-way
    // road leaves only its own way.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs its own road, so it builds a fresh scene and router.
        navtest::Road_scene scene(navtest::road_scene(R"({"highway": "residential", )" + c.road + "}"));
        Shared_ptr<Router> router = router_on(scene);
        Key_point kp = link(*router, scene.at(50, c.north));
        EXPECT_EQ(kp.direction, c.direction);
    }
}

TEST_F(Route_hints, HeadingPenaltyBeyondThirtyDegrees) {
    navtest::Road_scene scene(navtest::road_scene(R"({"highway": "residential", "line": [[0, 0], [100, 0]]})"));
    router_on(scene);
    // The point lies 5 m south of an eastward two-way road, so the weight without a penalty is
    // about 5.
    Map_point p = scene.at(50, -5);
    Key_point kp(p.x, p.y, 0, 0, 1, 2, 1000, 0, -1, 0);
    auto weight = [&](float heading) {
        Hint_entry e =
            find_route_hint_edges(2, false, {p.x - 5000, p.y - 5000, p.x + 5000, p.y + 5000}, kp, {}, 0, 1, heading,
                                  scene.slot);
        EXPECT_TRUE(e.valid);
        return e;
    };
    Hint_entry straight = weight(0);
    EXPECT_EQ(straight.direction, 1);
    EXPECT_NEAR(straight.weight, 5, 0.5);
    Hint_entry twenty = weight(20 * deg);
    // A heading 20 degrees off adds nothing.
    EXPECT_FLOAT_EQ(twenty.weight, straight.weight);
    Hint_entry forty = weight(40 * deg);
    EXPECT_EQ(forty.direction, 1);
    // At 40 degrees the penalty is 500 per radian of the whole angle: 500 × 40 × π / 180 ≈ 349.07.
    EXPECT_NEAR(forty.weight - straight.weight, 500 * 40 * deg, 0.01);  // about 349
    EXPECT_NEAR(forty.weight - straight.weight, 349.07, 0.01);
    // Heading west on the two-way road: backward, without a penalty.
    Hint_entry west = weight(pi_f);
    EXPECT_EQ(west.direction, 0);
    EXPECT_FLOAT_EQ(west.weight, straight.weight);
}

// Returns whatever hint the test stores in `hint`, which each case below replaces.
struct Fix_source final : Router_position_source {
    Route_hint hint;
    Route_hint current_hint() override { return hint; }
};

TEST_F(Route_hints, StartPointTakesTheHeadingOfANearbyReliableFix) {
    navtest::Road_scene scene(navtest::road_scene(R"({"highway": "residential", "line": [[0, 0], [200, 0]]})"));
    Shared_ptr<Router> router = router_on(scene);
    // North of the road: without a heading the start would link backward.
    const Map_point start = scene.at(100, 10);
    ASSERT_EQ(link(*router, start, Key_point::start).direction, 0);

    // The first fix due north at least 100 m away, and the one before it.
    int32_t far_dy = 1;
    while (map_point_distance(start.x, start.y, start.x, start.y + far_dy) < 100.0) ++far_dy;

    Shared_ptr<Fix_source> source(new Fix_source);
    router->set_position_source(source);
    struct Case {
        const char* what;
        int32_t dy;
        int32_t flags;
        double heading, last_accurate;
        uint8_t direction;
        bool adopted;
    } cases[] = {
        {"just under 100 m with a valid course east", far_dy - 1, Location_data::reliable | Location_data::course_valid,
         std::numbers::pi / 2, 0, 1, true},
        {"100 m or more", far_dy, Location_data::reliable | Location_data::course_valid, std::numbers::pi / 2, 0, 0,
         false},
        // A parked car: map matching gives it its road's direction, which
        // says nothing of the way it will leave.
        {"the last accurate heading without a course", 0, Location_data::reliable | Location_data::heading_from_mm, 0,
         std::numbers::pi / 2, 0, false},
        {"not reliable", 0, Location_data::course_valid, std::numbers::pi / 2, 0, 0, false},
        {"no heading of any kind", 0, Location_data::reliable, std::numbers::pi / 2, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Location_data here = Location_data::from_fix(start.x, start.y + c.dy, c.heading, 10, 5, c.flags);
        here.last_accurate_heading = c.last_accurate;
        source->hint.location = here;
        // The start point is the same in every case, so a cached link would skip the position
        // source; clearing the cache makes each case consult it.
        router->clear_hint_cache();
        navtest::LogCapture log;
        Key_point kp = link(*router, start, Key_point::start);
        EXPECT_EQ(kp.direction, c.direction);
        EXPECT_EQ(kp.heading_valid, c.adopted ? 1 : 0);
        // The course of π / 2 is logged as 90 degrees, and the key point stores it as the map
        // angle 0 (east), which turns the link forward.
        EXPECT_EQ(log.contains("Router::create_route_hint(): set heading to 90.0 deg."), c.adopted);
        if (c.adopted) EXPECT_NEAR(kp.heading, 0, 1e-6);  // east as a map angle
    }
    // Via points never take it.
    router->clear_hint_cache();
    source->hint.location = Location_data::from_fix(start.x, start.y, std::numbers::pi / 2, 10, 5,
                                                    Location_data::reliable | Location_data::course_valid);
    EXPECT_EQ(link(*router, start, Key_point::via).direction, 0);
}

// A hand-made road path of the given parts, two-way unless told otherwise.
Map_path road(obj_id id, std::vector<std::vector<Map_point>> parts, uint32_t passable = 3) {
    Map_path p;
    p.id = id;
    p.kind = 2;
    p.link_a = 10;
    p.link_b = 11;
    p.network_attributes[5] = passable;
    p.network_id = 7000 + id;
    for (auto& points : parts) p.parts.push_back({2, std::move(points)});
    return p;
}

TEST_F(Route_hints, ScoringRoadPathsTiesJamsAndDamagedPaths) {
    Hint_search_state state;
    state.origin = {0, 0};
    // Two roads whose pieces weigh the same: the first examined wins.
    score_road_path(state, road(1, {{{-100, 50}, {100, 50}}}));
    score_road_path(state, road(2, {{{-100, -50}, {100, -50}}}));
    ASSERT_TRUE(state.entry.valid);
    EXPECT_EQ(state.entry.road_id, 1u);
    score_road_path(state, road(3, {{{-100, 49}, {100, 49}}}));
    EXPECT_EQ(state.entry.road_id, 3u);

    // A road of two parts is skipped with its line; one without any part
    // is a damaged record.
    {
        navtest::LogCapture log;
        Hint_search_state s;
        // A road with two parts is logged and skipped; a road with no part at all fails the
        // assertion on the segment count.
        score_road_path(s, road(0x10, {{{0, 1}, {5, 1}}, {{5, 1}, {9, 1}}}));
        EXPECT_FALSE(s.entry.valid);
        EXPECT_TRUE(log.contains("Router_hint_sink(): road network path 0000000000000010 has 2 segments"));
        expect_assertion([&] { score_road_path(s, road(0x11, {})); }, "segments.size() == 1");
    }

    // A present jam record of speed 0 closes its direction; a record that
    // is not present leaves the map's passability.
    struct Case {
        const char* what;
        uint8_t forward_present, forward_speed, backward_present, backward_speed;
        bool valid;
        uint8_t direction;
    } cases[] = {
        {"no record: the side decides (north of an eastward road)", 0, 0, 0, 0, true, 0},
        {"backward jammed shut", 0, 0, 1, 0, true, 1},
        {"both shut", 1, 0, 1, 0, false, 0},
        {"forward shut, backward moving", 1, 0, 1, 20, true, 0},
        {"a record not present does not close", 0, 0, 0, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Map_path r = road(5, {{{-100, -10}, {100, -10}}});
        Shared_ptr<Jam_table> table(new Jam_table);
        Jam_table::Value& v = table->entry(r.traffic_source_id());
        v[Jam_table::forward_record] = c.forward_present;
        v[Jam_table::forward_record + 1] = c.forward_speed;
        v[Jam_table::backward_record] = c.backward_present;
        v[Jam_table::backward_record + 1] = c.backward_speed;
        Hint_search_state s;
        s.origin = {0, 0};
        s.jams = table;
        score_road_path(s, r);
        EXPECT_EQ(s.entry.valid, c.valid);
        if (c.valid) EXPECT_EQ(s.entry.direction, c.direction);
    }
}

// The rectangle search runs first; the nearest-neighbour search is logged only when the rectangle
// finds nothing.
TEST_F(Route_hints, RectangleSearchFirstNearestRoadsOnlyWhenItFindsNothing) {
    navtest::Road_scene scene(navtest::road_scene(
        R"({"highway": "residential", "line": [[0, 0], [100, 0]]},
           {"highway": "residential", "line": [[1000, 0], [1300, 300]]})"));
    Shared_ptr<Router> router = router_on(scene);
    {
        SCOPED_TRACE("150 m south of the first road: no box meets the square");
        navtest::LogCapture log;
        // The road's box lies 150 m from the point and meets no square around it, so only the
        // fallback finds it.
        Key_point kp = link(*router, scene.at(50, -150));
        EXPECT_EQ(kp.road_id, scene.path_starting_at(scene.at(0, 0)));
        EXPECT_NEAR(int32_t(kp.hint_entry_value6), 150, 1);
        EXPECT_TRUE(log.contains("nearest-neighbour search"));
    }
    {
        SCOPED_TRACE("the diagonal's box meets the square though the road is 141 m away");
        navtest::LogCapture log;
        // The point lies inside the diagonal's box (1000 to 1300 on both axes); its distance to
        // the line y = x - 1000 is |1250 - 50 - 1000| / √2 ≈ 141 m.
        Key_point kp = link(*router, scene.at(1250, 50));
        EXPECT_EQ(kp.road_id, scene.path_starting_at(scene.at(1000, 0)));
        EXPECT_NEAR(int32_t(kp.hint_entry_value6), 141, 2);
        EXPECT_FALSE(log.contains("nearest-neighbour search"));
    }
}

// The service road is 5 m from the point and the residential one 55 m. Only start points may link
// to the service layer, and finish points may do so once allow_ipm_finish is set.
TEST_F(Route_hints, LayersByKindOfPoint) {
    navtest::Road_scene scene(navtest::road_scene(
        R"({"highway": "service", "line": [[0, 0], [100, 0]]},
           {"highway": "residential", "line": [[0, 50], [100, 50]]})"));
    Shared_ptr<Router> router = router_on(scene);
    const obj_id service = scene.path_starting_at(scene.at(0, 0));
    const obj_id residential = scene.path_starting_at(scene.at(0, 50));
    const Map_point p = scene.at(50, -5);
    EXPECT_EQ(link(*router, p, Key_point::start).road_id, service);
    EXPECT_EQ(link(*router, p, Key_point::via).road_id, residential);
    EXPECT_EQ(link(*router, p, Key_point::finish).road_id, residential);
    router->set_allow_ipm_finish(true);
    // The earlier finish link of p is cached, so the cache is cleared before asking again under
    // the new setting.
    router->clear_hint_cache();
    EXPECT_EQ(link(*router, p, Key_point::finish).road_id, service);
    // Kind 4 is not among the kinds handled, and it ends in the assertion `false`.
    expect_assertion([&] { link(*router, p, 4); }, "false");
}

TEST_F(Route_hints, NoRoadInReachFailsEntryValid) {
    navtest::Road_scene scene(navtest::road_scene(R"({"highway": "service", "line": [[0, 0], [100, 0]]})"));
    Shared_ptr<Router> router = router_on(scene);
    // The only road is a service road, which a finish may not use, so no entry is valid; a start
    // links to it.
    expect_assertion([&] { link(*router, scene.at(50, 0), Key_point::finish); }, "entry.valid");
    EXPECT_NE(link(*router, scene.at(50, 0), Key_point::start).road_id, 0u);
}

TEST_F(Route_hints, LinkingWorksWithRoutingDisabled) {
    navtest::Road_scene scene(navtest::road_scene(R"({"highway": "residential", "line": [[0, 0], [100, 0]]})"));
    Shared_ptr<Router> router = router_on(scene);
    // With routing disabled, linking still works and no graph search object is created.
    set_routing_enabled(false);
    EXPECT_NE(link(*router, scene.at(50, 0)).road_id, 0u);
    EXPECT_EQ(router->crouter().get(), nullptr);
}

TEST_F(Route_hints, CacheReturnsTheStoredPointAndStaysBounded) {
    navtest::Road_scene scene(navtest::road_scene(R"({"highway": "residential", "line": [[0, 0], [400, 0]]})"));
    Shared_ptr<Router> router = router_on(scene);
    const Map_point p = scene.at(50, 5);
    Key_point first = link(*router, p);
    {
        navtest::LogCapture log;
        Key_point again = link(*router, p);
        // The same arguments hit the cache: it logs `cached` and runs no edge search, and it
        // returns the stored point unchanged.
        EXPECT_TRUE(log.contains("create_route_hint(" + std::to_string(p.x) + ", " + std::to_string(p.y) +
                                 "): cached"));
        EXPECT_FALSE(log.contains("find_route_hint_edges()"));
        EXPECT_EQ(again.road_id, first.road_id);
        EXPECT_EQ(again.hint_entry_values, first.hint_entry_values);
    }
    // Another argument is another key.
    {
        navtest::LogCapture log;
        link(*router, p, Key_point::finish);
        EXPECT_FALSE(log.contains("cached"));
    }

    // After 300 distinct keys the cache stays within its capacity, and the most recent key is
    // still held.
    for (int i = 0; i < 300; ++i) link(*router, {p.x + i, p.y + 1});
    EXPECT_LE(router->hint_cache_size(), Hint_cache::default_capacity);
    navtest::LogCapture log;
    link(*router, {p.x + 299, p.y + 1});
    EXPECT_TRUE(log.contains("cached"));

    // A new database, or a new graph search object, forgets every link.
    router->set_routing_db(scene.slot);
    EXPECT_EQ(router->hint_cache_size(), 0u);
    link(*router, p);
    EXPECT_EQ(router->hint_cache_size(), 1u);
    router->ensure_crouter();
    EXPECT_EQ(router->hint_cache_size(), 0u);
    EXPECT_EQ(router->crouter_db(), scene.slot);
}

TEST(Hint_cache, LeastRecentlyUsedLeavesFirst) {
    // The cache holds two entries. Finding a refreshes it, so inserting c evicts b, the least
    // recently used.
    Hint_cache cache(2);
    Hint_key a{1, 1}, b{2, 2}, c{3, 3};
    Key_point pa, pb, pc;
    pa.road_id = 1;
    pb.road_id = 2;
    pc.road_id = 3;
    cache.insert(a, pa);
    cache.insert(b, pb);
    ASSERT_NE(cache.find(a), nullptr);  // a is now the recent one
    cache.insert(c, pc);
    EXPECT_EQ(cache.find(b), nullptr);
    EXPECT_EQ(cache.find(a)->road_id, 1u);
    EXPECT_EQ(cache.find(c)->road_id, 3u);
    Key_point other;
    other.road_id = 9;
    // Inserting under an existing key keeps the stored point rather than replacing it.
    cache.insert(a, other);  // an existing key keeps its point
    EXPECT_EQ(cache.find(a)->road_id, 1u);
    // Floats compare as floats.
    Hint_key zero{5, 5, 0.0f}, minus_zero{5, 5, -0.0f};
    cache.insert(zero, pa);
    EXPECT_NE(cache.find(minus_zero), nullptr);
}

TEST_F(Route_hints, RouterIsPublishedAndListsRoadLayers) {
    // Two road layers and one water layer; the service feature lands in the layer named "road
    // service & parking".
    navtest::Road_scene scene(R"({"origin": [9.5, 47.1], "databases": [{"map-id": "roads", "block-size": 300,
        "languages": ["en_US"], "layers": [{"name": "road local MI", "type": 2}, {"name": "water", "type": 1}],
        "features": [{"highway": "residential", "line": [[0, 0], [100, 0]]},
                     {"highway": "service", "line": [[0, 50], [100, 50]]},
                     {"layer": "water", "line": [[0, 100], [100, 100]]}]}]})");
    Shared_ptr<Router> router = router_on(scene);
    // Creating the router publishes it in the environment.
    EXPECT_EQ(Env_ref::get().router.get(), router.get());
    std::vector<obj_id> layers = router->get_valid_layers();
    std::vector<obj_id> expected{scene.f.dataset->find_layer_by_name("road local MI"),
                                 scene.f.dataset->find_layer_by_name("road service & parking")};
    // Only road layers are listed, and the result is compared with the expected ids in sorted
    // order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(layers, expected);
}

}  // namespace
