// Map matching on scene maps: the matcher's linked search along the
// current edge and onto the edges joined to it, the main search's
// ranking, edge linking (one-way entry, foreign nodes, connectors), the
// corridor, and the per-fix rules of the map-matched position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "engine_env_guard.h"
#include "navcore/geo_math.h"
#include "navcore/router/fixed_position.h"
#include "navcore/router/map_fixed_pos.h"
#include "scene_fixture.h"
#include "support/log_capture.h"

namespace {

using namespace navcore;

constexpr float pi_f = std::numbers::pi_v<float>;
constexpr float east = 0, north = pi_f / 2, west = pi_f;

class Map_matching : public navtest::Engine_env_test {
protected:
    void SetUp() override {
        Engine_env_test::SetUp();
        saved_corridor_ = MapFixedPos_t::corridor();
        MapFixedPos_t::set_corridor(MapFixedPos_t::default_corridor_m);
    }
    void TearDown() override {
        MapFixedPos_t::set_corridor(saved_corridor_);
        Engine_env_test::TearDown();
    }
    std::unique_ptr<navtest::Road_scene> scene(const std::string& features) {
        auto s = std::make_unique<navtest::Road_scene>(navtest::road_scene(features));
        install(s->f.dataset);
        return s;
    }
    static std::vector<obj_id> ids(const CFixedPosition& m) {
        std::vector<obj_id> out;
        for (const Mm_edge& e : m.candidates()) out.push_back(e.edge_id);
        return out;
    }
    static bool has(const CFixedPosition& m, obj_id id) {
        std::vector<obj_id> all = ids(m);
        return std::find(all.begin(), all.end(), id) != all.end();
    }
    // Matches p with a valid heading; the matched path.
    static obj_id match(CFixedPosition& m, Map_point p, float heading, bool use_heading = true) {
        return m.match(p, heading, use_heading);
    }

    float saved_corridor_ = 0;
};

TEST_F(Map_matching, FirstPositionGoesToTheMainSearchThenEdgesAreLinked) {
    auto s = scene(R"({"highway": "residential", "line": [[0, 0], [100, 0]]},
                      {"highway": "residential", "line": [[100, 0], [200, 0]]},
                      {"highway": "residential", "line": [[100, 0], [100, 100]]},
                      {"highway": "residential", "line": [[0, 300], [100, 300]]})");
    const obj_id a = s->path_starting_at(s->at(0, 0)), c = s->path_starting_at(s->at(100, 0));
    CFixedPosition m;
    Map_point p = s->at(50, 3);
    float heading = east;
    EXPECT_FALSE(m.linked_search(p, heading, true));  // nothing listed yet
    navtest::LogCapture log;
    EXPECT_EQ(m.match(p, heading, true), a);
    EXPECT_TRUE(log.contains("main_search_inserter::insert("));
    EXPECT_TRUE(log.contains("      begin is linked"));
    // Snapped onto the road (single precision), heading east.
    EXPECT_NEAR(p.y, s->at(50, 0).y, 16);
    EXPECT_NEAR(p.x, s->at(50, 0).x, 1);
    EXPECT_FLOAT_EQ(heading, east);
    // The match first, then the two edges joined at its end; the far road
    // is no candidate.
    std::vector<obj_id> listed = ids(m);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0], a);
    EXPECT_TRUE(has(m, c));
    EXPECT_FALSE(has(m, s->path_starting_at(s->at(0, 300))));
    for (const Mm_edge& e : m.candidates())
        if (e.edge_id != a) EXPECT_EQ(e.link_end, Mm_edge::end_end);
}

TEST_F(Map_matching, FarFromEveryRoadNothingMatchesAndTheCandidatesStay) {
    // The diagonal's box holds the position, 150 m from the road itself.
    auto s = scene(R"({"highway": "residential", "line": [[1000, 0], [1300, 300]]})");
    const obj_id diagonal = s->path_starting_at(s->at(1000, 0));
    CFixedPosition m;
    const Map_point raw = s->at(1250, 38);
    Map_point p = raw;
    float heading = east;
    EXPECT_EQ(m.match(p, heading, true), 0u);
    EXPECT_EQ(p, raw);
    EXPECT_FLOAT_EQ(heading, east);
    ASSERT_EQ(ids(m), std::vector<obj_id>{diagonal});
    EXPECT_NEAR(m.candidates().front().dist / s->units_per_metre, 150, 2);
    // The next position starts from them: the linked search fails on the
    // corridor and the main search finds the road near the new position.
    Map_point near = s->at(1105, 100);
    EXPECT_EQ(m.match(near, heading, false), diagonal);
}

