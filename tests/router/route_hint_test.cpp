// Route hints and key points as values: defaults, counted references on
// copy, assignment and destruction, comparison, distances of a route
// offset from a hint, and the points of a new route.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "navcore/geo_math.h"
#include "navcore/router/key_point.h"
#include "navcore/router/route.h"
#include "navcore/router/route_hint.h"

namespace {

using namespace navcore;

// Counts destructions of Counted_route across the whole test binary, so a test that reads it must
// set it back to 0 first.
int routes_destroyed = 0;
// Deriving from Route lets the test see the moment the shared route is destroyed, as distinct from
// the moment its control block is released.
struct Counted_route : Route {
    ~Counted_route() { ++routes_destroyed; }
};

// Map and matched x are both set to x, and the remaining fields are fixed, so hints built from
// this location differ only by x.
Location_data some_location(int32_t x) {
    Location_data d;
    d.map_x = d.mm_x = x;
    d.edge_id = 0x1000000000000042ull;
    d.mm_offset = 12.5;
    d.flags = Location_data::reliable;
    return d;
}

// Every field starts at zero except search_flag, which is 1. The route weak pointer has no control
// block yet (weak count 0), and the road piece is null.
TEST(Route_hint, DefaultHintIsEmptyButForTheSearchFlag) {
    Route_hint h;
    EXPECT_EQ(h.valid, 0);
    EXPECT_TRUE(h.location == Location_data{});
    EXPECT_EQ(h.location.flags, 0);
    EXPECT_EQ(h.start_offset, 0);
    EXPECT_EQ(h.end_offset, 0);
    EXPECT_EQ(h.norm_distance, 0);
    EXPECT_EQ(h.search_flag, 1);
    EXPECT_EQ(h.on_route, 0);
    EXPECT_EQ(h.route.weak_count(), 0);
    EXPECT_EQ(h.road_piece.get(), nullptr);
}

TEST(Route_hint, CopiesCountTheirReferences) {
    routes_destroyed = 0;
    Shared_ptr<Route> route(new Counted_route);
    Weak_ptr<Route> probe(route);
    Shared_ptr<Edge_geometry> piece(new Edge_geometry);
    Shared_ptr<Edge_geometry> other_piece(new Edge_geometry);
    // The probe is attached before any hint exists, so every later weak count includes the probe
    // and the owners' shared weak reference.
    ASSERT_EQ(probe.weak_count(), 2);  // the probe, and one for the owners

    {
        // The one offset argument sets both start_offset and end_offset. The route is held weakly,
        // which adds a weak reference but no use reference, while the road piece is held strongly.
        Route_hint a(some_location(1), 40, 3, 1, 1, route, piece);
        EXPECT_EQ(a.valid, 1);
        EXPECT_EQ(a.start_offset, 40);
        EXPECT_EQ(a.end_offset, 40);
        EXPECT_EQ(probe.weak_count(), 3);
        EXPECT_EQ(piece.use_count(), 2);

        Route_hint b(a);  // a weak and a use reference more
        EXPECT_EQ(probe.weak_count(), 4);
        EXPECT_EQ(piece.use_count(), 3);
        // However many hints refer to the route, its use count stays 1, because hints never keep a
        // route alive.
        EXPECT_EQ(route.use_count(), 1);

        Route_hint& same = b;
        // Self-assignment must leave both counts exactly as they were.
        b = same;  // to itself
        EXPECT_EQ(piece.use_count(), 3);
        EXPECT_EQ(probe.weak_count(), 4);
        // Assigning from a hint that already holds the same route and piece leaves the counts
        // unchanged.
        b = a;  // sharing the road piece
        EXPECT_EQ(piece.use_count(), 3);
        EXPECT_EQ(probe.weak_count(), 4);

        // c holds another piece and an empty route. Assigning from a therefore takes one more weak
        // reference to the route (4 to 5) and one more use of piece (3 to 4), and releases
        // other_piece back to 1.
        Route_hint c;
        c.road_piece = other_piece;
        c = a;  // a new piece taken, the old one given back
        EXPECT_EQ(piece.use_count(), 4);
        EXPECT_EQ(other_piece.use_count(), 1);
        EXPECT_EQ(probe.weak_count(), 5);
    }
    // Destroying a, b and c returns every reference they took, so piece is back to its own single
    // use and the weak count is back to probe plus owners.
    EXPECT_EQ(piece.use_count(), 1);
    EXPECT_EQ(probe.weak_count(), 2);

    // The last hint on a route already released gives back the block and
    // destroys nothing more.
    auto* hint = new Route_hint(some_location(2), 0, 0, 1, 0, route, piece);
    // Dropping the last owner destroys the route while the hint still watches it. The owners' weak
    // reference goes away with it, so the count falls to the probe and the hint.
    route.reset();
    EXPECT_EQ(routes_destroyed, 1);
    EXPECT_TRUE(probe.expired());
    EXPECT_EQ(probe.weak_count(), 2);  // the probe and the hint
    // The last hint releases only its weak reference. routes_destroyed stays at 1, so the route is
    // not destroyed a second time.
    delete hint;
    EXPECT_EQ(probe.weak_count(), 1);
    EXPECT_EQ(routes_destroyed, 1);
    EXPECT_EQ(piece.use_count(), 1);
}

// Hints on different routes and road pieces compare equal, because the shared members take no part
// in equality.
TEST(Route_hint, EqualityIgnoresTheSharedMembers) {
    Shared_ptr<Route> r1(new Route), r2(new Route);
    Shared_ptr<Edge_geometry> p1(new Edge_geometry), p2(new Edge_geometry);
    Route_hint a(some_location(5), 10, 2, 1, 1, r1, p1);
    Route_hint b(some_location(5), 10, 2, 1, 1, r2, p2);
    EXPECT_TRUE(a == b);
    b.location.mm_offset = 99;  // not part of a position's identity
    EXPECT_TRUE(a == b);

    struct Change {
        const char* what;
        void (*apply)(Route_hint&);
    } changes[] = {
        {"valid", [](Route_hint& h) { h.valid = 0; }},
        {"location", [](Route_hint& h) { h.location.direction = 1; }},
        {"start offset", [](Route_hint& h) { h.start_offset = 9; }},
        {"end offset", [](Route_hint& h) { h.end_offset = 11; }},
        {"norm distance", [](Route_hint& h) { h.norm_distance = 3; }},
        {"search flag", [](Route_hint& h) { h.search_flag = 0; }},
        {"on route", [](Route_hint& h) { h.on_route = 0; }},
    };
    for (const Change& c : changes) {
        // Each change is applied to a fresh copy of a, so every field is checked on its own, and
        // c.what names it in the failure message.
        Route_hint changed = a;
        c.apply(changed);
        EXPECT_FALSE(a == changed) << c.what;
    }
}

// Inside [start_offset, end_offset] the distance is 0. Outside it is the gap to the nearer end: 70
// gives 100 - 70 = 30, and 125 gives 125 - 120 = 5. mean_offset is (100 + 120) / 2 = 110.
TEST(Route_hint, OffsetDistanceAndSortingByIt) {
    Route_hint h;
    h.start_offset = 100;
    h.end_offset = 120;
    struct Case {
        double offset, distance;
    } cases[] = {{100, 0}, {120, 0}, {110, 0}, {70, 30}, {125, 5}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(h.offset_distance(c.offset), c.distance) << c.offset;
    EXPECT_DOUBLE_EQ(h.mean_offset(), 110);

    // Distances 5, 0, 5, 2 from 100; the hints are told apart by their
    // norm distance.
    std::vector<Route_hint> hints;
    for (auto [offset, tag] : std::vector<std::pair<double, double>>{{105, 1}, {100, 2}, {95, 3}, {102, 4}}) {
        Route_hint x;
        x.start_offset = x.end_offset = offset;
        // norm_distance does not affect this sort, so it serves as a tag to tell the hints apart
        // afterwards.
        x.norm_distance = tag;
        hints.push_back(x);
    }
    // Distances from 100 are 0 (tag 2), 2 (tag 4), 5 (tag 1) and 5 (tag 3). The tie between 105
    // and 95 comes out in insertion order, which gives 2, 4, 1, 3.
    sort_hints_by_offset_distance(hints, 100);
    std::vector<double> order;
    for (const Route_hint& x : hints) order.push_back(x.norm_distance);
    EXPECT_EQ(order, (std::vector<double>{2, 4, 1, 3}));
}

TEST(Key_point, ConstructorDefaultsAndTheValuesOfANewRoute) {
    // The ten arguments fill x, y, heading, hint_param1, the flags, kind and hint_params 2 to 4
    // and relink. The fields checked below that are not passed take fixed defaults, with -1
    // marking edges and the hint index as unset.
    Key_point p(100, -200, 1.5f, 7, 0x101, Key_point::via, 500, 1, 9, 1);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, -200);
    EXPECT_FLOAT_EQ(p.heading, 1.5f);
    EXPECT_EQ(p.hint_param1, 7u);
    EXPECT_EQ(p.heading_valid, 1);  // the low byte of the flags
    EXPECT_EQ(p.kind, Key_point::via);
    EXPECT_EQ(p.hint_param2, 500);
    EXPECT_EQ(p.hint_param3, 1);
    EXPECT_EQ(p.hint_param4, 9);
    EXPECT_EQ(p.relink, 1);
    EXPECT_EQ(p.road_id, 0u);
    EXPECT_EQ(p.edge_a, -1);
    EXPECT_EQ(p.edge_b, -1);
    EXPECT_EQ(p.direction, 1);
    EXPECT_EQ(p.hint_index, -1);
    EXPECT_EQ(p.hint_linked, 0);
    EXPECT_EQ(p.road_length, 0);
    EXPECT_EQ(p.hint_entry_values, (std::array<uint32_t, 5>{}));
    EXPECT_TRUE(p.hint == Route_hint{});

    // The route's points are given in degrees.
    std::vector<Geo_point> degrees = {{9.50, 47.10}, {9.51, 47.11}, {9.52, 47.12}, {9.53, 47.13}};
    std::vector<Key_point> points = new_route_key_points(degrees);
    ASSERT_EQ(points.size(), 4u);
    // The first point gets kind 1, every middle point kind 2, and the last point kind 3.
    const int32_t kinds[] = {1, 2, 2, 3};
    for (size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        const Key_point& k = points[i];
        // The expected point converts degrees to radians before geo_to_map_point, so
        // new_route_key_points must do the same conversion to match exactly.
        Map_point expected = geo_to_map_point(degrees[i].lon * M_PI / 180, degrees[i].lat * M_PI / 180);
        EXPECT_EQ(k.x, expected.x);
        EXPECT_EQ(k.y, expected.y);
        EXPECT_EQ(k.kind, kinds[i]);
        EXPECT_EQ(k.heading, 0);
        EXPECT_EQ(k.heading_valid, 0);
        EXPECT_EQ(k.second_byte, 0);
        EXPECT_EQ(k.hint_param1, 0u);
        // A new route's points set hint_param2 to 1000 and hint_param4 to -1, unlike the defaults
        // of a plain Key_point.
        EXPECT_EQ(k.hint_param2, 1000);
        EXPECT_EQ(k.hint_param3, 0);
        EXPECT_EQ(k.hint_param4, -1);
        EXPECT_EQ(k.hint_index, -1);
        EXPECT_EQ(k.relink, 0);
        EXPECT_TRUE(k.hint == Route_hint{});
    }
    // With only two points there is no middle point, and the second point is the finish.
    EXPECT_EQ(new_route_key_points({{9.5, 47.1}, {9.6, 47.2}})[1].kind, Key_point::finish);
}

}  // namespace
