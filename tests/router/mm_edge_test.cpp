// Map-matching candidates: projecting a point onto a segment in single
// precision, evaluating a candidate's polyline against a position and a
// heading, the polyline read from a road path in its drivable direction,
// and the orderings of the candidate list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "navcore/assert.h"
#include "navcore/router/mm_edge.h"
#include "navcore/router/routing_params.h"
#include "scene_fixture.h"

namespace {

using namespace navcore;

// Expected headings are built from this single-precision pi, so they are compared against float
// values rather than double ones.
constexpr float pi_f = std::numbers::pi_v<float>;

// Goes through set() rather than filling fields, because set() is what derives len2 and angle,
// which the later checks read.
Mm_segment segment(Map_point a, Map_point b) {
    Mm_segment s;
    s.set(a, b);
    return s;
}

// A candidate over the given points; two-way unless told otherwise.
Mm_edge candidate(std::vector<Map_point> points, bool forward = true, bool backward = true) {
    // evaluate() works only on the segments built here, so this id is never looked up.
    Mm_edge e(0x1000000000000001ull);
    e.forward_allowed = forward;
    e.backward_allowed = backward;
    // One segment for each consecutive pair of points: three points give two segments, and fewer
    // than two points give none.
    for (size_t i = 0; i + 1 < points.size(); ++i) e.segments.push_back(segment(points[i], points[i + 1]));
    return e;
}

// Every case projects onto a 10000-unit eastward segment, so t is x/10000. kind is 0 when clamped
// to the start, 1 when on the segment and 2 when clamped to the end. The tolerance lies between 9
// and 10 units here: t -0.0005 and 1.0009 stay on the segment with distance 0, while t -0.002 and
// 1.001 clamp and measure to the end point (20 and 10).
TEST(Mm_segment, ProjectionClampsOnlyBeyondATolerance) {
    struct Case {
        int32_t x, y;
        int32_t kind;
        float t;
        int32_t proj_x;
        float dist;
    } cases[] = {
        {-5, 0, 1, -0.0005f, -5, 0},      // just before the start: still on it
        {-20, 0, 0, 0, 0, 20},             // clamped to the start
        {10009, 0, 1, 1.0009f, 10009, 0},  // just beyond the end: still on it
        {10010, 0, 2, 1, 10000, 10},       // clamped to the end
        {2500, -30, 1, 0.25f, 2500, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x));
        Mm_segment s = segment({0, 0}, {10000, 0});
        s.project(c.x, c.y);
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_FLOAT_EQ(s.t, c.t);
        EXPECT_EQ(s.proj_x, c.proj_x);
        EXPECT_EQ(s.proj_y, 0);
        EXPECT_FLOAT_EQ(s.dist, c.dist);
    }

    // The projected point is truncated toward zero; the distance is taken
    // from the exact one.
    Mm_segment s = segment({0, 0}, {-4, -2});
    // len2 is the squared length, 4*4 + 2*2 = 20, and angle is atan2(dy, dx) of the segment's
    // direction.
    EXPECT_FLOAT_EQ(s.len2, 20);
    EXPECT_FLOAT_EQ(s.angle, float(std::atan2(-2.0, -4.0)));
    // t = ((-1)(-4) + 0(-2)) / 20 = 0.2. The exact foot is (-0.8, -0.4), which truncates to (0,
    // 0). The distance from (-1, 0) to that exact foot is sqrt(0.04 + 0.16) = sqrt(0.2).
    s.project(-1, 0);
    EXPECT_EQ(s.kind, 1);
    EXPECT_FLOAT_EQ(s.t, 0.2f);
    EXPECT_EQ(s.proj_x, 0);
    EXPECT_EQ(s.proj_y, 0);
    EXPECT_NEAR(s.dist, std::sqrt(0.2f), 1e-6);

    // Two equal points: the distance to the point, the previous t kept.
    Mm_segment point = segment({7, 7}, {7, 7});
    // t is set beforehand to show that a zero-length segment leaves it untouched instead of
    // dividing by len2 = 0.
    point.t = 0.25f;
    point.project(10, 11);
    EXPECT_EQ(point.kind, 1);
    // From (10, 11) to (7, 7) is sqrt(3*3 + 4*4) = 5.
    EXPECT_FLOAT_EQ(point.dist, 5);
    EXPECT_FLOAT_EQ(point.t, 0.25f);
    EXPECT_EQ(point.proj_x, 7);
    EXPECT_EQ(point.proj_y, 7);
}