TEST_F(Map_matching, DrivingPastTheEndOntoAJoinedEdge) {
    auto s = scene(R"({"highway": "residential", "line": [[0, 0], [100, 0]]},
                      {"highway": "residential", "line": [[100, 0], [200, 0]]},
                      {"highway": "residential", "line": [[100, 0], [100, 100]]})");
    const obj_id a = s->path_starting_at(s->at(0, 0));
    obj_id onward = 0, up = 0;
    {
        CFixedPosition probe;
        match(probe, s->at(150, 1), east);
        onward = probe.candidates().front().edge_id;
        match(probe, s->at(101, 60), north);
        up = probe.candidates().front().edge_id;
    }
    ASSERT_NE(onward, a);
    ASSERT_NE(up, onward);

    struct Case {
        const char* what;
        double east, north;
        float heading;
        obj_id expected;
    } cases[] = {
        {"beyond the end heading east: the edge straight on", 104, 1, east, onward},
        {"beyond the end heading north: the edge to the left", 101, 4, north, up},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFixedPosition m;
        ASSERT_EQ(match(m, s->at(50, 1), east), a);
        // Near the end: still on the edge, which now competes among the
        // edges joined at its end.
        ASSERT_EQ(match(m, s->at(95, 1), east), a);
        EXPECT_EQ(m.candidates().front().pos_class, 2);
        EXPECT_EQ(m.candidates().front().link_end, Mm_edge::end_end);
        navtest::LogCapture log;
        EXPECT_EQ(match(m, s->at(c.east, c.north), c.heading), c.expected);
        EXPECT_TRUE(log.contains(" linked_edge_less sorted"));
        EXPECT_FALSE(log.contains("main_search_inserter"));  // settled by the linked search
        // Trimmed to the new edge and linked again: the old edge is joined.
        EXPECT_EQ(m.candidates().front().edge_id, c.expected);
        EXPECT_TRUE(has(m, a));
    }
}

TEST_F(Map_matching, OneWayEdgesAgainstTheHeadingAndEnteredOnlyAtTheirStart) {
    auto s = scene(R"({"highway": "residential", "oneway": "yes", "line": [[0, 0], [100, 0]]},
                      {"highway": "residential", "oneway": "yes", "line": [[200, 0], [100, 0]]},
                      {"highway": "residential", "oneway": "yes", "line": [[100, 0], [100, -100]]})");
    const obj_id a = s->path_starting_at(s->at(0, 0));
    const obj_id into = s->path_starting_at(s->at(200, 0));
    const obj_id out = s->path_starting_at(s->at(100, 0));
    CFixedPosition m;
    ASSERT_EQ(match(m, s->at(50, 2), east), a);
    // The one-way road ending where this one ends cannot be entered here.
    EXPECT_FALSE(has(m, into));
    EXPECT_TRUE(has(m, out));

    // Heading west on the eastbound one-way: the linked search fails even
    // when the heading is not valid, and the main search takes over.
    for (bool use_heading : {false, true}) {
        SCOPED_TRACE(use_heading);
        CFixedPosition again;
        ASSERT_EQ(match(again, s->at(50, 2), east), a);
        Map_point p = s->at(60, 2);
        float heading = west;
        EXPECT_FALSE(again.linked_search(p, heading, use_heading));
        navtest::LogCapture log;
        Map_point q = s->at(60, 2);
        float h = west;
        // Without a valid heading the nearest road; with it the westbound
        // one ranks level (nearer, but heading the wrong way) and wins on
        // its heading.
        EXPECT_EQ(again.match(q, h, use_heading), use_heading ? into : a);
        EXPECT_TRUE(log.contains("main_search_inserter::insert("));
    }
}

