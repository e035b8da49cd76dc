// Path geometry tests and the distance bounds of spatial searches, with the
// extremes of the 32-bit map: gaps of 2^32 - 1 units whose squares sum past
// 64 bits.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "navcore/errors.h"
#include "navcore/store2/distance_query.h"
#include "navcore/store2/map_path.h"
#include "navcore/store2/path_geometry.h"
#include "support/log_capture.h"

using namespace navcore;

namespace {

Map_path path_of(std::vector<Map_path_segment> parts) {
    Map_path path;
    path.id = 0x1000000000000001;
    path.parts = std::move(parts);
    return path;
}

constexpr int32_t lo = INT32_MIN, hi = INT32_MAX;
constexpr uint64_t gap2 = 0xFFFFFFFFull * 0xFFFFFFFFull;  // (2^32 - 1)^2

TEST(Map_path, NearestPointTable) {
    Map_path_segment line{2, {{0, 0}, {10, 0}}};
    Map_path_segment square{3, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
    struct Case {
        std::vector<Map_path_segment> parts;
        Map_point p;
        uint64_t d2;
        Map_point nearest;
    } cases[] = {
        {{line}, {5, 7}, 49, {5, 0}},
        {{line}, {-3, 4}, 25, {0, 0}},
        {{line}, {14, -3}, 25, {10, 0}},
        {{square}, {20, 0}, 100, {10, 0}},  // collinear with an edge, beyond it
        {{square}, {5, 0}, 0, {5, 0}},      // on an edge: at once
        {{square}, {5, 4}, 16, {5, 0}},     // inside: the boundary still measures
        {{square}, {0, 5}, 0, {0, 5}},      // on the closing edge
        // Equal distances: the first candidate in part and point order.
        {{Map_path_segment{0, {{0, 2}, {0, -2}}}}, {0, 0}, 4, {0, 2}},
        {{Map_path_segment{0, {{3, 0}}}, Map_path_segment{0, {{-3, 0}}}}, {0, 0}, 9, {3, 0}},
        // Kinds without geometry for the test and empty parts are passed by.
        {{Map_path_segment{7, {{0, 0}}}, Map_path_segment{2, {}}, Map_path_segment{0, {{1, 1}}}}, {0, 0}, 2, {1, 1}},
        // The projection rounds half away from zero.
        {{Map_path_segment{2, {{0, 0}, {2, 2}}}}, {1, 0}, 1, {1, 1}},
        {{Map_path_segment{2, {{0, 0}, {-2, -2}}}}, {-1, 0}, 1, {-1, -1}},
        // The extremes: opposite corners of the map.
        {{Map_path_segment{0, {{hi, hi}}}}, {lo, lo}, UINT64_MAX, {hi, hi}},
        {{Map_path_segment{0, {{hi, lo}}}}, {lo, lo}, gap2, {hi, lo}},
        {{Map_path_segment{2, {{lo, lo}, {hi, hi}}}}, {lo, hi}, UINT64_MAX - 1, {0, 0}},
        {{Map_path_segment{3, {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}}}, {0, lo}, 0, {0, lo}},
        {{Map_path_segment{2, {{lo, lo}, {hi, lo}}}}, {0, hi}, gap2, {0, lo}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        Map_path path = path_of(c.parts);
        EXPECT_TRUE(path.has_nearest_point());
        Map_point nearest{12345, 12345};
        uint64_t d2 = path.nearest_point(c.p, &nearest);
        if (c.d2 == UINT64_MAX - 1) {
            // Half the diagonal: about 2^63, beyond the precision of the
            // projection; the point lies on the diagonal near its middle.
            EXPECT_GT(d2, uint64_t(1) << 62);
            EXPECT_NEAR(double(nearest.x), 0.0, 2.0);
            EXPECT_EQ(nearest.x, nearest.y);
            continue;
        }
        EXPECT_EQ(d2, c.d2);
        EXPECT_EQ(nearest, c.nearest);
        EXPECT_EQ(path.nearest_point(c.p), c.d2);
    }
    // No point in any measured part: the engine assertion, which callers
    // avoid by asking first. Lines of one point have no segment.
    for (Map_path empty : {path_of({}), path_of({{2, {}}, {5, {{1, 1}}}}), path_of({{2, {{1, 1}}}, {2, {{2, 2}}}})})
    {
        EXPECT_FALSE(empty.has_nearest_point());
        EXPECT_THROW(empty.nearest_point({0, 0}), E_assertion_failed);
    }
}

TEST(Map_path, Encloses) {
    Map_path_segment outer{3, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}};
    Map_path_segment hole{1, {{40, 40}, {60, 40}, {60, 60}, {40, 60}}};
    Map_path_segment other{3, {{-10, -10}, {200, -10}, {200, 200}}};
    struct Case {
        std::vector<Map_path_segment> parts;
        Map_point p;
        bool inside;
        bool logged;
    } cases[] = {
        {{outer}, {10, 10}, true, false},
        {{outer}, {150, 10}, false, false},
        {{outer, hole}, {50, 50}, false, false},
        {{outer, hole}, {20, 50}, true, false},
        {{outer, hole, hole}, {50, 50}, true, false},
        {{outer, other}, {10, 5}, true, true},  // two outer rings hold it
        {{hole}, {50, 50}, false, true},        // a hole without an area
        {{Map_path_segment{2, {{0, 0}, {10, 0}, {10, 10}}}}, {5, 2}, false, false},
        {{Map_path_segment{3, {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}}}, {hi - 1, lo + 1}, true, false},
    };
    for (const Case& c : cases) {
        navtest::LogCapture log;
        EXPECT_EQ(path_of(c.parts).encloses(c.p), c.inside) << c.p.x << "," << c.p.y;
        EXPECT_EQ(log.contains("incorrect inner/outer enclose count"), c.logged);
    }
}

TEST(Distance_bounds, RectangleDistancesTable) {
    struct Case {
        Map_rect r;
        Map_point p;
        uint64_t min2, max2;
    } cases[] = {
        {{0, 0, 10, 10}, {13, 14}, 25, 365},
        {{0, 0, 10, 10}, {5, 5}, 0, 50},
        {{0, 0, 10, 10}, {-3, 5}, 9, 194},
        {{0, 0, 10, 10}, {10, 10}, 0, 200},
        {{lo, lo, lo, lo}, {hi, hi}, UINT64_MAX, UINT64_MAX},
        {{lo, 0, lo, 0}, {hi, 0}, gap2, gap2},
        {{lo, lo, hi, hi}, {0, 0}, 0, uint64_t(1) << 63},
        {{hi, hi, hi, hi}, {lo, hi}, gap2, gap2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rect_min_dist2(c.r, c.p), c.min2) << c.p.x << "," << c.p.y;
        EXPECT_EQ(rect_max_dist2(c.r, c.p), c.max2) << c.p.x << "," << c.p.y;
    }
}

TEST(Distance_bounds, SquareAround) {
    struct Case {
        Map_point p;
        int32_t r;
        Map_rect want;
    } cases[] = {
        {{100, -100}, 10, {90, -110, 110, -90}},
        {{100, -100}, -10, {90, -110, 110, -90}},
        {{hi - 5, lo + 5}, 10, {hi - 15, lo, hi, lo + 15}},  // clipped, not wrapped
        {{0, 0}, hi, {-hi, -hi, hi, hi}},
        {{0, 0}, lo, {lo, lo, hi, hi}},
    };
    for (const Case& c : cases) EXPECT_EQ(square_around(c.p, c.r), c.want) << c.p.x << " " << c.r;
}

TEST(Distance_query, SquareAndRadius) {
    Map_point p = geo_to_map_point(0.6, 0.97);
    double scale = map_dx_distance(1, p.x, p.y);
    Distance_query near(p.x, p.y, 1000);
    int32_t h = int32_t(1000 / scale);
    EXPECT_EQ(near.square(), (Map_rect{p.x - h, p.y - h, p.x + h, p.y + h}));
    uint64_t r = uint64_t(1000 / scale);
    EXPECT_EQ(near.radius2(), r * r);
    EXPECT_EQ(near.max_priority(), r * r);
    EXPECT_EQ(near.priority({p.x + 3, p.y + 4, p.x + 9, p.y + 9}), 25u);

    Distance_query far(p.x, p.y, 2000000);
    EXPECT_EQ(far.square(), Map_rect{});
    EXPECT_FALSE(far.has_square());
    r = uint64_t(2000000 / scale);
    EXPECT_EQ(far.radius2(), r * r);

    // No limit: the radius saturates at 2^32 - 1 units, and a square near
    // the edge of the map is clipped.
    EXPECT_EQ(Distance_query(0, 0, DBL_MAX).radius2(), gap2);
    Distance_query edge(hi, lo, 1000000);
    EXPECT_EQ(edge.square().max_x, hi);
    EXPECT_EQ(edge.square().min_y, lo);
    EXPECT_LT(edge.square().min_x, hi);
    EXPECT_GT(edge.square().max_y, lo);

    for (double bad : {-1.0, -DBL_MAX, std::nan("")}) EXPECT_THROW(Distance_query(0, 0, bad), E_assertion_failed);
}

}  // namespace