// (100, 10) lies 10 units from the shared corner, which is the end of segment 0 and the start of
// segment 1. pos_class 1 shows that the end of a segment that is not the last is not counted as
// the end of the line.
TEST(Mm_edge, NearestSegmentAndPositionClass) {
    // Of two equally near segments the earlier wins.
    Mm_edge corner = candidate({{0, 0}, {100, 0}, {200, 0}});
    corner.evaluate(100, 10, 0, false, false);
    EXPECT_EQ(corner.nearest, 0);
    EXPECT_FLOAT_EQ(corner.dist, 10);
    EXPECT_EQ(corner.pos_class, 1);

    struct Case {
        std::vector<Map_point> line;
        int32_t x;
        int32_t nearest, pos_class, off_end;
    } cases[] = {
        {{{0, 0}, {1000, 0}, {2000, 0}}, 100, 0, 0, 0},   // beside the first segment at t 0.1
        {{{0, 0}, {1000, 0}, {2000, 0}}, -50, 0, 0, 1},   // before the start
        {{{0, 0}, {1000, 0}, {2000, 0}}, 1900, 1, 2, 0},  // beside the last at t 0.9
        {{{0, 0}, {1000, 0}, {2000, 0}}, 2050, 1, 2, 1},  // beyond the end
        {{{0, 0}, {1000, 0}, {2000, 0}}, 500, 0, 1, 0},
        {{{0, 0}, {1000, 0}}, 190, 0, 0, 0},              // one segment: below 0.2
        {{{0, 0}, {1000, 0}}, 210, 0, 1, 0},
        {{{0, 0}, {1000, 0}}, 790, 0, 1, 0},
        {{{0, 0}, {1000, 0}}, 810, 0, 2, 0},              // above 0.8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.line.size()) + " points, x " + std::to_string(c.x));
        Mm_edge e = candidate(c.line);
        // The point lies 5 units off the line, with both the heading and the side rules off. For
        // the single segment, the class boundaries sit between t 0.19 and 0.21 and between 0.79
        // and 0.81. off_end is set only when the projection is clamped beyond the tolerance.
        e.evaluate(c.x, 5, 0, false, false);
        EXPECT_EQ(e.nearest, c.nearest);
        EXPECT_EQ(e.pos_class, c.pos_class);
        EXPECT_EQ(e.off_end, c.off_end);
    }
}