TEST_F(Map_matching, TheCorridorBoundsTheLinkedSearch) {
    auto s = scene(R"({"highway": "residential", "line": [[0, 0], [200, 0]]})");
    const obj_id a = s->path_starting_at(s->at(0, 0));
    struct Case {
        double north;
        float corridor;
        bool linked;
    } cases[] = {{61, 60, false}, {59, 60, true}, {61, 62, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.north);
        MapFixedPos_t::set_corridor(c.corridor);
        CFixedPosition m;
        ASSERT_EQ(match(m, s->at(50, 0), east), a);
        Map_point p = s->at(80, c.north);
        float heading = east;
        EXPECT_EQ(m.linked_search(p, heading, true), c.linked);
    }
}

TEST_F(Map_matching, LinkingSkipsListedAndForeignEdgesAndGoesThroughConnectors) {
    auto s0 = std::make_unique<navtest::Road_scene>(navtest::road_scene("{\"highway\": \"residential\", \"line\": [[0, 0], [1, 0]]}"));
    const double unit = 1 / s0->units_per_metre;  // one map unit in metres
    s0.reset();
    const std::string k_end = std::to_string(100 + 5 * unit);
    auto s = scene(R"({"highway": "residential", "line": [[0, 0], [100, 0]]},
                      {"highway": "residential", "line": [[100, 0], [)" + k_end + R"(, 0]]},
                      {"highway": "residential", "line": [[)" + k_end + R"(, 0], [)" + k_end + R"(, 100]]},
                      {"highway": "residential", "line": [[103, 5], [200, 50]]})");
    const obj_id a = s->path_starting_at(s->at(0, 0));
    const obj_id beyond = s->path_starting_at(s->at(100 + 5 * unit, 0.5));
    const obj_id foreign = s->path_starting_at(s->at(103, 5));
    navtest::LogCapture log;
    CFixedPosition m;
    ASSERT_EQ(match(m, s->at(50, 1), east), a);
    EXPECT_TRUE(log.contains("     not linked"));
    EXPECT_FALSE(has(m, foreign));
    // The connector is linked at the edge's end, and what lies beyond it.
    EXPECT_EQ(m.candidates().size(), 3u);
    EXPECT_TRUE(has(m, beyond));
    EXPECT_TRUE(log.contains(": already inserted"));
    for (const Mm_edge& e : m.candidates())
        if (e.edge_id != a) EXPECT_EQ(e.link_end, Mm_edge::end_end);
}

