// The route's layer styles: names, colours, the all-or-nothing check of
// several styles, the settings store, the map screen's flag and what a
// draw shows afterwards.
#include <atomic>
#include <cmath>

#include "mapscreen/mapscreen_fixture.h"
#include "navcore/env.h"
#include "navcore/geo_math.h"
#include "navcore/router/edge_geometry.h"
#include "navcore/router/route.h"
#include "navcore/router/route_manager.h"

namespace mapscreentest {
namespace {

// The command that styles one layer in one colour scheme; styleMany below takes a map of several
// layers for one scheme and, as the tests expect, applies none of them if any entry is refused.
const char* const styleOne = "zozodi.api.map.updateLayerStyle";
const char* const styleMany = "zozodi.api.map.updateLayerStyles";

// Compares all four channels within 1e-4, enough slack for byte-derived values such as 128 / 255 =
// 0.50196; `what` labels which colour failed.
void expectColor(ColorF actual, ColorF expected, const std::string& what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-4) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-4) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-4) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-4) << what;
}

// The map screen's route-colours flag, connected for a test.
struct ScreenFlag {
    // Raised by the map screen side when a style command runs; the constructor connects it and the
    // destructor connects nullptr, so no later command writes into this atomic after it is
    // destroyed.
    std::atomic<bool> changed{false};
    ScreenFlag() { connectRouteColorsChangedFlag(&changed); }
    ~ScreenFlag() { connectRouteColorsChangedFlag(nullptr); }
};

// Layer names and scheme ids match in any letter case ("Special:Route", "SPECIAL:ROUTE (PASSED)",
// "Night", "day"), channels are 0..255 numbers scaled by 1/255 (r 1 gives 1/255), and a null style
// is accepted.
TEST_F(MapCommandsTest, LayerAndSchemeNames) {
    ScreenFlag flag;
    EXPECT_TRUE(call(styleOne, R"j({"layer": "Special:Route", "colorSchemeId": "Night", "style": {"bodyColor": {"r": 1, "g": 2, "b": 3}}})j").ok);
    EXPECT_TRUE(flag.changed.load());
    expectColor(schemes->getScheme(ColorSettings::kNightScheme)->getRouteBodyColor(),
                {1 / 255.f, 2 / 255.f, 3 / 255.f, 1}, "night body");
    EXPECT_TRUE(call(styleOne, R"j({"layer": "SPECIAL:ROUTE (PASSED)", "colorSchemeId": "day", "style": null})j").ok);
    // One fault per row, in order: unknown scheme, unknown layer, a non-string layer, no layer, no
    // scheme, a non-object style, a fractional channel, a colour without b, and a string alpha;
    // each gives the same error.
    const char* bad[] = {
        R"j({"layer": "special:route", "colorSchemeId": "dusk", "style": {}})j",
        R"j({"layer": "special:roads", "colorSchemeId": "day", "style": {}})j",
        R"j({"layer": 5, "colorSchemeId": "day", "style": {}})j",
        R"j({"colorSchemeId": "day", "style": {}})j",
        R"j({"layer": "special:route", "style": {}})j",
        R"j({"layer": "special:route", "colorSchemeId": "day", "style": 7})j",
        R"j({"layer": "special:route", "colorSchemeId": "day", "style": {"bodyColor": {"r": 1.5, "g": 0, "b": 0}}})j",
        R"j({"layer": "special:route", "colorSchemeId": "day", "style": {"frameColor": {"r": 1, "g": 0}}})j",
        R"j({"layer": "special:route", "colorSchemeId": "day", "style": {"frameColor": {"r": 1, "g": 0, "b": 0, "a": "1"}}})j",
    };
    for (const char* args : bad)
        expectError(call(styleOne, args), "invalidArguments",
                    "layer / colorSchemeId / style arguments must be specified and valid", args);
}