// Along an eastward road from (0,0) to (1000,0), direction 1 means travelling with the points
// (heading 0) and 0 means against them (heading pi). The score is (1 - cos(given heading -
// candidate heading)) * 1000, truncated, and it is computed even when use_heading is off. A
// heading within a quarter turn of east picks direction 1 and overrides the side rule. A one-way
// road forces direction 1, so a heading of pi scores 2000.
TEST(Mm_edge, DirectionOfTravelAndHeadingScore) {
    struct Case {
        const char* what;
        bool backward_allowed;
        int32_t y;
        float heading;
        bool use_heading, use_side;
        uint8_t direction_before;
        uint8_t direction;
        int32_t score;
    } cases[] = {
        {"south of an eastward road: travelling east", true, -3, 0, false, true, 0, 1, 0},
        {"north of it: travelling west", true, 3, 0, false, true, 1, 0, 2000},
        {"heading nearly along", true, 3, 0.3f, true, true, 0, 1, int32_t((1 - std::cos(0.3f)) * 1000.0)},
        {"heading across, to the left", true, -3, 2.0f, true, true, 1, 0, int32_t((1 - std::cos(2.0f - pi_f)) * 1000.0)},
        {"heading across, to the right", true, -3, -2.0f, true, false, 1, 0, int32_t((1 - std::cos(-2.0f + pi_f)) * 1000.0)},
        {"heading past three quarters of a turn", true, 3, 5.0f, true, false, 0, 1, int32_t((1 - std::cos(5.0f)) * 1000.0)},
        {"neither rule: direction 0 stays", true, -3, 0, false, false, 0, 0, 2000},
        {"neither rule: direction 1 stays", true, 3, 0, false, false, 1, 1, 0},
        {"one-way: always along", false, 3, pi_f, true, true, 0, 1, 2000},
        {"one-way, right angle", false, 3, pi_f / 2, true, true, 0, 1, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mm_edge e = candidate({{0, 0}, {1000, 0}}, true, c.backward_allowed);
        e.direction = c.direction_before;
        e.evaluate(500, c.y, c.heading, c.use_heading, c.use_side);
        EXPECT_EQ(e.direction, c.direction);
        // The candidate's heading is the segment angle, turned by pi when travelling against the
        // points.
        EXPECT_FLOAT_EQ(e.heading, c.direction ? 0.0f : pi_f);
        EXPECT_EQ(e.score, c.score);
    }

    // Turning a heading by pi keeps it in [-pi, pi].
    Mm_edge west = candidate({{1000, 0}, {0, 0}});
    // This road's angle is atan2(0, -1000) = pi. The same south position that gave direction 1 on
    // the eastward road gives 0 here, because the side is judged against the segment's own
    // direction. Turning pi by pi yields 0 rather than 2pi, and that matches heading 0, so the
    // score is 0.
    west.evaluate(500, -3, 0, false, true);  // north of a westward road
    EXPECT_EQ(west.direction, 0);
    EXPECT_FLOAT_EQ(west.heading, pi_f - pi_f);
    EXPECT_EQ(west.score, 0);
}

TEST(Mm_edge, Orderings) {
    auto make = [](int id, int32_t link_end, uint8_t off_end, int32_t score, float dist) {
        Mm_edge e{obj_id(id)};
        e.link_end = link_end;
        e.off_end = off_end;
        e.score = score;
        e.dist = dist;
        e.rank = 10 - id;
        return e;
    };
    // Fields are (id, link_end, off_end, score, dist), with rank = 10 - id. Ids 1, 4, 5, 6 and 7
    // end at link 2, and ids 4, 7 and 8 lie off their ends.
    std::vector<Mm_edge> list = {
        make(1, 2, 0, 500, 50), make(2, 0, 0, 0, 1),   make(3, 3, 0, 0, 2), make(4, 2, 1, 0, 1),
        make(5, 2, 0, 500, 10), make(6, 2, 0, 100, 90), make(7, 2, 1, 0, 0.5f), make(8, 0, 1, 0, 0.1f),
    };
    auto ids = [](const std::vector<Mm_edge>& v) {
        std::vector<int> out;
        for (const Mm_edge& e : v) out.push_back(int(e.edge_id));
        return out;
    };

    std::vector<Mm_edge> linked = list;
    // Linked ids within their polylines are 6, 5 and 1. Score 100 puts 6 first even though it lies
    // 90 away, and then the tie at 500 goes to the nearer 5 (10 before 50). Ties on score
    // elsewhere also go by distance: 7 (0.5) before 4 (1), and 2 (1) before 3 (2).
    std::stable_sort(linked.begin(), linked.end(), linked_edge_less{2});
    // Linked at the end first (even when farther), within their polylines
    // before off their ends; then the rest the same way.
    EXPECT_EQ(ids(linked), (std::vector<int>{6, 5, 1, 7, 4, 2, 3, 8}));

    std::vector<Mm_edge> scored = list;
    // Ascending score and then distance: the five at score 0 run from 0.1 to 2, and 2 and 4 tie at
    // distance 1, so they keep their list order.
    std::stable_sort(scored.begin(), scored.end(), by_score);
    EXPECT_EQ(ids(scored), (std::vector<int>{8, 7, 2, 4, 3, 6, 5, 1}));

    std::vector<Mm_edge> near = list;
    // Distance alone decides: 0.1, 0.5, 1, 1, 2, 10, 50, 90.
    std::stable_sort(near.begin(), near.end(), by_distance);
    EXPECT_EQ(ids(near), (std::vector<int>{8, 7, 2, 4, 3, 5, 1, 6}));

    std::vector<Mm_edge> ranked = list;
    // rank is 10 - id, so ascending rank reverses the ids.
    std::stable_sort(ranked.begin(), ranked.end(), by_rank);
    EXPECT_EQ(ids(ranked), (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1}));
}

class Mm_edge_geometry : public navtest::Routing_state_test {};

