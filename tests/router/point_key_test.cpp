// Point keys of the spatial index: making, measuring and comparing them,
// the point extension's leaf predicates on stored points (including keys
// too short for what is read), and the nearest query of a distance query.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "navcore/store2/distance_query.h"
#include "navcore/store2/gist/point_key.h"
#include "navcore/store2/gist/rt_ext.h"

namespace {

using namespace navcore;

std::vector<std::uint8_t> stored(std::vector<double> values) {
    std::vector<std::uint8_t> bytes(values.size() * 8);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

constexpr double inf = std::numeric_limits<double>::infinity();

TEST(Point_key, MakeMeasureCompare) {
    auto zero = make_point_key(2);
    EXPECT_EQ(zero->dims, 2);
    EXPECT_EQ(zero->values, (std::vector<double>{0.0, 0.0}));

    auto p = [](std::vector<double> v) { return Key_buffer::point(std::move(v)); };
    auto r = [](std::vector<double> v) { return Key_buffer::rect(std::move(v)); };

    struct Distance {
        std::vector<double> a, b;
        double expected;
    } distances[] = {
        {{0, 0}, {3, 4}, 5.0},
        {{7, -2}, {7, -2}, 0.0},
        {{0, 0}, {3, 4, 99}, 5.0},  // a longer b: its first n coordinates
        {{0, 0, 0}, {3, 4}, inf},   // b shorter than a: never near
    };
    for (const Distance& c : distances) EXPECT_EQ(point_key_distance(*p(c.a), *p(c.b)), c.expected);

    struct Equal {
        std::vector<double> point, rect;
        bool expected;
    } equals[] = {
        {{1, 2}, {1, 1, 2, 2}, true},
        {{1, 2}, {1, 3, 2, 2}, false},  // inside, but not a single value
        {{1, 2}, {1, 1, 2, 2, 5, 9}, true},  // a longer rectangle: its first n dimensions
        {{1, 2, 0}, {1, 1, 2, 2}, false},    // a rectangle of fewer dimensions
    };
    for (const Equal& c : equals) EXPECT_EQ(point_equals_rect(*p(c.point), *r(c.rect)), c.expected);
}

TEST(Point_key, LeafPredicatesReadStoredPointsInPlace) {
    auto p = [](std::vector<double> v) { return Key_buffer::point(std::move(v)); };
    auto r = [](std::vector<double> v) { return Key_buffer::rect(std::move(v)); };
    struct Case {
        const char* what;
        std::vector<double> key;
        std::unique_ptr<Key_buffer> argument;
        bool equal, equals_rect, in_rect;
    };
    std::vector<Case> cases;
    cases.push_back({"same point", {1, 2}, p({1, 2}), true, false, false});
    cases.push_back({"more coordinates", {1, 2}, p({1, 2, 0}), false, false, false});
    cases.push_back({"fewer coordinates", {1, 2, 0}, p({1, 2}), false, false, false});
    cases.push_back({"degenerate rectangle", {1, 2}, r({1, 1, 2, 2}), false, true, true});
    cases.push_back({"on the border", {1, 2}, r({1, 3, 0, 2}), false, false, true});
    cases.push_back({"outside", {0, 2}, r({1, 3, 0, 2}), false, false, false});
    // Equality reads the point's two dimensions of the rectangle; containment
    // reads all three of the point, which has two.
    cases.push_back({"rectangle of more dimensions than the point", {1, 2}, r({1, 1, 2, 2, 0, 0}), false, true, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> key = stored(c.key);
        const auto klen = std::uint32_t(key.size());
        if (int(c.argument->values.size()) == c.argument->dims) {
            EXPECT_EQ(point_leaf_equal(key.data(), klen, *c.argument), c.equal);
        } else {
            EXPECT_EQ(point_leaf_equals_rect(key.data(), klen, *c.argument), c.equals_rect);
            EXPECT_EQ(point_leaf_in_rect(key.data(), klen, *c.argument), c.in_rect);
        }
    }

    // Distances of stored points: a damaged entry shorter than the query
    // is infinitely far, and the extension's nearest search agrees.
    std::vector<std::uint8_t> good = stored({3, 4}), short_key = stored({3});
    auto origin = p({0, 0});
    EXPECT_EQ(point_leaf_distance(good.data(), 16, *origin), 5.0);
    EXPECT_EQ(point_leaf_distance(short_key.data(), 8, *p({0})), 3.0);
    EXPECT_EQ(point_leaf_distance(good.data(), 16, *p({0})), inf);
    EXPECT_EQ(rt_point_distance(good.data(), 16, *p({0})), inf);
}

TEST(Point_key, PointExtensionTableByOperator) {
    std::vector<std::uint8_t> key = stored({1, 2});
    const auto klen = std::uint32_t(key.size());
    auto same_point = [] { return Key_buffer::point({1, 2}); };
    auto box = [] { return Key_buffer::rect({0, 5, 0, 5}); };
    // Leaf entries: operators 0 and 5 admit everything; the others test
    // equality for a point argument, and equality (1, 3) or containment
    // (2, 4, 6-8) for a rectangle argument.
    const bool point_expected[9] = {true, true, true, true, true, true, true, true, true};
    const bool rect_expected[9] = {true, false, true, false, true, true, true, true, true};
    for (int op = 0; op <= 8; ++op) {
        SCOPED_TRACE(op);
        EXPECT_EQ(rt_point_ext.consistent(true, key.data(), klen, Rt_query(op, Rt_query::point_argument, same_point())),
                  point_expected[op]);
        EXPECT_EQ(rt_point_ext.consistent(true, key.data(), klen, Rt_query(op, Rt_query::rect_argument, box())),
                  rect_expected[op]);
        // A point elsewhere: only the admitting operators pass.
        EXPECT_EQ(rt_point_ext.consistent(true, key.data(), klen,
                                          Rt_query(op, Rt_query::point_argument, Key_buffer::point({9, 9}))),
                  op == 0 || op == 5);
    }
}

TEST(Point_key, DistanceQueryRebuildsItsNearestQuery) {
    Distance_query query(1000, -2000, 50);
    const auto& first = static_cast<const Rt_query&>(query.make_query());
    EXPECT_EQ(first.op, Rt_query::nearest);
    EXPECT_EQ(first.argument, Rt_query::point_argument);
    ASSERT_NE(first.key, nullptr);
    EXPECT_EQ(first.key->values, (std::vector<double>{1000.0, -2000.0}));
    // Asked again, the query owns one key: the first is released (the
    // leak checker would report a second).
    const auto& second = static_cast<const Rt_query&>(query.make_query());
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.key->values, (std::vector<double>{1000.0, -2000.0}));
}

}  // namespace