// Channels are clamped to 0..255 before scaling: 300 gives 1, -5 gives 0, 128 gives 0.50196; a
// missing or null alpha gives 1, while an explicit 0 is kept, and 102 gives 0.4.
TEST_F(MapCommandsTest, ColoursAreClampedAndMadeOpaque) {
    ColorSettings* day = schemes->getScheme(ColorSettings::kDayScheme);
    const struct Row {
        const char* color;
        ColorF expected;
    } rows[] = {
        {R"j({"r": 300, "g": -5, "b": 128})j", {1, 0, 0.50196f, 1}},
        {R"j({"r": 300, "g": -5, "b": 128, "a": 0})j", {1, 0, 0.50196f, 0}},
        {R"j({"r": 0, "g": 255, "b": 0, "a": null})j", {0, 1, 0, 1}},
        {R"j({"r": true, "g": 51, "b": 0, "a": 102})j", {0, 0.2f, 0, 0.4f}},  // a bool is valid but sets nothing
    };
    for (const Row& row : rows) {
        // Built afresh for each row, so only bodyColor differs between calls and the frame is
        // never part of the style.
        Json::Value args = json(R"j({"layer": "special:route", "colorSchemeId": "day"})j");
        args["style"]["bodyColor"] = json(row.color);
        ASSERT_TRUE(call(styleOne, args).ok) << row.color;
        expectColor(day->getRouteBodyColor(), row.expected, row.color);
        // The frame was not given and stays unset.
        EXPECT_LT(day->getRouteFrameColor().a, 0) << row.color;
    }
    // A "r" of 1.5 fails the whole command: nothing changes.
    const ColorF before = day->getRouteBodyColor();
    // The frameColor here is valid, yet it is refused with the body's bad channel, as the unset
    // frame check below shows.
    EXPECT_FALSE(call(styleOne, R"j({"layer": "special:route", "colorSchemeId": "day",
        "style": {"bodyColor": {"r": 1.5, "g": 0, "b": 0}, "frameColor": {"r": 1, "g": 1, "b": 1}}})j").ok);
    expectColor(day->getRouteBodyColor(), before, "after a refused style");
    EXPECT_LT(day->getRouteFrameColor().a, 0);
}

// With no style key the command still succeeds and raises the flag, but the body colour stays as
// it was.
TEST_F(MapCommandsTest, NoStyleChangesNothingButStillTellsTheScreen) {
    ScreenFlag flag;
    ColorSettings* day = schemes->getScheme(ColorSettings::kDayScheme);
    const ColorF body = day->getRouteBodyColor();
    EXPECT_TRUE(call(styleOne, R"j({"layer": "special:route", "colorSchemeId": "day"})j").ok);
    EXPECT_TRUE(flag.changed.load());
    expectColor(day->getRouteBodyColor(), body, "body");
    // Nothing is connected without a map screen: no harm done.
    connectRouteColorsChangedFlag(nullptr);
    // With nullptr connected the command still succeeds.
    EXPECT_TRUE(call(styleOne, R"j({"layer": "special:route", "colorSchemeId": "day"})j").ok);
}

