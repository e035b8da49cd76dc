// Route point arrays and the geometry the context menus decide by.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "zozodi/route/RouteDistanceLabel.h"
#include "zozodi/route/RoutePoint.h"
#include "zozodi/route/RoutePointGeometry.h"

namespace {

using namespace zozodi;
using navcore::Map_point;

// Builds the array with pushBack in list order, so capacity follows the array's own growth rule.
RoutePointArray pointsOf(std::vector<RoutePoint> list) {
    RoutePointArray points;
    for (const RoutePoint& p : list) points.pushBack(p);
    return points;
}

std::vector<RoutePoint> listOf(const RoutePointArray& points) { return {points.begin(), points.end()}; }

TEST(RoutePoints, GrowGivesEightThenTwiceTheSize) {
    RoutePointArray points;
    // On an empty array grow gives 8 slots; on a full array of 8 it doubles to 16 and keeps the
    // points.
    points.grow();
    EXPECT_EQ(points.capacity(), 8u);
    for (int i = 0; i < 8; ++i) points.pushBack({float(i), 1});
    EXPECT_EQ(points.capacity(), 8u);
    points.grow();
    EXPECT_EQ(points.capacity(), 16u);
    EXPECT_EQ(points.size(), 8u);
    EXPECT_EQ(points[7], (RoutePoint{7, 1}));
}

TEST(RoutePoints, ResetAndAssign) {
    RoutePointArray points = pointsOf({{1, 2}, {3, 4}});
    // Reset empties the array and reserves exactly the count asked for. A count of 0 or 1 << 29
    // returns false and leaves no storage: capacity 0.
    EXPECT_TRUE(resetRoutePoints(points, 5));
    EXPECT_EQ(points.size(), 0u);
    EXPECT_EQ(points.capacity(), 5u);
    EXPECT_FALSE(resetRoutePoints(points, 0));
    EXPECT_EQ(points.capacity(), 0u);
    EXPECT_FALSE(resetRoutePoints(points, size_t(1) << 29));
    EXPECT_EQ(points.capacity(), 0u);

    const RoutePointArray from = pointsOf({{1, 2}, {3, 4}, {5, 6}});
    RoutePointArray to = pointsOf({{9, 9}});
    // Assignment copies the points and leaves capacity equal to the source's size, here 3.
    // Assigning an array to itself keeps its points.
    assignRoutePoints(to, from);
    EXPECT_EQ(listOf(to), listOf(from));
    EXPECT_EQ(to.capacity(), 3u);
    assignRoutePoints(to, to);
    EXPECT_EQ(listOf(to), listOf(from));
}

TEST(RoutePoints, InsertCases) {
    const RoutePoint x{50, 60};
    struct Case {
        const char* what;
        std::vector<RoutePoint> before;
        int index;
        std::vector<RoutePoint> after;
        int result;
    } cases[] = {
        {"at 0 on an empty array: the only point", {}, 0, {x}, 0},
        {"anywhere on an empty array: the only point", {}, 7, {x}, 0},
        {"at size on a non-empty array: nothing", {{1, 1}, {2, 2}}, 2, {{1, 1}, {2, 2}}, 1},
        {"negative: nothing", {{1, 1}}, -1, {{1, 1}}, 0},
        {"at 0: first", {{1, 1}, {2, 2}}, 0, {x, {1, 1}, {2, 2}}, 2},
        {"inside: before that point", {{1, 1}, {2, 2}, {3, 3}}, 2, {{1, 1}, {2, 2}, x, {3, 3}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoutePointArray points = pointsOf(c.before);
        // The result in each case is the size after the call minus one. Inserting at size on 2
        // points, or at -1 on 1 point, changes nothing and gives 1 and 0. On an empty array, any
        // index puts x first.
        EXPECT_EQ(insertRoutePoint(points, c.index, x), c.result);
        EXPECT_EQ(listOf(points), c.after);
    }
    // A full array grows by the array's own rule.
    RoutePointArray full;
    for (int i = 0; i < 8; ++i) full.pushBack({float(i), 0});
    // Inserting into 8 points in 8 slots grows to 16. x lands at 3, and the old point 7 moves to
    // index 8.
    EXPECT_EQ(insertRoutePoint(full, 3, x), 8);
    EXPECT_EQ(full.capacity(), 16u);
    EXPECT_EQ(full[3], x);
    EXPECT_EQ(full[8], (RoutePoint{7, 0}));
}

TEST(RoutePoints, PointOutsideTheArrayIsNoPoint) {
    const RoutePointArray points = pointsOf({{1, 2}, {3, 4}});
    // Indices outside 0..size-1 give a default RoutePoint, which isRoutePointSet reports as unset.
    EXPECT_EQ(routePointAt(points, 1), (RoutePoint{3, 4}));
    EXPECT_EQ(routePointAt(points, 2), RoutePoint{});
    EXPECT_EQ(routePointAt(points, -1), RoutePoint{});
    EXPECT_FALSE(isRoutePointSet(routePointAt(points, 2)));
}

TEST(RoutePoints, RemoveAndShrink) {
    RoutePointArray three = pointsOf({{1, 1}, {2, 2}, {3, 3}});
    // Removal returns the size after the call; indices 3 and -1 are outside the array and leave it
    // as it was.
    EXPECT_EQ(removeRoutePoint(three, 3), 3);
    EXPECT_EQ(removeRoutePoint(three, -1), 3);
    EXPECT_EQ(removeRoutePoint(three, 1), 2);
    EXPECT_EQ(listOf(three), (std::vector<RoutePoint>{{1, 1}, {3, 3}}));

    struct Case {
        size_t count;          // points before the removal
        size_t capacity;       // storage before it
        size_t capacityAfter;  // storage after removing one
    } cases[] = {{17, 32, 16}, {18, 32, 32}, {9, 16, 8}, {10, 16, 16}, {5, 8, 8}, {1, 8, 8}};
    for (const Case& c : cases) {
        RoutePointArray points;
        points.reserve(c.capacity);
        for (size_t i = 0; i < c.count; ++i) points.pushBack({float(i), float(i)});
        ASSERT_EQ(points.capacity(), c.capacity);
        EXPECT_EQ(removeRoutePoint(points, 0), int(c.count - 1));
        EXPECT_EQ(points.capacity(), c.capacityAfter) << c.count << " of " << c.capacity;
        // Removing index 0 moves each later point down by one, so index i now holds lat i + 1.
        for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(points[i].lat, float(i + 1));
    }
}

TEST(RoutePoints, DistanceLabelStartsEmptyWithItsUnits) {
    RouteDistanceLabel label;
    EXPECT_EQ(label.shown, 0);
    EXPECT_EQ(label.changed, 0);
    EXPECT_TRUE(label.text.empty());
    EXPECT_EQ(label.value, 0);
    ASSERT_NE(label.metres, nullptr);
    ASSERT_NE(label.kilometres, nullptr);
    EXPECT_STREQ(label.metres->key.c_str(), "T_ID_METER_SHORT");
    EXPECT_STREQ(label.kilometres->key.c_str(), "T_ID_KM_SHORT");
}

TEST(RoutePointGeometry, CursorBoxBounds) {
    // With the box at 100 and size 10, x counts from 100 to 109, taking the left edge and not the
    // right. For y, both 100 and 110 lie outside.
    const CCursorBox box{100, 100, 10, 10};
    struct Case {
        Map_point p;
        bool inside;
    } cases[] = {{{100, 105}, true},  {{109, 105}, true},  {{110, 105}, false}, {{99, 105}, false},
                 {{105, 101}, true},  {{105, 109}, true},  {{105, 100}, false}, {{105, 110}, false}};
    for (const Case& c : cases) EXPECT_EQ(cursorBoxContains(box, c.p), c.inside) << c.p.x << "," << c.p.y;
    // Boxes at the end of the range do not wrap.
    EXPECT_TRUE(cursorBoxContains({INT32_MAX - 5, INT32_MAX - 5, 10, 10}, {INT32_MAX - 1, INT32_MAX - 1}));
}

TEST(RoutePointGeometry, CursorBoxCentreTruncates) {
    // The centre is x + w / 2 truncated toward zero: -100 + 5.5 = -94.5 gives -94, and -100 + 1.5
    // gives -98. A centre beyond int32 gives INT32_MAX.
    EXPECT_EQ(cursorBoxCentre({100, 100, 10, 11}), (Map_point{105, 105}));
    EXPECT_EQ(cursorBoxCentre({-100, -100, 11, 3}), (Map_point{-94, -98}));
    EXPECT_EQ(cursorBoxCentre({INT32_MAX, 0, INT32_MAX, 0}).x, INT32_MAX);
}

TEST(RoutePointGeometry, FirstViaPointInTheBoxWins) {
    // Three points close together: both via points lie in one box.
    const RoutePointArray points = pointsOf({{47.10f, 9.50f}, {47.14f, 9.52f}, {47.141f, 9.521f}, {47.20f, 9.60f}});
    const Map_point one = routePointToMap(points[1]);
    const Map_point two = routePointToMap(points[2]);
    // The box spans both projected via points with 10 units to spare on each side.
    const CCursorBox both{std::min(one.x, two.x) - 10, std::min(one.y, two.y) - 10,
                          std::abs(one.x - two.x) + 20, std::abs(one.y - two.y) + 20};
    // Only indices 1 to size - 2 count as via points. When two lie in the box, the lower index is
    // returned, and -1 means none; a two-point route has no via points.
    EXPECT_EQ(viaPointInCursorBox(points, both), 1);
    const CCursorBox onlyTwo{two.x - 5, two.y - 5, 10, 10};
    EXPECT_EQ(viaPointInCursorBox(points, onlyTwo), 2);
    // The start and finish are not via points.
    const Map_point start = routePointToMap(points[0]);
    EXPECT_EQ(viaPointInCursorBox(points, {start.x - 5, start.y - 5, 10, 10}), -1);
    const RoutePointArray two_points = pointsOf({points[1], points[2]});
    EXPECT_EQ(viaPointInCursorBox(two_points, both), -1);
}

TEST(RoutePointGeometry, RoutePointToMapUsesTheProjection) {
    const Map_point p = routePointToMap({47.1410f, 9.5215f});
    const navcore::Geo_point back = navcore::map_point_to_geo(p.x, p.y);
    EXPECT_NEAR(back.lat * 180 / M_PI, 47.1410, 1e-5);
    EXPECT_NEAR(back.lon * 180 / M_PI, 9.5215, 1e-5);
    // A round trip through the projection stays within 1e-5 degrees, and the default point maps to
    // {0, 0}.
    EXPECT_EQ(routePointToMap({}), (Map_point{0, 0}));
}

TEST(RoutePointGeometry, DistanceToTheWholeLine) {
    // The distance is measured to the infinite line through the two points, not the segment. (30,
    // 1) lies 1 from the line y = 0, although it is past its end. It lies |30 - 1 - 10| / √2 = 19
    // / √2 from y = x - 10.
    EXPECT_DOUBLE_EQ(distanceToLine({30, 1}, {0, 0}, {10, 0}), 1);
    EXPECT_NEAR(distanceToLine({30, 1}, {10, 0}, {20, 10}), 19 / std::sqrt(2.0), 1e-9);
    // A vertical line and two equal points have finite distances.
    EXPECT_DOUBLE_EQ(distanceToLine({7, 100}, {3, 0}, {3, 50}), 4);
    // When the two points are equal, the distance is to that point: 3-4-5 gives 5.
    EXPECT_DOUBLE_EQ(distanceToLine({3, 4}, {0, 0}, {0, 0}), 5);
}

TEST(RoutePointGeometry, InsertPositionOfANewViaPoint) {
    struct Case {
        const char* what;
        std::vector<Map_point> line;
        Map_point place;
        int index;
    } cases[] = {
        {"the line A-B passes nearest, although the place lies beyond C",
         {{0, 0}, {10, 0}, {20, 10}},
         {30, 1},
         1},
        {"nearest the second piece", {{0, 0}, {10, 0}, {20, 10}}, {15, 6}, 2},
        {"a tie keeps the earlier piece", {{0, 0}, {10, 0}, {20, 0}}, {5, 3}, 1},
        {"a vertical first piece nearest", {{0, 0}, {0, 10}, {10, 10}}, {1, 50}, 1},
        {"a vertical first piece has a distance to beat", {{0, 0}, {0, 10}, {10, 10}}, {5, 11}, 2},
        {"a vertical later piece can win", {{0, 0}, {10, 0}, {10, 10}}, {11, 5}, 2},
        {"two equal points first: their distance to beat", {{0, 0}, {0, 0}, {10, 0}}, {-3, 4}, 2},
        {"two equal points first and nearest", {{0, 0}, {0, 0}, {10, 0}}, {0, 1}, 1},
    };
    // The result is 1 plus the index of the piece whose line is nearest, and a tie keeps the
    // earlier piece. For (30, 1), A-B is 1 away and B-C is 19 / √2 ≈ 13.4 away, so the result is
    // 1.
    for (const Case& c : cases) EXPECT_EQ(insertPositionOnLine(c.line, c.place), c.index) << c.what;

    const RoutePointArray points = pointsOf({{47.0f, 9.5f}, {47.1f, 9.5f}, {47.1f, 9.6f}});
    // The same rule on route points: (47.11, 9.58) is nearest the second piece and goes in at 2.
    EXPECT_EQ(insertPosition(points, {47.11f, 9.58f}), 2);
    EXPECT_EQ(insertPosition(points, {47.05f, 9.51f}), 1);
}

}  // namespace
