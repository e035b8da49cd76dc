// The map screen's helpers: Mercator and boxes pinned to the engine's
// functions and the map screen's numbers, the small number helpers, the
// viewport defaults, the ten-node pool and the colour-scheme accessors.
#include <gtest/gtest.h>

#include <cmath>

#include <json/reader.h>

#include "navcore/render/viewport_info.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/location/CLocationFix.h"
#include "zozodi/mapscreen/MapScreenHelpers.h"
#include "platform/paths.h"

namespace {

using namespace zozodi;

constexpr double deg = M_PI / 180.0;
// The Mercator latitude limit in radians, where the projected y reaches pi; it equals the
// 1.4844222297453324 used below.
constexpr double limit = 85.0511287798 * deg;

// A parse error is reported as a test failure naming the text, and whatever value was filled is
// still returned.
Json::Value json(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text;
    return value;
}

TEST(MapScreenHelpers, MercatorReachesPiAtTheLimitAndGoesOnStraight) {
    EXPECT_NEAR(mercator_y(limit), M_PI, 1e-6);
    EXPECT_NEAR(mercator_y(-limit), -M_PI, 1e-6);
    EXPECT_NEAR(inverse_mercator_y(M_PI), limit, 1e-9);
    EXPECT_NEAR(mercator_y(0), 0, 1e-12);
    // Beyond the limit: a straight line through the origin and (limit, pi).
    for (double lat : {86.0, 88.0, 90.0}) EXPECT_NEAR(mercator_y(lat * deg), lat * deg / 1.4844222297453324 * M_PI, 1e-9) << lat;
    // Past pi the inverse uses the same straight line: y = 4 gives 4 × 1.48442 / 3.14159 ≈ 1.890
    // rad, about 108°, beyond any real latitude.
    EXPECT_NEAR(inverse_mercator_y(4.0), 4.0 * 1.4844222297453324 / M_PI, 1e-12);
    // Inside the limit the round trip must hold to 1e-12, including a negative latitude and one
    // close to the equator.
    for (double lat : {-60.0, 0.5, 47.141, 80.0}) EXPECT_NEAR(inverse_mercator_y(mercator_y(lat * deg)), lat * deg, 1e-12);
    // Longitude goes first and latitude second, and the geo point read back must match to 1e-8.
    const navcore::Map_point p = geo_to_map_pair(9.521 * deg, 47.141 * deg);
    const navcore::Geo_point g = map_to_geo_pair(p.x, p.y);
    EXPECT_NEAR(g.lon, 9.521 * deg, 1e-8);
    EXPECT_NEAR(g.lat, 47.141 * deg, 1e-8);
}

TEST(MapScreenHelpers, BoxesWhateverTheCornersOrder) {
    GeoBox ordered{9.5 * deg, 47.1 * deg, 9.6 * deg, 47.2 * deg};
    GeoBox swapped{9.6 * deg, 47.2 * deg, 9.5 * deg, 47.1 * deg};
    // Swapped corners must give the same map box, so the conversion orders the corners itself
    // rather than relying on the caller.
    EXPECT_EQ(geo_box_to_map_box(swapped), geo_box_to_map_box(ordered));
    const MapBox m = geo_box_to_map_box(ordered);
    EXPECT_LT(m.x0, m.x1);
    EXPECT_LT(m.y0, m.y1);
    order_geo_box(swapped);
    EXPECT_EQ(swapped.x0, ordered.x0);
    EXPECT_EQ(swapped.y1, ordered.y1);
    // Extending by a point west and north of the box moves x0 down and y1 up; the untouched sides,
    // x1 here, stay as they were.
    extend_geo_box(ordered, 9.4 * deg, 47.3 * deg);
    EXPECT_EQ(ordered.x0, 9.4 * deg);
    EXPECT_EQ(ordered.y1, 47.3 * deg);
    EXPECT_EQ(ordered.x1, 9.6 * deg);

    // A transform that turns by a quarter and mirrors: bounds stay ordered.
    navcore::Map_to_screen_transform t;
    // With x' = sx·x + shx·y + tx and y' = shy·x + sy·y + ty, corner (0, 20) lands at (90, 10) and
    // (40, 0) at (100, 30); the result is the min and max of the mapped corners.
    t.sx = 0;
    t.shx = -0.5;
    t.shy = 0.5;
    t.sy = 0;
    t.tx = 100;
    t.ty = 10;
    const MapBox s = map_box_to_screen_box({0, 0, 40, 20}, t);
    EXPECT_EQ(s, (MapBox{90, 10, 100, 30}));
}

TEST(MapScreenHelpers, Numbers) {
    const std::pair<double, double> halves[] = {{2.5, 3.0}, {-2.5, -3.0}, {0.0, 0.0}, {0.2, 0.7}};
    // Half is added with the sign of the input: 2.5 gives 3 and -2.5 gives -3, zero stays zero,
    // and 0.2 gives 0.7, so nothing is rounded.
    for (auto [in, out] : halves) EXPECT_EQ(add_half_away_from_zero(in), out) << in;
    const double a = 1, b = 2;
    // Both orders must return a reference to the argument a itself, not to a copy of the smaller
    // value.
    EXPECT_EQ(&min_ref(a, b), &a);
    EXPECT_EQ(&min_ref(b, a), &a);
    EXPECT_EQ(abs_f(-3.5f), 3.5f);
    EXPECT_EQ(abs_f(2.0f), 2.0f);
    EXPECT_FLOAT_EQ(speed_curve(0), 0.31415927f);
    EXPECT_FLOAT_EQ(speed_curve(100), 0.31415927f + 1.8064158f - 0.074515519f);

    // Prefilled with 7 and 8 so that a rejected point can be seen to leave the output untouched.
    float out[2] = {7, 8};
    EXPECT_FALSE(json_point(json(R"({"x": 1})"), out));
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 8);
    // A string y and an array are rejected just like a missing y; only an object with two numbers
    // is accepted.
    EXPECT_FALSE(json_point(json(R"({"x": 1, "y": "2"})"), out));
    EXPECT_FALSE(json_point(json("[1, 2]"), out));
    EXPECT_TRUE(json_point(json(R"({"x": 1, "y": 2.5})"), out));
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2.5f);

    CLocationFix fix;
    // A default fix is invalid, and setting a horizontal accuracy alone is enough to make it
    // valid.
    EXPECT_FALSE(fix_is_valid(fix));
    fix.horizontalAccuracy = 3;
    EXPECT_TRUE(fix_is_valid(fix));

    // "PocketPC" matches in any case, and any other name, the empty one included, falls into kind
    // 3.
    const std::pair<const char*, int> kinds[] = {{"PocketPC", 1}, {"pocketpc", 1}, {"SmartPhone", 2}, {"Linux", 3}, {"", 3}};
    for (auto [name, kind] : kinds) EXPECT_EQ(platform_kind(name), kind) << name;
}