// An empty, missing or null styles value is a successful call with a null result that still raises
// the flag.
TEST_F(MapCommandsTest, SeveralStylesAllOrNothing) {
    ScreenFlag flag;
    for (const char* args : {R"j({"colorSchemeId": "day", "styles": {}})j", R"j({"colorSchemeId": "day"})j",
                             R"j({"colorSchemeId": "day", "styles": null})j"}) {
        // Cleared for each row, so every row must raise the flag on its own.
        flag.changed = false;
        Reply r = call(styleMany, args);
        EXPECT_TRUE(r.ok) << args;
        EXPECT_TRUE(r.result.isNull()) << args;
        EXPECT_TRUE(flag.changed.load()) << args;
    }
    ColorSettings* night = schemes->getScheme(ColorSettings::kNightScheme);
    // The first three rows pair a valid special:route style with a faulty second entry; the last
    // two give an array for styles or no scheme.
    const char* bad[] = {
        R"j({"colorSchemeId": "night", "styles": {"special:route": {"bodyColor": {"r": 9, "g": 9, "b": 9}}, "special:roads": {}}})j",
        R"j({"colorSchemeId": "night", "styles": {"special:route": {"bodyColor": {"r": 9, "g": 9, "b": 9}}, "special:route (passed)": null}})j",
        R"j({"colorSchemeId": "night", "styles": {"special:route": {"bodyColor": {"r": 9, "g": 9, "b": 9}}, "special:route (passed)": {"frameColor": 3}}})j",
        R"j({"colorSchemeId": "night", "styles": [1]})j",
        R"j({"styles": {}})j",
    };
    for (const char* args : bad) {
        expectError(call(styleMany, args), "invalidArguments", "colorSchemeId / styles argument must be specified and valid",
                    args);
        // An alpha below zero means the night body is still unset, so the valid first entry of
        // each refused map was not applied either.
        EXPECT_LT(night->getRouteBodyColor().a, 0) << args;
    }
    // Scheme and layer keys match in any case here too; the passed route is given only a body, so
    // its frame stays unset.
    ASSERT_TRUE(call(styleMany, R"j({"colorSchemeId": "NIGHT", "styles": {
        "special:route": {"bodyColor": {"r": 255, "g": 0, "b": 0}, "frameColor": {"r": 0, "g": 0, "b": 255}},
        "Special:Route (passed)": {"bodyColor": {"r": 0, "g": 255, "b": 0}}}})j").ok);
    expectColor(night->getRouteBodyColor(), {1, 0, 0, 1}, "body");
    expectColor(night->getRouteFrameColor(), {0, 0, 1, 1}, "frame");
    expectColor(night->getPassedRouteBodyColor(), {0, 1, 0, 1}, "passed body");
    EXPECT_LT(night->getPassedRouteFrameColor().a, 0);
}

TEST_F(MapCommandsTest, StyledColoursSurviveAReloadOfTheSettings) {
    ASSERT_TRUE(call(styleOne, R"j({"layer": "special:route (passed)", "colorSchemeId": "night",
        "style": {"bodyColor": {"r": 10, "g": 20, "b": 30, "a": 40}, "frameColor": {"r": 50, "g": 60, "b": 70}}})j").ok);
    ASSERT_TRUE(TownWorld::get().profile->saveAll());
    // A second profile read from the same "settings.db" that saveAll wrote, so the colours below
    // come from the store, not from memory.
    CProfile reread;
    reread.Init("settings.db");
    // A fresh scheme list built on the reread profile; its night passed colours must equal what
    // the command set, with alpha 40 giving 40/255 and a missing alpha giving 1.
    ColorSettingsList reloaded(reread);
    ColorSettings* night = reloaded.getScheme(ColorSettings::kNightScheme);
    expectColor(night->getPassedRouteBodyColor(), {10 / 255.f, 20 / 255.f, 30 / 255.f, 40 / 255.f}, "passed body");
    expectColor(night->getPassedRouteFrameColor(), {50 / 255.f, 60 / 255.f, 70 / 255.f, 1}, "passed frame");
}

// A route along a line north of the town's middle, on the host's route
// manager, for the draws of one test.
struct RouteNorthOfTheMiddle {
    // Two ends at the town's middle latitude plus 0.0005 degrees, 0.004 degrees west and east of
    // its longitude, converted to radians before geo_to_map_point.
    RouteNorthOfTheMiddle() {
        const double deg = M_PI / 180;
        const navcore::Map_point a = navcore::geo_to_map_point((townLon - 0.004) * deg, (townLat + 0.0005) * deg);
        const navcore::Map_point b = navcore::geo_to_map_point((townLon + 0.004) * deg, (townLat + 0.0005) * deg);
        navcore::Shared_ptr<navcore::Route> route(new navcore::Route);
        navcore::Route_segment segment;
        segment.path = navcore::Shared_ptr<navcore::Edge_geometry>(new navcore::Edge_geometry);
        segment.path->own_points = {a, b};
        // The segment's box is widened by both ends, so it covers the whole line.
        segment.path->box.widen(a.x, a.y);
        segment.path->box.widen(b.x, b.y);
        // The length comes from the two ends' map-point distance.
        segment.path->length = navcore::map_point_distance(a.x, a.y, b.x, b.y);
        segment.direction = 1;
        route->segments.push_back(segment);
        // The route becomes current on the host's route manager; the destructor sets an empty
        // pointer, so draws in later tests show no route.
        navcore::Env_ref::get().route_manager->set_current_route(route);
    }
    ~RouteNorthOfTheMiddle() { navcore::Env_ref::get().route_manager->set_current_route(navcore::Shared_ptr<navcore::Route>()); }
};

