// The coordinate commands: round trips in pixels and millimetres, the
// input forms, boxes, bad descriptions and positions off the map.
#include <cmath>

#include "mapscreen/mapscreen_fixture.h"

namespace mapscreentest {
namespace {

// The four commands under test: two take screen positions to longitude and latitude and two go
// back, each pair split into millimetre and pixel screen units, as the round trip below shows.
const char* const toWorldMm = "zozodi.api.map.screen2World";
const char* const toWorldPx = "zozodi.api.map.screenPixel2World";
const char* const toScreenMm = "zozodi.api.map.world2Screen";
const char* const toScreenPx = "zozodi.api.map.world2ScreenPixel";

// Vaduz at 1:10,000 at 160 dpi, turned a little, and a tile.
const char* const views[] = {
    R"({"bitmapWidth": 800, "bitmapHeight": 480, "dpi": 160, "heading": 30, "scale": 10000,
        "screenLinkedPoint": {"x": 400, "y": 240}, "worldLinkedPoint": {"lon": 9.521, "lat": 47.141}})",
    R"({"tileZ": 15, "tileX": 17250, "tileY": 11520})",
    R"({"mapBbox": {"x1": -5000, "y1": 1000, "x2": 15000, "y2": 9000}, "bitmapWidth": 400, "bitmapHeight": 160, "dpi": 120})",
};

// Parses rest into the command's arguments and sets the parsed view as "viewportInfo", replacing
// any such member rest already held.
Json::Value withView(const char* view, const std::string& rest) {
    Json::Value args = json(rest);
    args["viewportInfo"] = json(view);
    return args;
}

TEST_F(MapCommandsTest, PixelsAndMillimetresComeBackFromTheWorld) {
    for (const char* view : views) {
        const Json::Value d = json(view);
        // A view without "dpi", such as the tile, is taken at 96 dpi; at 160 dpi one pixel is 25.4
        // / 160 = 0.15875 mm.
        const double dpi = d.isMember("dpi") ? d["dpi"].asDouble() : 96.0;
        const double pixelMm = 25.4 / dpi;
        // Each point goes from pixels to the world and back, and may drift by at most one pixel on
        // either axis.
        for (auto [x, y] : {std::pair{10.0, 20.0}, {255.0, 3.0}, {123.0, 77.0}}) {
            Json::Value point;
            point["x"] = x;
            point["y"] = y;
            Json::Value args = withView(view, "{}");
            args["point"] = point;
            Reply world = call(toWorldPx, args);
            ASSERT_TRUE(world.ok) << text(world.result);
            Json::Value back = withView(view, "{}");
            back["point"] = world.result;
            Reply pixel = call(toScreenPx, back);
            ASSERT_TRUE(pixel.ok) << text(pixel.result);
            EXPECT_LE(std::fabs(pixel.result["x"].asDouble() - x), 1.0) << view << " " << x;
            EXPECT_LE(std::fabs(pixel.result["y"].asDouble() - y), 1.0) << view << " " << y;

            // The same position in millimetres.
            args["point"]["x"] = x * pixelMm;
            args["point"]["y"] = y * pixelMm;
            // args still carries the view, so only the point's units change; the millimetre
            // command must reach the same longitude to within 1e-9 degrees.
            Reply worldMm = call(toWorldMm, args);
            ASSERT_TRUE(worldMm.ok);
            EXPECT_NEAR(worldMm.result["lon"].asDouble(), world.result["lon"].asDouble(), 1e-9);
            back["point"] = worldMm.result;
            Reply mm = call(toScreenMm, back);
            ASSERT_TRUE(mm.ok);
            // Back on the screen the tolerance is one pixel's width in millimetres, 0.15875 mm at
            // 160 dpi, plus a margin for floating-point error.
            EXPECT_LE(std::fabs(mm.result["x"].asDouble() - x * pixelMm), pixelMm + 1e-9) << view;
            EXPECT_LE(std::fabs(mm.result["y"].asDouble() - y * pixelMm), pixelMm + 1e-9) << view;
        }
    }
}