TEST_F(Mm_edge_geometry, PolylineRunsTheDrivableWayAndOffsetsFromTheFirstStoredPoint) {
    // The first road is one-way against its stored points. The second is two-way. Both are 100 m
    // east and then 50 m north.
    navtest::Road_scene scene(navtest::road_scene(
        R"({"highway": "residential", "oneway": "-1", "line": [[0, 0], [100, 0], [100, 50]]},
           {"highway": "residential", "line": [[0, 200], [100, 200], [100, 250]]})"));
    double m = scene.units_per_metre;

    struct Case {
        const char* what;
        navcore::Map_point first;
        bool forward, backward;
        double east, north;   // the position
        int32_t nearest;
        double offset_m;      // from the first stored point
    } cases[] = {
        {"one-way against its points, first stored segment", scene.at(0, 0), false, true, 40, 2, 1, 40},
        {"one-way against its points, second stored segment", scene.at(0, 0), false, true, 102, 20, 0, 120},
        {"two-way, first segment", scene.at(0, 200), true, true, 40, 202, 0, 40},
        {"two-way, second segment", scene.at(0, 200), true, true, 102, 220, 1, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mm_edge e(scene.path_starting_at(c.first));
        ASSERT_NE(e.edge_id, 0u);
        // Preset to 0 to show that load_geometry sets direction 1 for whichever way the polyline
        // runs.
        e.direction = 0;
        e.load_geometry(scene.objects());
        const Map_path& path = scene.objects().get_path(e.edge_id);
        const std::vector<Map_point>& pts = path.parts.at(0).points;
        ASSERT_EQ(pts.size(), 3u);
        EXPECT_EQ(e.forward_allowed, c.forward);
        EXPECT_EQ(e.backward_allowed, c.backward);
        EXPECT_EQ(e.direction, 1);
        // The nodes stay those of the stored path, even when the segments run reversed.
        EXPECT_EQ(e.begin_node, path.begin_node());
        EXPECT_EQ(e.end_node, path.end_node());
        EXPECT_GE(e.begin_node, 0);
        ASSERT_EQ(e.segments.size(), 2u);
        // Reversed: the first segment starts at the last stored point.
        Map_point start = c.forward ? pts[0] : pts[2];
        Map_point middle = pts[1];
        EXPECT_EQ(e.segments[0].x0, start.x);
        EXPECT_EQ(e.segments[0].y0, start.y);
        EXPECT_EQ(e.segments[1].x0, middle.x);
        EXPECT_EQ(e.segments[1].y0, middle.y);
        EXPECT_FLOAT_EQ(e.total_len, e.segments[0].len + e.segments[1].len);
        EXPECT_NEAR(e.total_len / m, 150, 0.5);

        Map_point p = scene.at(c.east, c.north);
        e.evaluate(p.x, p.y, 0, false, false);
        EXPECT_EQ(e.nearest, c.nearest);
        // For the one-way at (102, 20), the position lies 30 m along the reversed line from (100,
        // 50). The offset is taken from the first stored point instead: 150 - 30 = 120.
        EXPECT_NEAR(e.offset_along() / m, c.offset_m, 0.5);
    }
}

// Two parts and no parts fail the one-part check. A single part with one point yields no segment
// and fails the segment count check.
TEST(Mm_edge, PathsThatAreNotOneLineOfTwoPointsAreRefused) {
    struct Case {
        std::vector<std::vector<Map_point>> parts;
        const char* check;
    } cases[] = {
        {{{{0, 0}, {10, 0}}, {{20, 0}, {30, 0}}}, "segments.size() == 1"},
        {{}, "segments.size() == 1"},
        {{{{0, 0}}}, "segCount > 0"},
    };
    for (const Case& c : cases) {
        Map_path path;
        for (const auto& points : c.parts) path.parts.push_back({0, points});
        Mm_edge e(1);
        try {
            e.load_geometry(path);
            // ADD_FAILURE rather than FAIL, so that the remaining cases still run.
            ADD_FAILURE() << "accepted " << c.parts.size() << " parts";
        } catch (const E_assertion_failed& error) {
            EXPECT_NE(std::string(error.what()).find(c.check), std::string::npos) << error.what();
        }
    }
}

}  // namespace