TEST(MapScreenHelpers, ViewportDefaults) {
    navcore::Viewport_info info;
    info.map_angle = 3;
    info.anchor_map[0] = 12;
    // map_angle and anchor_map are preset so the test can show that the defaults overwrite them,
    // not just fill in gaps.
    viewport_info_defaults(info);
    EXPECT_FLOAT_EQ(info.perspective_angle, float(60 * deg));
    EXPECT_FLOAT_EQ(info.field_of_view, float(75 * deg));
    EXPECT_FLOAT_EQ(info.visible_depth, 5.0f);
    EXPECT_EQ(info.map_scale_x, 1.0f);
    EXPECT_EQ(info.map_scale_y, 1.0f);
    EXPECT_EQ(info.map_angle, 0.0f);
    EXPECT_EQ(info.anchor_map[0], 0);
    navcore::Viewport_info copy;
    info.reference_point[1] = 33;
    viewport_info_copy(copy, info);
    EXPECT_EQ(copy.reference_point[1], 33);
}

// The node shape the pool is tested with: next links the caller's list, poolLink is a separate
// field, and reset() clears next.
struct Listed {
    int value = 0;
    Listed* next = nullptr;
    Listed* poolLink = nullptr;
    void reset() { next = nullptr; }
};

TEST(MapScreenHelpers, TenNodesABlock) {
    CTenNodePool<Listed> pool;
    Listed* list = nullptr;
    for (int i = 0; i < 10; ++i) {
        // Ten takes fill exactly the first block; the eleventh take below has to open a second
        // one.
        Listed* n = node_pool_take(pool);
        n->next = list;
        list = n;
    }
    EXPECT_EQ(pool.blockCount(), 1);
    Listed* eleventh = node_pool_take(pool);
    EXPECT_EQ(pool.blockCount(), 2);
    pool.release(eleventh);
    // Walks the list through next, hands every node back to the pool and nulls the caller's head.
    node_list_release(pool, list);
    EXPECT_EQ(list, nullptr);
    // Eleven nodes again, without a third block.
    for (int i = 0; i < 11; ++i) node_pool_take(pool);
    EXPECT_EQ(pool.blockCount(), 2);
}