TEST_F(MapCommandsTest, TheLinkedPointIsWhereItWasPlaced) {
    // The view's world linked point must come out at its screen linked point (400, 240) within a
    // pixel, despite the 30 degree heading.
    Reply r = call(toScreenPx, withView(views[0], R"({"point": {"lon": 9.521, "lat": 47.141}})"));
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.result["x"].asDouble(), 400, 1.0);
    EXPECT_NEAR(r.result["y"].asDouble(), 240, 1.0);
    // North is up at heading 0: a point north of the anchor lies higher.
    Json::Value upright = json(views[0]);
    // A copy of the first view with the heading set to 0; a point 0.001 degrees further north must
    // keep x near 400 and lie at least 10 pixels higher.
    upright["heading"] = 0;
    Json::Value args = json(R"({"point": {"lon": 9.521, "lat": 47.142}})");
    args["viewportInfo"] = upright;
    r = call(toScreenPx, args);
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.result["x"].asDouble(), 400, 1.0);
    EXPECT_LT(r.result["y"].asDouble(), 230);
}

TEST_F(MapCommandsTest, InputFormsInTheirOrder) {
    // "point" with a string x does not qualify; nothing else is there.
    expectError(call(toWorldPx, withView(views[1], R"({"point": {"x": "1", "y": 2}})")), "invalidArguments",
                "either point or box argument must be specified");
    // A box without lat2 is refused with the same message as no input at all.
    expectError(call(toScreenPx, withView(views[1], R"({"box": {"lon1": 1, "lat1": 2, "lon2": 3}})")),
                "invalidArguments", "either point or box argument must be specified");
    // Then "points" is taken.
    Reply r = call(toWorldPx, withView(views[1], R"({"point": {"x": "1", "y": 2}, "points": [{"x": 1, "y": 2}, {}]})"));
    ASSERT_TRUE(r.ok) << text(r.result);
    ASSERT_TRUE(r.result.isArray());
    EXPECT_EQ(r.result.size(), 2u);
    // A missing member counts as 0, a bool as 0 or 1.
    Reply zero = call(toWorldPx, withView(views[1], R"({"point": {"x": 0, "y": 0}})"));
    // The empty object converts exactly like the point (0, 0).
    EXPECT_EQ(r.result[1], zero.result);
    Reply flags = call(toWorldPx, withView(views[1], R"({"points": [{"x": true, "y": null}]})"));
    Reply ones = call(toWorldPx, withView(views[1], R"({"point": {"x": 1, "y": 0}})"));
    // x true and y null convert as x 1 and y 0.
    EXPECT_EQ(flags.result[0], ones.result);
    // An empty list succeeds with no result at all.
    r = call(toScreenPx, withView(views[1], R"({"points": []})"));
    EXPECT_TRUE(r.ok);
    // An empty list succeeds with a null result, not an empty array.
    EXPECT_TRUE(r.result.isNull());
    // "box" before "boxes".
    r = call(toWorldPx, withView(views[1], R"({"boxes": [{"x1": 0, "y1": 0, "x2": 10, "y2": 10}], "box": {"x1": 0, "y1": 0, "x2": 10, "y2": 10}})"));
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.result.isObject());
    EXPECT_LT(r.result["lon1"].asDouble(), r.result["lon2"].asDouble());
    EXPECT_LT(r.result["lat1"].asDouble(), r.result["lat2"].asDouble());
}

TEST_F(MapCommandsTest, BoxesComeOutOrderedWhateverTheCornersOrder) {
    const char* boxes[] = {
        R"({"lon1": 9.50, "lat1": 47.13, "lon2": 9.53, "lat2": 47.15})",
        R"({"lon1": 9.53, "lat1": 47.15, "lon2": 9.50, "lat2": 47.13})",
        R"({"lon1": 9.53, "lat1": 47.13, "lon2": 9.50, "lat2": 47.15})",
    };
    Json::Value first;
    for (const char* box : boxes) {
        // The three boxes cover one area with their corners swapped in different ways; every reply
        // must be identical, with x1 <= x2 and y1 >= y2 on the screen.
        Reply r = call(toScreenMm, withView(views[0], std::string(R"({"box": )") + box + "}"));
        ASSERT_TRUE(r.ok) << text(r.result);
        EXPECT_LE(r.result["x1"].asDouble(), r.result["x2"].asDouble()) << box;
        EXPECT_GE(r.result["y1"].asDouble(), r.result["y2"].asDouble()) << box;
        // first is null only on the first pass, so the first reply becomes the reference for the
        // others.
        if (first.isNull()) first = r.result;
        EXPECT_EQ(r.result, first) << box;
    }
    // Screen boxes too, in any corner order; and a list of them.
    Reply a = call(toWorldMm, withView(views[0], R"({"boxes": [{"x1": 5, "y1": 40, "x2": 60, "y2": 2}, {"x1": 60, "y1": 2, "x2": 5, "y2": 40}]})"));
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.result[0], a.result[1]);
    EXPECT_LT(a.result[0]["lat1"].asDouble(), a.result[0]["lat2"].asDouble());
}