// Pixels of one RGB565 colour in the top and the bottom half.
std::pair<int, int> countColour(const Reply& r, uint16_t colour) {
    // Width, height and stride come from the draw reply, and the pixels are two bytes each in
    // r.bytes.
    const uint32_t width = r.result["width"].asUInt(), height = r.result["height"].asUInt(),
                   stride = r.result["stride"].asUInt();
    int top = 0, bottom = 0;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Rows lie stride bytes apart and pixels two bytes apart within a row.
            const size_t at = size_t(y) * stride + x * 2;
            // The low byte comes first; rows with y below height / 2 count as top, so for a height
            // of 200, rows 0 to 99 are top.
            if (uint16_t(r.bytes[at] | r.bytes[at + 1] << 8) == colour) ++(y < height / 2 ? top : bottom);
        }
    return {top, bottom};
}

// A 320 x 200 draw at scale 5000, with the screen's centre pixel linked to a fixed lon/lat, so the
// same view is drawn three times and compared.
TEST_F(MapCommandsTest, ADrawShowsTheActiveSchemesRouteColours) {
    RouteNorthOfTheMiddle route;
    const std::string view = R"j({"bitmapWidth": 320, "bitmapHeight": 200, "scale": 5000,
        "screenLinkedPoint": {"x": 160, "y": 100}, "worldLinkedPoint": {"lon": 37.529, "lat": 55.511}})j";
    // Give all four colours, so that draws take them.
    ASSERT_TRUE(call(styleMany, R"j({"colorSchemeId": "day", "styles": {
        "special:route": {"bodyColor": {"r": 255, "g": 128, "b": 0}, "frameColor": {"r": 90, "g": 40, "b": 0}},
        "special:route (passed)": {"bodyColor": {"r": 200, "g": 150, "b": 100}, "frameColor": {"r": 120, "g": 60, "b": 0}}}})j").ok);
    const Reply before = draw(view);
    ASSERT_TRUE(before.ok) << text(before.result);
    const uint16_t magenta = 0xF81F;
    // No magenta before any style uses it, so magenta counted later can only come from the route
    // body.
    EXPECT_EQ(countColour(before, magenta), (std::pair<int, int>{0, 0}));

    // Night colours do not show by day.
    ASSERT_TRUE(call(styleOne, R"j({"layer": "special:route", "colorSchemeId": "night",
        "style": {"bodyColor": {"r": 255, "g": 0, "b": 255}}})j").ok);
    const Reply unchanged = draw(view);
    ASSERT_TRUE(unchanged.ok);
    // Byte-for-byte the same image: a night style does not change a draw while day is the active
    // scheme.
    EXPECT_TRUE(unchanged.bytes == before.bytes);

    // Day colours do, on the route north of the middle: rows come top first.
    ASSERT_TRUE(call(styleOne, R"j({"layer": "special:route", "colorSchemeId": "day",
        "style": {"bodyColor": {"r": 255, "g": 0, "b": 255}}})j").ok);
    const Reply after = draw(view);
    ASSERT_TRUE(after.ok);
    // The route lies north of the linked point and rows are stored top first, so magenta must
    // appear only in the top half.
    const auto [top, bottom] = countColour(after, magenta);
    EXPECT_GT(top, 50);
    EXPECT_EQ(bottom, 0);
}

}  // namespace
}  // namespace mapscreentest