TEST(MapScreenHelpers, SchemeRouteColoursAndTheBackdropPair) {
    navtest::TempDir dir;
    // The temporary folder becomes the app directory, so "settings.db" is created there and not in
    // a real profile.
    navtest::AppDirectoryGuard appDir(dir.str());
    {
        CProfile profile;
        profile.Init("settings.db");
        ColorSettingsList schemes(profile);
        const SchemeRouteColors set{{0.1f, 0.2f, 0.3f, 1}, {0.4f, 0.5f, 0.6f, 1}, {0.7f, 0.8f, 0.9f, 1}, {1, 0, 0, 0.5f}};
        set_scheme_route_colors(schemes, ColorSettings::kNightScheme, set);
        const SchemeRouteColors back = scheme_route_colors(schemes, ColorSettings::kNightScheme);
        EXPECT_EQ(back.body, set.body);
        EXPECT_EQ(back.frame, set.frame);
        EXPECT_EQ(back.passedBody, set.passedBody);
        EXPECT_EQ(back.passedFrame, set.passedFrame);
        // The day scheme keeps its own.
        EXPECT_LT(scheme_route_colors(schemes, ColorSettings::kDayScheme).body.a, 0);

        const auto neutral = map_backdrop_colors(schemes);
        // Brightness 20 must darken the first backdrop colour, and going back to the neutral
        // brightness must restore it exactly.
        schemes.setBrightness(20);
        const auto darker = map_backdrop_colors(schemes);
        EXPECT_LT(darker.first.r + darker.first.g + darker.first.b, neutral.first.r + neutral.first.g + neutral.first.b);
        schemes.setBrightness(ColorSettings::kNeutralBrightness);
        EXPECT_EQ(map_backdrop_colors(schemes).first, neutral.first);
    }
}

TEST(MapScreenHelpers, RenderBufferDescription) {
    RenderBufferDescription b;
    // An allocation with a zero size fails.
    EXPECT_FALSE(b.allocate(0, 10, true));
    ASSERT_TRUE(b.allocate(5, 3, true));
    // Flipped, the stride is negative: 36 bytes make three rows of 12, and renderer row 0 starts
    // at the third row, offset 24.
    EXPECT_EQ(b.stride(), -12);
    EXPECT_EQ(b.end() - b.start(), 36);
    // Row 0 of the renderer is the picture's bottom row: the last in memory.
    EXPECT_EQ(b.target().row_ptr(0), b.start() + 24);
    ASSERT_TRUE(b.allocate(5, 3, false));
    // Unflipped, renderer row 0 is the first row in memory.
    EXPECT_EQ(b.target().row_ptr(0), b.start());
}

}  // namespace