TEST_F(MapCommandsTest, ABadDescriptionHasTheConversionsMessage) {
    // Each description is refused: a bare number, a zero width, an array, and an object using z, x
    // and y instead of the tile keys.
    for (const char* view : {"5", R"({"bitmapWidth": 0})", R"(["google", "day", "1"])", R"({"z": 40, "x": 0, "y": 0})"}) {
        Json::Value args = json(R"({"point": {"x": 1, "y": 1}})");
        args["viewportInfo"] = json(view);
        expectError(call(toWorldPx, args), "invalidArguments", "viewportInfo argument must be specified and valid", view);
    }
    // Without "viewportInfo" the defaults apply: the map origin at the
    // bottom-left, one unit per pixel.
    Reply r = call(toScreenPx, json(R"({"point": {"lon": 0, "lat": 0}})"));
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.result["x"].asDouble(), 0, 1);
    // The origin lands at y 256 within a pixel, the bottom edge of the default screen.
    EXPECT_NEAR(r.result["y"].asDouble(), 256, 1);
}

TEST_F(MapCommandsTest, ConversionsNeedProductPropertiesButNoMap) {
    // closed is held for the whole test, so the conversion runs with no map open; the view alone
    // must return the linked point.
    NoMapOpen closed;
    Reply r = call(toWorldPx, withView(views[0], R"({"point": {"x": 400, "y": 240}})"));
    ASSERT_TRUE(r.ok) << text(r.result);
    EXPECT_NEAR(r.result["lon"].asDouble(), 9.521, 1e-4);
    EXPECT_NEAR(r.result["lat"].asDouble(), 47.141, 1e-4);
}

TEST_F(MapCommandsTest, AStringInAListThrowsAndTheLockIsFreeAfterwards) {
    for (const char* command : {toWorldPx, toScreenMm}) {
        // The pixel command reads screen points, so its bad member is "x"; the millimetre command
        // reads world points, so "lat".
        const char* key = command == toWorldPx ? "x" : "lat";
        Json::Value args = withView(views[1], "{}");
        // The string "12" is not coerced: the call throws the JSON library's conversion error
        // instead of returning an error reply.
        args["points"][0][key] = "12";
        try {
            call(command, args);
            ADD_FAILURE() << command << " did not throw";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "Type is not convertible to double");
        }
        // The next command runs (on another thread, so a lock still held
        // would block it rather than be taken again).
        Reply next;
        // Run on a new thread and joined: a command lock left held after the throw would block
        // this call and hang the join instead of letting it pass.
        std::thread other([&] { next = call(toWorldPx, withView(views[1], R"({"point": {"x": 1, "y": 1}})")); });
        other.join();
        EXPECT_TRUE(next.ok);
    }
}

TEST_F(MapCommandsTest, PositionsOffTheMapAreRefusedByName) {
    const struct Row {
        const char* command;
        const char* args;
        const char* message;
    } rows[] = {
        {toScreenPx, R"({"point": {"lon": 0, "lat": 90}})", "point: lat lies outside the map's range"},
        {toScreenPx, R"({"points": [{"lon": 0, "lat": 0}, {"lon": 200, "lat": 0}]})", "points[1]: lon lies outside the map's range"},
        {toScreenPx, R"({"box": {"lon1": 0, "lat1": -89, "lon2": 1, "lat2": 1}})", "box: lat1 lies outside the map's range"},
        {toWorldPx, R"({"point": {"x": 1e300, "y": 0}})", "point: x lies outside the map's range"},
    };
    // Each refusal names the member path and the member, for instance "points[1]" for the second
    // list entry.
    for (const Row& row : rows) expectError(call(row.command, withView(views[1], row.args)), "invalidArguments", row.message, row.args);
    // Numbers that are not finite.
    Json::Value args = withView(views[1], "{}");
    args["point"]["lon"] = 0;
    // A NaN latitude gets its own message rather than the out-of-range one.
    args["point"]["lat"] = std::numeric_limits<double>::quiet_NaN();
    expectError(call(toScreenPx, args), "invalidArguments", "point: lat is not a finite number");
}

}  // namespace
}  // namespace mapscreentest
