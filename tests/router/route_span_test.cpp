// Route records built from path records, and windows over them: which
// segments a span covers, where it cuts them, and the road index.
#include <gtest/gtest.h>

#include <vector>

#include "navcore/errors.h"
#include "navcore/geo_math.h"
#include "navcore/router/route.h"
#include "navcore/router/route_span.h"

namespace {

using namespace navcore;

// Every road id in this file is road_base OR'd with the piece's index, so segments_by_road and
// route_has_edge are queried in that same form below; no piece with index 7 is ever added.
constexpr uint64_t road_base = 0x1000000000000000ull;

// A piece of its own points: a straight east-west line of `metres` at the
// equator starting at x0 (one map unit is about 0.00932 m there).
Shared_ptr<Edge_geometry> piece(uint64_t road, int32_t x0, double metres) {
    Shared_ptr<Edge_geometry> g(new Edge_geometry);
    g->id = road_base | road;
    double unit = map_point_distance(0, 0, 1, 0);
    // The end is truncated to whole map units, so the stored length comes out slightly under
    // `metres`: 100 m is about 10729 units, for example. Tests therefore compare against
    // path->length rather than the nominal figure.
    int32_t x1 = x0 + int32_t(metres / unit);
    // The middle point gives each piece a stored point between its ends, so a cut can fall inside
    // the point list rather than only at an end.
    g->own_points = {{x0, 0}, {(x0 + x1) / 2, 0}, {x1, 0}};
    g->box = {x0, 0, x1, 0};
    g->length = map_point_distance(x0, 0, x1, 0);
    return g;
}

// Three pieces of about 100, 200 and 50 m driven forward, forward, back.
struct Three_piece_route {
    Route route;
    Three_piece_route() {
        // Piece 2 has direction 0, which the cut tests use to check cutting against the stored
        // point order.
        const uint8_t directions[] = {1, 1, 0};
        const double lengths[] = {100, 200, 50};
        int32_t x = 0;
        for (int i = 0; i < 3; ++i) {
            Shared_ptr<Edge_geometry> g = piece(uint64_t(i), x, lengths[i]);
            // Each piece starts at the last x of the one before, so the three pieces join end to
            // end along the equator.
            x = g->own_points.back().x;
            Path_edge record;
            record.road_id = g->id;
            record.edge_index = uint32_t(10 + i);
            record.direction = directions[i];
            record.length = g->length;
            record.hint_index = i == 0 ? 0 : -1;
            add_route_segment(route, g, record);
        }
    }
    // This is the distance along the route at which segment i begins, as add_route_segment
    // recorded it.
    double start_of(int i) const { return route.segments[size_t(i)].start; }
};

// Sums the straight distances between consecutive points; an empty or one-point list gives 0.
double length_of(const std::vector<Map_point>& points) {
    double s = 0;
    for (size_t i = 1; i < points.size(); ++i)
        s += map_point_distance(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    return s;
}

TEST(Route_record, SegmentsStartWhereTheEarlierPiecesEndAndTheRoadIndexFindsThem) {
    Three_piece_route r;
    ASSERT_EQ(r.route.segments.size(), 3u);
    EXPECT_EQ(r.start_of(0), 0.0);
    // Starts are compared exactly, so they must be accumulated from the same lengths the segments'
    // pieces hold.
    EXPECT_EQ(r.start_of(1), r.route.segments[0].path->length);
    EXPECT_EQ(r.start_of(2), r.route.segments[0].path->length + r.route.segments[1].path->length);
    EXPECT_EQ(r.route.segments[2].edge_index, 12u);
    EXPECT_EQ(r.route.segments[0].hint_index, 0);
    EXPECT_EQ(r.route.segments_by_road.count(road_base | 1), 1u);
    struct Case {
        uint64_t road;
        uint8_t direction;
        bool has;
    } cases[] = {{road_base | 0, 1, true}, {road_base | 0, 0, false}, {road_base | 2, 0, true},
                 {road_base | 2, 1, false}, {road_base | 7, 1, false}};
    // Both the road and the direction must match: road 0 only forward, road 2 only backward, and
    // road 7 not at all.
    for (const Case& c : cases) EXPECT_EQ(route_has_edge(r.route, c.road, c.direction), c.has) << c.road;
}

TEST(Route_span, WholeRouteGivesTheRoutesOwnSegments) {
    Three_piece_route r;
    Route_span span = make_whole_route_span(r.route);
    EXPECT_EQ(span.first_segment_index, 0);
    EXPECT_EQ(span.last_segment_index, 2);
    EXPECT_EQ(span.current_segment_index, -1);
    std::vector<const Route_segment*> seen;
    while (span.next()) seen.push_back(&span.current_segment());
    ASSERT_EQ(seen.size(), 3u);
    // Segments the span does not cut are the route's own objects, identified by their address, not
    // copies.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(seen[i], &r.route.segments[i]);

    Route empty;
    // An end of -1 means "to the end of the route"; on a route with no segments, the first step
    // already fails.
    Route_span none(empty, 0, -1);
    EXPECT_FALSE(none.next());
}

TEST(Route_span, CutsAtBothEnds) {
    Three_piece_route r;
    const double s1 = r.start_of(1), s2 = r.start_of(2);
    const double len1 = r.route.segments[1].path->length;
    {
        SCOPED_TRACE("start inside segment 1, to the end");
        // The start is 50 m into segment 1, so only that segment is cut and segment 2 is handed
        // out whole.
        Route_span span(r.route, s1 + 50, -1);
        EXPECT_EQ(span.first_segment_index, 1);
        EXPECT_EQ(span.last_segment_index, 2);
        ASSERT_TRUE(span.next());
        const Route_segment& first = span.current_segment();
        // The cut segment gets a new piece with the same id, and its start stays s1 rather than
        // moving to the cut point.
        EXPECT_NE(first.path.get(), r.route.segments[1].path.get());
        EXPECT_EQ(first.path->id, r.route.segments[1].path->id);
        EXPECT_EQ(first.start, s1);
        EXPECT_EQ(first.edge_index, 11u);
        EXPECT_NEAR(first.path->length, len1 - 50, 0.01);
        EXPECT_EQ(first.path->own_points.back(), r.route.segments[1].path->own_points.back());
        ASSERT_TRUE(span.next());
        EXPECT_EQ(&span.current_segment(), &r.route.segments[2]);
        EXPECT_FALSE(span.next());
    }
    {
        SCOPED_TRACE("from the start to inside segment 1");
        // Here the end is 30 m into segment 1, so that segment keeps its first point and is
        // shortened to 30 m.
        Route_span span(r.route, 0, s1 + 30);
        EXPECT_EQ(span.first_segment_index, 0);
        EXPECT_EQ(span.last_segment_index, 1);
        span.next();
        EXPECT_EQ(&span.current_segment(), &r.route.segments[0]);
        span.next();
        EXPECT_NEAR(span.current_segment().path->length, 30, 0.01);
        EXPECT_EQ(span.current_segment().path->own_points.front(), r.route.segments[1].path->own_points.front());
    }
    {
        SCOPED_TRACE("inside one segment: cut at both ends");
        // With both cuts in segment 1, from 20 m to 120 m, the result is 120 - 20 = 100 m.
        Route_span span(r.route, s1 + 20, s1 + 120);
        EXPECT_EQ(span.first_segment_index, 1);
        EXPECT_EQ(span.last_segment_index, 1);
        span.next();
        const Route_segment& only = span.current_segment();
        EXPECT_NEAR(only.path->length, 100, 0.01);
        // The stored length must agree with the kept points, so the cut points are placed exactly
        // at the cut distances.
        EXPECT_NEAR(length_of(only.path->own_points), only.path->length, 1e-9);
    }
    {
        SCOPED_TRACE("a piece driven against its points is cut in driving order");
        Route_span span(r.route, s2 + 10, -1);
        span.next();
        const Route_segment& cut = span.current_segment();
        // Segment 2 is 50 m long and loses the 10 m at its driving start, which lies at its stored
        // end.
        EXPECT_NEAR(cut.path->length, r.route.segments[2].path->length - 10, 0.01);
        // Driven from its last point: the cut keeps the first stored point.
        EXPECT_EQ(cut.path->own_points.front(), r.route.segments[2].path->own_points.front());
    }
    {
        SCOPED_TRACE("a start at or past the very end leaves no segment to walk");
        // Starting exactly at the route's end counts the same as starting beyond it.
        for (double past : {r.route.segments[2].path->length, r.route.segments[2].path->length + 1000}) {
            Route_span span(r.route, s2 + past, -1);
            EXPECT_FALSE(span.next());
        }
        // A span that ends there too.
        Route_span closed(r.route, s2 + 1000, s2 + 2000);
        EXPECT_FALSE(closed.next());
    }
}

TEST(Route_span, Assertions) {
    Three_piece_route r;
    // An end before the start is rejected, and so is any negative end other than -1.
    EXPECT_THROW(Route_span(r.route, 10, 5), E_assertion_failed);
    EXPECT_THROW(Route_span(r.route, 0, -2), E_assertion_failed);
    Route_span span(r.route, 0, -1);
    EXPECT_THROW(span.current_segment(), E_assertion_failed);  // before the first step
    // Setting the index by hand to one past last_segment_index (2) must also trip the range check.
    span.current_segment_index = 3;
    EXPECT_THROW(span.current_segment(), E_assertion_failed);
    try {
        span.current_segment();
    } catch (const E_assertion_failed& e) {
        // The exception text carries the failed condition, and this test relies on its exact
        // wording.
        EXPECT_NE(std::string(e.what()).find(
                      "current_segment_index >= first_segment_index && current_segment_index <= last_segment_index"),
                  std::string::npos);
    }
}

}  // namespace
