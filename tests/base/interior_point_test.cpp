// Points inside rings: the two fill rules on holes, and the pole of
// inaccessibility of a thin bend, which no box centre or vertex mean finds.
#include <gtest/gtest.h>

#include "navcore/interior_point.h"

namespace {

using navcore::Plane_ring;

TEST(InteriorPoint, HolesFollowTheFillRule) {
    const Plane_ring outer{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const Plane_ring same_way{{40, 40}, {60, 40}, {60, 60}, {40, 60}};
    const Plane_ring other_way{{40, 40}, {40, 60}, {60, 60}, {60, 40}};
    const struct Row {
        const char* name;
        std::vector<Plane_ring> rings;
        bool even_odd;
        bool middle_inside;
    } rows[] = {
        {"even-odd, hole wound like its ring", {outer, same_way}, true, false},
        {"even-odd, hole wound against it", {outer, other_way}, true, false},
        {"non-zero, hole wound like its ring", {outer, same_way}, false, true},
        {"non-zero, hole wound against it", {outer, other_way}, false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(navcore::point_in_rings(row.rings, 50, 50, row.even_odd), row.middle_inside) << row.name;
        EXPECT_TRUE(navcore::point_in_rings(row.rings, 20, 50, row.even_odd)) << row.name;
        EXPECT_FALSE(navcore::point_in_rings(row.rings, 150, 50, row.even_odd)) << row.name;
        EXPECT_NEAR(navcore::signed_distance_to_rings(row.rings, 20, 50, row.even_odd), 20.0, 1e-9) << row.name;
        EXPECT_NEAR(navcore::signed_distance_to_rings(row.rings, 150, 50, row.even_odd), -50.0, 1e-9) << row.name;
    }
}

TEST(InteriorPoint, PoleOfAThinBendLiesInItsWidestPart) {
    // An L: a long arm 10 wide and a short one 30 wide.
    const std::vector<Plane_ring> rings{{{0, 0}, {500, 0}, {500, 10}, {30, 10}, {30, 60}, {0, 60}}};
    const auto pole = navcore::pole_of_inaccessibility(rings, {0, 0, 500, 60}, true, 0.5);
    ASSERT_TRUE(pole);
    EXPECT_GE(navcore::signed_distance_to_rings(rings, pole->x, pole->y, true), 14.0);
    EXPECT_LT(pole->x, 30.0);

    // A box that holds no part of the area, or no area at all.
    EXPECT_FALSE(navcore::pole_of_inaccessibility(rings, {100, 20, 400, 60}, true, 0.5));
    EXPECT_FALSE(navcore::pole_of_inaccessibility(rings, {10, 10, 10, 50}, true, 0.5));
    EXPECT_FALSE(navcore::pole_of_inaccessibility({}, {0, 0, 10, 10}, true, 0.5));
}

}  // namespace