TEST_F(Map_matching, LeavingTheEdgeSidewaysOntoAJoinedEdge) {
    // A road leaves the current edge's end at 22 degrees: driving on it,
    // the position still projects inside the current edge, within the
    // corridor. A joined edge more than 10 m nearer, heading within a
    // right angle, takes over; a nearer one-way driven against its
    // direction does not.
    const float along = std::atan2(120.0f, 300.0f);
    struct Case {
        const char* what;
        bool oneway;
        double east, north;
        float heading;
        bool on_branch;
    } cases[] = {
        {"on the branch, 40 m from the edge", false, 100, 40, along, true},
        {"13 m from the branch, 26 m from the edge", false, 100, 26, along, true},
        {"17 m from the branch, 22 m from the edge", false, 100, 22, along, false},
        {"beside the edge", false, 100, 8, east, false},
        {"on a one-way branch driven against it", true, 100, 40, along + pi_f, false},
        {"on a one-way branch driven along it", true, 100, 40, along, true},
    };
    for (bool oneway : {false, true}) {
        auto s = scene(std::string(R"({"highway": "residential", "line": [[300, 0], [0, 0]]},
                         {"highway": "residential", )") +
                       (oneway ? R"("oneway": "yes", )" : "") + R"("line": [[0, 0], [300, 120]]})");
        const obj_id edge = s->path_starting_at(s->at(300, 0));
        const obj_id branch = s->path_starting_at(s->at(0, 0));
        ASSERT_NE(edge, branch);
        for (const Case& c : cases) {
            if (c.oneway != oneway) continue;
            SCOPED_TRACE(c.what);
            CFixedPosition m;
            ASSERT_EQ(match(m, s->at(150, 1), east), edge);
            ASSERT_TRUE(has(m, branch));
            navtest::LogCapture log;
            EXPECT_EQ(match(m, s->at(c.east, c.north), c.heading), c.on_branch ? branch : edge);
            EXPECT_FALSE(log.contains("main_search_inserter"));  // settled by the linked search
            EXPECT_EQ(log.contains(" nearer joined edge "), c.on_branch);
        }
    }
}

TEST_F(Map_matching, ThroughAShortJunctionPieceToTheRoadsBeyondIt) {
    // The edge ends at a 3 m piece leading to the road east; a road joined
    // at the edge's end runs 3-8 m beside that road. Linking goes through
    // the piece, so a position on the road beyond it matches that road.
    auto s = scene(R"({"highway": "residential", "line": [[0, 0], [100, 0]]},
                      {"highway": "residential", "line": [[100, -3], [100, 0]]},
                      {"highway": "residential", "line": [[200, -3], [100, -3]]},
                      {"highway": "residential", "oneway": "yes", "line": [[100, 0], [200, 5]]})");
    const obj_id edge = s->path_starting_at(s->at(0, 0));
    const obj_id piece = s->path_starting_at(s->at(100, -3));
    const obj_id beyond = s->path_starting_at(s->at(200, -3));
    const obj_id beside = s->path_starting_at(s->at(100, 0));
    ASSERT_EQ(std::set<obj_id>({edge, piece, beyond, beside}).size(), 4u);
    struct Case {
        const char* what;
        double east, north;
        float heading;
        obj_id expected;
    } cases[] = {
        {"on the road beyond the piece", 108, -3, east, beyond},
        {"on the piece", 100.3, -1.5, -north, piece},
        {"on the road beside", 150, 2.5, std::atan2(5.0f, 100.0f), beside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFixedPosition m;
        ASSERT_EQ(match(m, s->at(50, 0.5), east), edge);
        ASSERT_EQ(match(m, s->at(95, 0.5), east), edge);
        for (const Mm_edge& e : m.candidates())
            if (e.edge_id == beyond) EXPECT_EQ(e.link_end, Mm_edge::end_end);
        ASSERT_TRUE(has(m, beyond));
        navtest::LogCapture log;
        EXPECT_EQ(match(m, s->at(c.east, c.north), c.heading), c.expected);
        EXPECT_FALSE(log.contains("main_search_inserter"));
    }
}

TEST_F(Map_matching, MainSearchRanksByDistanceAndHeading) {
    // A road 10 m north running east, one 20 m east running north.
    auto s = scene(R"({"highway": "residential", "line": [[-50, 10], [50, 10]]},
                      {"highway": "residential", "line": [[20, -50], [20, 50]]})");
    const obj_id along_east = s->path_starting_at(s->at(-50, 10));
    const obj_id along_north = s->path_starting_at(s->at(20, -50));
    struct Case {
        const char* what;
        float heading;
        bool use_heading;
        obj_id expected;
    } cases[] = {
        {"heading north: equal ranks, the heading order decides", north, true, along_north},
        {"heading east: the nearer one scores best too", east, true, along_east},
        {"no valid heading: distance alone", north, false, along_east},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFixedPosition m;
        Map_point p = s->at(0, 0);
        float h = c.heading;
        ASSERT_TRUE(m.main_search(p, h, c.use_heading));
        EXPECT_EQ(m.candidates().front().edge_id, c.expected);
    }
}

TEST_F(Map_matching, MatchedPositionPerFix) {
    auto s = scene(R"({"highway": "residential", "line": [[0, 0], [400, 0]]},
                      {"highway": "residential", "line": [[1000, 0], [1300, 300]]})");
    const obj_id road = s->path_starting_at(s->at(0, 0));
    const obj_id diagonal = s->path_starting_at(s->at(1000, 0));
    const float min_speed = 0.55f;

    {
        SCOPED_TRACE("the first fix is matched whatever the speed");
        MapFixedPos_t fp({});
        EXPECT_EQ(fp.update(s->at(50, 3).x, s->at(50, 3).y, east, 0, min_speed, true), road);
        EXPECT_NEAR(fp.snapped_point().y, s->at(50, 0).y, 16);
        ASSERT_NE(fp.current_match(), nullptr);
        EXPECT_EQ(fp.current_match()->edge_id, road);
    }
    {
        SCOPED_TRACE("standing still");
        MapFixedPos_t fp({});
        Map_point p = s->at(100, 2);
        ASSERT_EQ(fp.update(p.x, p.y, east, 10, min_speed, true), road);
        const Map_point matched = fp.snapped_point();
        for (double wander : {5.0, -5.0, 3.0}) {
            Map_point q = s->at(100 + wander, 2);
            EXPECT_EQ(fp.update(q.x, q.y, north, 0.1f, min_speed, true), road);
            EXPECT_EQ(fp.snapped_point(), matched);
            EXPECT_FLOAT_EQ(fp.direction(), east);
            EXPECT_EQ(fp.last_input(), q);
        }
        Map_point jump = s->at(170, 2);
        EXPECT_EQ(fp.update(jump.x, jump.y, north, 0.1f, min_speed, true), road);
        EXPECT_NEAR(fp.snapped_point().x, s->at(170, 0).x, 1);
    }
    {
        SCOPED_TRACE("no accuracy while moving holds everything");
        MapFixedPos_t fp({});
        Map_point p = s->at(100, 2);
        ASSERT_EQ(fp.update(p.x, p.y, east, 10, min_speed, true), road);
        Map_point far = s->at(1250, 38);
        EXPECT_EQ(fp.update(far.x, far.y, west, 3, min_speed, false), road);
        EXPECT_EQ(fp.last_input(), p);
        EXPECT_FLOAT_EQ(fp.raw_speed(), 10);
        EXPECT_FLOAT_EQ(fp.raw_heading(), east);
    }
    {
        SCOPED_TRACE("slow: matched with the previous heading");
        MapFixedPos_t fp({});
        Map_point p = s->at(100, 2);
        ASSERT_EQ(fp.update(p.x, p.y, east, 10, min_speed, true), road);
        Map_point q = s->at(103, 2);
        EXPECT_EQ(fp.update(q.x, q.y, north, 0.5f, min_speed, true), road);
        EXPECT_NEAR(fp.snapped_point().x, s->at(103, 0).x, 1);
        EXPECT_FLOAT_EQ(fp.direction(), east);
    }
    {
        SCOPED_TRACE("120 m from the nearest road");
        MapFixedPos_t fp({});
        Map_point far = s->at(1250, 80);
        EXPECT_EQ(fp.update(far.x, far.y, east, 10, min_speed, true), 0u);
        EXPECT_EQ(fp.snapped_point(), far);  // the caller shows the raw position
        ASSERT_NE(fp.current_match(), nullptr);
        EXPECT_EQ(fp.current_match()->edge_id, diagonal);
    }
}

int matchers_deleted = 0;
struct Counted_matcher : MapFixedPos_t {
    using MapFixedPos_t::MapFixedPos_t;
    ~Counted_matcher() override { ++matchers_deleted; }
};

TEST_F(Map_matching, CorridorSettingAndDeletionThroughTheBase) {
    MapFixedPos_t::set_corridor(45);
    MapFixedPos_t::take_corridor_setting(0);
    EXPECT_FLOAT_EQ(MapFixedPos_t::corridor(), 45);
    MapFixedPos_t::take_corridor_setting(30);
    EXPECT_FLOAT_EQ(MapFixedPos_t::corridor(), 30);

    auto s = scene(R"({"highway": "residential", "line": [[0, 0], [100, 0]]},
                      {"highway": "residential", "line": [[100, 0], [200, 0]]})");
    MapFixedPos_t* fp = new Counted_matcher({1, 2});
    fp->update(s->at(50, 0).x, s->at(50, 0).y, east, 10, 0.55f, true);
    EXPECT_GE(fp->candidates().size(), 2u);
    delete fp;  // the candidates go with it (the leak checker would tell)
    EXPECT_EQ(matchers_deleted, 1);
}

}  // namespace
