/*
 * Tests conversion between geographic radians and 32-bit map points, where 2^30 units span pi of
 * longitude and the Mercator limit latitude. It covers the inverse and the checked and saturating
 * forms, distances in meters, geographic boxes and angle wrapping. The tables pin exact rounding
 * and boundary results, so changes to rounding show up here first.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "navcore/geo_math.h"

namespace {

using namespace navcore;
constexpr double pi = 3.14159265358979323846;
// The longitude in radians of one map unit, pi over 2^30.
constexpr double unit = pi / 1073741824.0;

// x is lon/unit rounded half away from zero: pi gives 2^30, 0.5 unit gives 1, -0.5 gives -1 and
// 0.49 gives 0; latitude is treated the same way after Mercator.
TEST(GeoMath, GeoToMapPointTable) {
    struct Case {
        double lon, lat;
        int32_t x, y;
    } cases[] = {
        {pi, 0, 1073741824, 0},
        {-pi, 0, -1073741824, 0},
        {0, mercator_limit_lat, 0, 1073741824},
        {0, -mercator_limit_lat, 0, -1073741824},
        {0.5 * unit, 0, 1, 0},     // half a unit rounds away from zero
        {-0.5 * unit, 0, -1, 0},
        {0.49 * unit, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(geo_to_map_point(c.lon, c.lat), (Map_point{c.x, c.y})) << c.lon << " " << c.lat;
    }
    // Beyond the limit Mercator goes on linearly: the pole lands at lat/limit * 2^30.
    EXPECT_EQ(geo_to_map_point(0, pi / 2).y, static_cast<int32_t>(pi / 2 / mercator_limit_lat * 1073741824.0 + 0.5));
}

// Cell x=1 covers 0.5 to 1.5 units, so converting it back gives its edge nearest zero, 0.5 unit,
// and -1 gives -0.5 unit. The point 0 stays exactly 0.
TEST(GeoMath, MapPointToGeoReturnsCellEdgeNearestZero) {
    EXPECT_EQ(map_point_to_geo(0, 0).lon, 0.0);
    EXPECT_EQ(map_point_to_geo(0, 0).lat, 0.0);
    EXPECT_DOUBLE_EQ(map_point_to_geo(1, 0).lon, 0.5 * unit);
    EXPECT_DOUBLE_EQ(map_point_to_geo(-1, 0).lon, -0.5 * unit);
    EXPECT_NEAR(map_point_to_geo(0, 1073741824).lat, mercator_limit_lat, 1e-8);
    EXPECT_NEAR(map_point_to_geo(1073741824, 0).lon, pi, 1e-8);
    // Mercator and its inverse agree on both sides of the limit.
    for (double lat : {-1.5, -1.0, 0.3, 1.2, 1.48, 1.5}) EXPECT_NEAR(inverse_mercator(mercator(lat)), lat, 1e-12);
}

// The checked form rejects NaN, infinities and anything past ±pi longitude or ±limit latitude,
// even by 1e-9. The exact bounds are accepted.
TEST(GeoMath, OutsideInputNeverReachesIntegerConversion) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    struct Case {
        double lon, lat;
        bool accepted;
    } cases[] = {
        {0.2, 0.9, true},
        {pi, mercator_limit_lat, true},
        {-pi, -mercator_limit_lat, true},
        {nan, 0, false},
        {0, nan, false},
        {inf, 0, false},
        {0, -inf, false},
        {pi + 1e-9, 0, false},
        {0, mercator_limit_lat + 1e-9, false},
        {0, pi / 2, false},
        {1e300, 1e300, false},
    };
    for (const Case& c : cases) EXPECT_EQ(geo_to_map_point_checked(c.lon, c.lat).has_value(), c.accepted) << c.lon << " " << c.lat;

    // The unchecked form saturates instead of overflowing.
    EXPECT_EQ(geo_to_map_point(1e300, -1e300), (Map_point{INT32_MAX, INT32_MIN}));
    // NaN maps to 0 rather than saturating.
    EXPECT_EQ(geo_to_map_point(nan, nan), (Map_point{0, 0}));
}

TEST(GeoMath, Distances) {
    // Half the equator, pi times earth_radius_m. Measured between map points 0 and 2^30 it comes
    // out the same.
    EXPECT_NEAR(great_circle_distance(0, 0, pi, 0), 20015086.796, 0.001);
    EXPECT_EQ(great_circle_distance(0.3, 0.7, 0.3, 0.7), 0.0);
    EXPECT_NEAR(map_point_distance(0, 0, 1073741824, 0), 20015086.796, 0.01);
    // One map unit at the equator is about 1.86 cm of longitude (away from 0,
    // whose rounding cells are half a unit off).
    EXPECT_NEAR(map_dx_distance(1, 1000, 0), unit * earth_radius_m, 1e-9);
    // x + dx beyond 32 bits is still measured.
    EXPECT_GT(map_dx_distance(INT32_MAX, INT32_MAX, 0), 0.0);

    // The corners are sorted per axis, and each edge is the converted coordinate of that corner
    // value.
    Geo_bbox box = map_rect_to_geo_bbox(1000, -500, -1000, 500);  // corners in any order
    EXPECT_DOUBLE_EQ(box.min_lon, map_point_to_geo(-1000, 0).lon);
    EXPECT_DOUBLE_EQ(box.max_lon, map_point_to_geo(1000, 0).lon);
    EXPECT_DOUBLE_EQ(box.min_lat, map_point_to_geo(0, -500).lat);
    EXPECT_DOUBLE_EQ(box.max_lat, map_point_to_geo(0, 500).lat);
    EXPECT_TRUE(Geo_bbox().empty());

    // Inside the box the distance is 0. To the east only the longitude gap counts, scaled by the
    // cosine of the point's latitude. To the south the gap is 0.1 rad of latitude. At (0,0) the
    // cosine is 1, so both 0.1 gaps combine as sqrt(2) times 0.1.
    Geo_bbox square{0.1, 0.1, 0.2, 0.2};
    EXPECT_EQ(point_box_distance(0.15, 0.15, square), 0.0);
    EXPECT_NEAR(point_box_distance(0.3, 0.15, square), 0.1 * std::cos(0.15) * earth_radius_m, 1e-6);
    EXPECT_NEAR(point_box_distance(0.15, 0.0, square), 0.1 * earth_radius_m, 1e-6);
    EXPECT_NEAR(point_box_distance(0.0, 0.0, square), 0.1 * std::sqrt(2.0) * earth_radius_m, 1e-6);
}

// normalize_angle_signed wraps into [-pi, pi), so pi becomes -pi. The bearing forms compute pi/2
// minus the angle and then wrap: unsigned into [0, 2pi), so pi becomes 1.5pi; signed into [-pi,
// pi), so -pi/2 becomes -pi.
TEST(GeoMath, AngleWrapping) {
    const float pf = static_cast<float>(pi);
    struct Case {
        float (*fn)(float);
        float in, out;
    } cases[] = {
        {normalize_angle_signed, pf, -pf},
        {normalize_angle_signed, -pf, -pf},
        {normalize_angle_signed, 0, 0},
        {normalize_angle_signed, 3 * pf, -pf},
        {normalize_angle_signed, 2.5f * pf, 0.5f * pf},
        {normalize_angle_signed, -1.5f * pf, 0.5f * pf},
        {bearing_angle_unsigned, 0, pf / 2},
        {bearing_angle_unsigned, pf / 2, 0},
        {bearing_angle_unsigned, pf, 1.5f * pf},
        {bearing_angle_unsigned, -pf / 2, pf},
        {bearing_angle_signed, 0, pf / 2},
        {bearing_angle_signed, pf, -pf / 2},
        {bearing_angle_signed, -pf / 2, -pf},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.fn(c.in), c.out, 1e-5f) << c.in;
    // A bearing conversion is its own inverse.
    for (float a : {0.1f, 1.0f, 2.0f, 3.0f}) EXPECT_NEAR(bearing_angle_unsigned(bearing_angle_unsigned(a)), a, 1e-5f);
}

// Positions computed in map units come back to integers saturated, never
// by an undefined conversion.
TEST(GeoMath, ComputedMapUnitsSaturate) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        double in;
        int32_t out;
    } cases[] = {{0.0, 0},           {12.9, 12},          {-12.9, -12},        {2147483646.5, 2147483646},
                 {2147483648.0, INT32_MAX}, {1e300, INT32_MAX}, {inf, INT32_MAX}, {-2147483649.0, INT32_MIN},
                 {-inf, INT32_MIN},  {nan, 0}};
    // Values truncate toward zero (12.9 gives 12, -12.9 gives -12). 2^31 and above clamp to
    // INT32_MAX, -2^31-1 and below clamp to INT32_MIN, and NaN gives 0.
    for (const auto& c : cases) EXPECT_EQ(saturated_map_unit(c.in), c.out) << c.in;
}

}  // namespace
