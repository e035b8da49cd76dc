// Linking positions to a computed route: the nearest piece of a segment,
// the offset along the route in either direction of travel, and the
// choice of the nearest candidates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "navcore/assert.h"
#include "navcore/geo_math.h"
#include "navcore/router/route.h"
#include "navcore/router/route_linking.h"

namespace {

using namespace navcore;

// An L-shaped piece near 47 N: east 1000 units, then north 1000 units.
const Map_point base{56670000, 319290000};
// dx and dy are offsets from base in map units.
Map_point at(int32_t dx, int32_t dy) { return {base.x + dx, base.y + dy}; }

// Expected offsets and norm distances go through the same map_point_distance, so they match the
// code under test to within 1e-6.
double metres(Map_point a, Map_point b) { return map_point_distance(a.x, a.y, b.x, b.y); }

// Builds a one-segment route piece that owns the given points. Direction 1 travels along the
// points' order and 0 against it, as the cases below show.
Route_segment segment(std::vector<Map_point> points, double start, uint8_t direction) {
    Route_segment s;
    s.path = Shared_ptr<Edge_geometry>(new Edge_geometry);
    s.path->id = 0x1000000000000077ull;
    s.path->own_points = std::move(points);
    s.start = start;
    s.direction = direction;
    return s;
}

Location_data position(Map_point p) { return Location_data(p.x, p.y, 50.0); }

// Along the points, the offset is start plus the path length from the first point to the foot of
// the perpendicular. Against them, it is start plus the path length from the foot to the last
// point. For example, against at (300, 0) it is 500 + second + 700 units of the first piece.
TEST(Route_linking, CandidateOnASegment) {
    Shared_ptr<Route> route(new Route);
    const std::vector<Map_point> l_shape{at(0, 0), at(1000, 0), at(1000, 1000)};
    const double first = metres(at(0, 0), at(1000, 0)), second = metres(at(1000, 0), at(1000, 1000));
    struct Case {
        const char* what;
        Map_point p;
        uint8_t direction;
        double start, offset;
        Map_point nearest;
    } cases[] = {
        {"beside the first piece, along the points", at(300, -40), 1, 500, 500 + metres(at(0, 0), at(300, 0)),
         at(300, 0)},
        {"beside the first piece, against the points", at(300, -40), 0, 500,
         500 + second + metres(at(300, 0), at(1000, 0)), at(300, 0)},
        {"beside the second piece, along", at(1040, 600), 1, 0, first + metres(at(1000, 0), at(1000, 600)),
         at(1000, 600)},
        {"beside the second piece, against", at(1040, 600), 0, 0, metres(at(1000, 600), at(1000, 1000)),
         at(1000, 600)},
        // Equally near both pieces at the corner: the first piece wins, its
        // second point the nearest.
        {"at the corner", at(1100, -100), 1, 0, first, at(1000, 0)},
        {"before the start: the first point", at(-200, 0), 1, 10, 10, at(0, 0)},
        {"a negative start becomes 0", at(-200, 0), 1, -50, 0, at(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Route_hint> out;
        Route_segment s = segment(l_shape, c.start, c.direction);
        // Each call appends at most one hint, for the nearest spot on the whole polyline.
        add_hint_candidate_on_edge(route, s, position(c.p), out);
        ASSERT_EQ(out.size(), 1u);
        const Route_hint& h = out[0];
        EXPECT_EQ(h.valid, 1);
        EXPECT_EQ(h.search_flag, 1);
        EXPECT_EQ(h.on_route, 1);
        EXPECT_NEAR(h.start_offset, c.offset, 1e-6);
        EXPECT_EQ(h.end_offset, h.start_offset);
        EXPECT_NEAR(h.norm_distance, metres(c.nearest, c.p), 1e-6);
        EXPECT_EQ(h.location.map_x, c.p.x);
        // The hint stores the route weakly and the segment's path strongly, so lock() must return
        // the very route passed in.
        EXPECT_EQ(h.route.lock().get(), route.get());
        EXPECT_EQ(h.road_piece.get(), s.path.get());
    }
    // A polyline of one point gives no candidate.
    std::vector<Route_hint> out;
    // A single point makes no piece to project onto, so nothing is appended.
    add_hint_candidate_on_edge(route, segment({at(0, 0)}, 0, 1), position(at(5, 5)), out);
    EXPECT_TRUE(out.empty());
}

// offsets() reads start_offset back, so the offset given here doubles as a tag for checking which
// candidates were kept, and in what order.
Route_hint candidate(double distance, double offset) {
    Route_hint h;
    h.valid = 1;
    h.norm_distance = distance;
    h.start_offset = h.end_offset = offset;
    return h;
}

std::vector<double> offsets(const std::vector<Route_hint>& hints) {
    std::vector<double> out;
    for (const Route_hint& h : hints) out.push_back(h.start_offset);
    return out;
}

// The results fit a limit of 1.1 times the larger of floor and the nearest distance. With floor 0
// and nearest 10, the limit is 11, so 11.1 is dropped. With floor 20, the limit is 22, so 22 is
// kept and 22.1 is dropped. The survivors come out by distance, with equal distances in input
// order.
TEST(Route_linking, BestCandidatesWithinTenPercentOfTheNearest) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double floor;
        std::vector<Route_hint> candidates;
        std::vector<double> expected;
    } cases[] = {
        {"limit 1.1 x the nearest, sorted stably",
         0,
         {candidate(10.5, 1), candidate(10, 2), candidate(11, 3), candidate(11.1, 4), candidate(10.5, 5)},
         {2, 1, 5, 3}},
        {"the floor widens the limit", 20, {candidate(5, 1), candidate(22, 2), candidate(22.1, 3)}, {1, 2}},
        {"a distance that is no number is never kept", 0, {candidate(nan, 1), candidate(3, 2)}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(offsets(select_best_hint_candidates(c.floor, c.candidates)), c.expected);
    }
    // An empty input and an input with no usable distance each fail a different assertion. Each
    // case is identified by a part of its message.
    struct Failure {
        std::vector<Route_hint> candidates;
        std::string text;
    } failures[] = {
        {{}, "nstd::distance(start, finish) > 0"},
        {{candidate(nan, 1), candidate(nan, 2)}, "!result.empty()"},
    };
    for (const Failure& f : failures) {
        try {
            select_best_hint_candidates(0, f.candidates);
            // Reached only when no assertion was thrown.
            ADD_FAILURE() << f.text;
        } catch (const E_assertion_failed& e) {
            EXPECT_NE(std::string(e.what()).find(f.text), std::string::npos) << e.what();
        }
    }
}

}  // namespace
