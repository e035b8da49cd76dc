// The draw commands over the demo town: where the description comes from,
// the output formats, the bitmap's layout, the bounds, route colours and a
// failed render.
#include <atomic>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

#include "mapscreen/mapscreen_fixture.h"
#include "navcore/env.h"
#include "navcore/geo_math.h"
#include "navcore/render/highlight_styles.h"
#include "navcore/router/route.h"
#include "navcore/router/route_manager.h"
#include "support/wait_for.h"

namespace mapscreentest {
namespace {

// A 320 by 200 view at scale 5000 with the bitmap's centre tied to a point in the demo town; most
// tests use it as a draw that succeeds.
const char* const town = R"({"viewportInfo": {"bitmapWidth": 320, "bitmapHeight": 200,
    "screenLinkedPoint": {"x": 160, "y": 100}, "worldLinkedPoint": {"lon": 37.529, "lat": 55.511}, "scale": 5000}})";

// Pixels are 16-bit rgb565 stored low byte first; rows lie stride bytes apart and each pixel takes
// two bytes.
uint16_t pixelAt(const Reply& r, int x, int y) {
    const size_t at = size_t(y) * r.result["stride"].asUInt() + size_t(x) * 2;
    return uint16_t(r.bytes[at] | r.bytes[at + 1] << 8);
}

// Gathers the distinct pixel values within width and height, skipping row padding; more than three
// tells a drawn map from a near-empty bitmap.
std::set<uint16_t> coloursOf(const Reply& r) {
    std::set<uint16_t> colours;
    for (uint32_t y = 0; y < r.result["height"].asUInt(); ++y)
        for (uint32_t x = 0; x < r.result["width"].asUInt(); ++x) colours.insert(pixelAt(r, int(x), int(y)));
    return colours;
}

// With no map open, valid, empty and wrongly shaped arguments all get the same internalError,
// which comes before any argument check.
TEST_F(MapCommandsTest, DrawNeedsAnOpenMapBeforeAnythingElse) {
    NoMapOpen closed;
    for (const char* args : {R"({"viewportInfo": {"bitmapWidth": 0}})", "{}", R"([1, 2])"})
        expectError(draw(args), "internalError", "at least one map must be opened", args);
}

// Sent through call, both commands fail and leave the result null.
TEST_F(MapCommandsTest, PlainExecuteDrawsNothing) {
    for (const char* command : {"zozodi.api.map.draw", "zozodi.api.map.drawTile"}) {
        Reply r = call(command, "{}");
        EXPECT_FALSE(r.ok) << command;
        EXPECT_TRUE(r.result.isNull()) << command;
    }
}

TEST_F(MapCommandsTest, AMapBoxGivesARawBitmapWhereverTheDescriptionStands) {
    // A 2560 map-unit box with no bitmap size gives 256 by 256 pixels, each covering 10 map units;
    // stride is 256 × 2 = 512 bytes and the data 512 × 256 bytes.
    const Reply nested = draw(R"({"viewportInfo": {"mapBbox": {"x1": 0, "y1": 0, "x2": 2560, "y2": 2560}}})");
    ASSERT_TRUE(nested.ok) << text(nested.result);
    EXPECT_EQ(text(nested.result), R"({"height":256,"pixelFormat":"rgb565","stride":512,"width":256})");
    EXPECT_EQ(nested.bytes.size(), 512u * 256u);
    {
        // The renderer keeps the viewport of the last draw, so its scale can be read right after.
        const navcore::Viewport_info v = commandRenderer().get_viewport_info();
        EXPECT_FLOAT_EQ(v.map_scale_x, 10.0f);
        EXPECT_FLOAT_EQ(v.map_scale_y, 10.0f);
    }
    // The same box given at the top level, beside a null viewportInfo, or to drawTile gives the
    // same result and the same bytes.
    const Reply top = draw(R"({"mapBbox": {"x1": 0, "y1": 0, "x2": 2560, "y2": 2560}})");
    const Reply nullInfo = draw(R"({"viewportInfo": null, "mapBbox": {"x1": 0, "y1": 0, "x2": 2560, "y2": 2560}})");
    const Reply tile = draw(json(R"({"mapBbox": {"x1": 0, "y1": 0, "x2": 2560, "y2": 2560}})"), "zozodi.api.map.drawTile");
    for (const Reply* r : {&top, &nullInfo, &tile}) {
        ASSERT_TRUE(r->ok) << text(r->result);
        EXPECT_EQ(r->result, nested.result);
        EXPECT_TRUE(r->bytes == nested.bytes);
    }
}

TEST_F(MapCommandsTest, StrideAndPaddingOfNarrowBitmaps) {
    // Each row is width and expected stride: 3 pixels are 6 bytes and 4 are 8, both held in 8; 5
    // are 10, held in 16. Every padding byte must be zero.
    const std::pair<int, unsigned> rows[] = {{3, 8}, {4, 8}, {5, 16}};
    for (auto [width, stride] : rows) {
        Reply r = draw(R"({"bitmapHeight": 4, "bitmapWidth": )" + std::to_string(width) + "}");
        ASSERT_TRUE(r.ok) << width << " " << text(r.result);
        EXPECT_EQ(r.result["stride"].asUInt(), stride) << width;
        ASSERT_EQ(r.bytes.size(), size_t(stride) * 4) << width;
        for (size_t row = 0; row < 4; ++row)
            for (size_t b = size_t(width) * 2; b < stride; ++b) EXPECT_EQ(r.bytes[row * stride + b], 0) << width;
    }
}

TEST_F(MapCommandsTest, OutputFormats) {
    // RAW in capitals is accepted.
    ASSERT_TRUE(draw(R"({"format": "RAW", "bitmapWidth": 8, "bitmapHeight": 8})").ok);
    // An unknown format is refused after the render.
    const int32_t before = commandRenderer().completed_renders.load();
    Reply bmp = draw(R"({"format": "bmp", "bitmapWidth": 8, "bitmapHeight": 8})");
    expectError(bmp, "invalidArguments", "invalid output raster format");
    EXPECT_TRUE(bmp.bytes.empty());
    // The render count rises by one, so the bitmap was drawn before the format was refused.
    EXPECT_EQ(commandRenderer().completed_renders.load(), before + 1);
    // An array request, null arguments and PNG by name all ask for PNG and get the same platform
    // error.
    for (const char* args : {R"(["google", "day", "1", "0", "0"])", "null", R"({"format": "PNG"})"})
        expectError(draw(json(args)), "internalError", "png output not supported on this platform", args);
}

TEST_F(MapCommandsTest, TheBitmapShowsTheTownTheSameEachTime) {
    Reply first = draw(town);
    Reply second = draw(town);
    ASSERT_TRUE(first.ok && second.ok) << text(first.result);
    // Two identical draws give identical bytes, and the map uses more than three colours.
    EXPECT_GT(coloursOf(first).size(), 3u);
    EXPECT_TRUE(first.bytes == second.bytes);
    // Night draws in other colours.
    Json::Value night = json(town);
    night["viewportInfo"]["colorSchemeId"] = "night";
    Reply dark = draw(night);
    ASSERT_TRUE(dark.ok);
    EXPECT_FALSE(dark.bytes == first.bytes);
}

TEST_F(MapCommandsTest, AColourSchemeTheStyleDoesNotKnowIsRefused) {
    // The schemes are found in the style, in any case of letters.
    for (const char* scheme : {"day", "Night", "DAY"}) {
        Json::Value args = json(town);
        args["viewportInfo"]["colorSchemeId"] = scheme;
        EXPECT_TRUE(draw(args).ok) << scheme;
    }
    // The count taken here is checked unchanged at the end, so the refused schemes must fail
    // before any render.
    const int32_t before = commandRenderer().completed_renders.load();
    for (const char* scheme : {"dusk", "", "day_1", "*"}) {
        Json::Value args = json(town);
        args["viewportInfo"]["colorSchemeId"] = scheme;
        Reply r = draw(args);
        expectError(r, "invalidArguments", "<colorSchemeId> must be one of: day, night", scheme);
        EXPECT_TRUE(r.bytes.empty()) << scheme;
    }
    // The array form carries the scheme as its second element and is checked against the same
    // list.
    expectError(draw(R"(["google", "dusk", "1", "0", "0"])"), "invalidArguments",
                "<colorSchemeId> must be one of: day, night");
    // Nothing was drawn for them.
    EXPECT_EQ(commandRenderer().completed_renders.load(), before);
}

TEST_F(MapCommandsTest, BoundsOnSizesTilesAndArrayElements) {
    // Each refusal names the member and what it may be.
    const std::string lead = "viewportInfo argument(s) must be specified and valid: ";
    const std::string width = lead + "\"bitmapWidth\" must be an integer from 1 to 4096";
    // Each pair is arguments and the full expected message; zero, negative, too large and 1e300
    // values are all refused, as are an empty box and a longitude of 181.
    const std::pair<const char*, std::string> bad[] = {
        {R"({"bitmapWidth": 0})", width},
        {R"({"bitmapWidth": -1})", width},
        {R"({"bitmapWidth": 4097})", width},
        {R"({"bitmapHeight": 1e300})", lead + "\"bitmapHeight\" must be an integer from 1 to 4096"},
        {R"({"tileZ": 32, "tileX": 0, "tileY": 0})", lead + "the tile's zoom must be an integer from 0 to 31"},
        {R"({"z": 4, "x": 16, "y": 0})", lead + "the tile's column and row must be integers from 0 to 15"},
        {R"(["google", "day", "4", "0", "zero"])", lead + "elements 2 to 4 must be decimal integers written as strings"},
        {R"({"dpi": 5000})", lead + "\"dpi\" must be a number from 0 to 4800"},
        {R"({"dpi": -1})", lead + "\"dpi\" must be a number from 0 to 4800"},
        {R"({"scale": 0})", lead + "\"scale\" must be a positive number"},
        {R"({"scale": 1e300})", lead + "\"scale\" must be a positive number"},
        {R"({"mapBbox": {"x1": 10, "y1": 0, "x2": 10, "y2": 5}})",
         lead + "\"mapBbox\" must have x2 above x1 and y2 above y1 by a finite number of map units per pixel"},
        {R"({"screenLinkedPoint": {"x": 0, "y": 0}, "worldLinkedPoint": {"lon": 181, "lat": 0}})",
         lead + "\"worldLinkedPoint\" must have lon from -180 to 180 and lat from -85.05 to 85.05 degrees"},
        {R"([1, 2, 3])", lead + "it must be an object, null or an array of at least five elements"},
    };
    for (const auto& [args, message] : bad) expectError(draw(args), "invalidArguments", message.c_str(), args);
    // The upper bound is accepted: 4096 pixels × 2 bytes = 8192 bytes per row, with no padding.
    Reply wide = draw(R"({"bitmapWidth": 4096, "bitmapHeight": 16})");
    ASSERT_TRUE(wide.ok) << text(wide.result);
    EXPECT_EQ(wide.result["stride"].asUInt(), 8192u);
    EXPECT_EQ(wide.bytes.size(), 8192u * 16u);
}

// The request that used to end the program (lines some 400 pixels wide
// through the outline renderer) and the extremes of every member around
// it: each is drawn or refused with the member named, and the next
// ordinary draw works.
TEST_F(MapCommandsTest, ExtremeArgumentsAreDrawnOrRefused) {
    const std::string reported = R"({"bitmapWidth": 2048, "bitmapHeight": 2048, "worldLinkedPoint": {"lat": 55.51,
        "lon": 37.53}, "screenLinkedPoint": {"x": 1024, "y": 1024}, "dpi": 4800, "scale": 20000})";
    // Wraps the members under test in a 300 by 200 view linked to a point in the town.
    auto linked = [](const std::string& members) {
        return R"({"bitmapWidth": 300, "bitmapHeight": 200, "worldLinkedPoint": {"lat": 55.51, "lon": 37.53},
                   "screenLinkedPoint": {"x": 150, "y": 100}, )" + members + "}";
    };
    const struct {
        std::string args;
        const char* refusal;  // what the message names; null: drawn
    } cases[] = {
        {reported, nullptr},
        {linked(R"("dpi": 4800, "scale": 1)"), nullptr},
        {linked(R"("dpi": 4800, "scale": 1e-30)"), nullptr},
        {linked(R"("dpi": 4800, "scale": 3e38)"), nullptr},
        {linked(R"("dpi": 4800, "scale": 5000, "heading": 1e300)"), nullptr},
        {linked(R"("dpi": 4800, "scale": 5000, "colorSchemeId": "night")"), nullptr},
        {R"({"dpi": 4800, "tileZ": 31, "tileX": 1294967295, "tileY": 673741823, "bitmapWidth": 64, "bitmapHeight": 64})",
         nullptr},
        {R"({"dpi": 4800, "tileZ": 0, "tileX": 0, "tileY": 0})", nullptr},
        {R"({"dpi": 4800, "mapBbox": {"x1": 223810000, "y1": 399786000, "x2": 223810000.001, "y2": 399786000.001}})",
         nullptr},
        {R"({"dpi": 4800, "mapBbox": {"x1": -2147483648, "y1": -2147483648, "x2": 2147483647, "y2": 2147483647}})",
         nullptr},
        {linked(R"("dpi": 1e-30, "scale": 1e30)"), "\"scale\" must give a positive, finite number of map units"},
        {linked(R"("dpi": 4801, "scale": 20000)"), "\"dpi\" must be a number from 0 to 4800"},
        {linked(R"("dpi": 4800, "scale": -20000)"), "\"scale\" must be a positive number"},
        {R"({"bitmapWidth": 4097, "dpi": 4800})", "\"bitmapWidth\" must be an integer from 1 to 4096"},
    };
    // After every case, drawn or refused, an ordinary town draw must still succeed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Reply r = draw(json(c.args));
        EXPECT_EQ(r.ok, c.refusal == nullptr) << text(r.result);
        // Refusals are matched by substring, so the message may carry the common lead before the
        // member's rule.
        if (c.refusal) {
            EXPECT_EQ(r.result["code"].asString(), "invalidArguments");
            EXPECT_NE(r.result["message"].asString().find(c.refusal), std::string::npos) << text(r.result);
        }
        ASSERT_TRUE(draw(town).ok);
    }
}

TEST_F(MapCommandsTest, DpiZeroIsTheScreensResolution) {
    // No application graph context here: 96 dpi.
    ASSERT_TRUE(draw(R"({"dpi": 0, "bitmapWidth": 8, "bitmapHeight": 8})").ok);
    EXPECT_FLOAT_EQ(commandRenderer().screen_dpi_x, 96.0f);
    // An explicit dpi replaces the default on the next draw.
    ASSERT_TRUE(draw(R"({"dpi": 200, "bitmapWidth": 8, "bitmapHeight": 8})").ok);
    EXPECT_FLOAT_EQ(commandRenderer().screen_dpi_x, 200.0f);
}

TEST_F(MapCommandsTest, RouteColoursOfTheActiveSchemeWhenAllFourAreSet) {
    navcore::Render_manager& rm = commandRenderer();
    // The day scheme's four route colours before any change, kept for comparison.
    navcore::Rgba_colour before[4];
    navcore::get_route_colors(rm, "day", before[0], before[1], before[2], before[3]);
    ColorSettings* day = schemes->getScheme(ColorSettings::kDayScheme);
    // Three of four set: the renderer keeps its own.
    day->setRouteBodyColor(1, 0, 0, 1);
    day->setPassedRouteBodyColor(0, 1, 0, 1);
    day->setRouteFrameColor(0, 0, 1, 1);
    // The scheme's colours reach the renderer during a draw, so it is read only after one.
    ASSERT_TRUE(draw(town).ok);
    navcore::Rgba_colour now[4];
    navcore::get_route_colors(rm, "day", now[0], now[1], now[2], now[3]);
    // With only three set, all four stay as the renderer had them, the three just set included.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(now[i], before[i]) << i;
    // All four: body, passed body, frame, passed frame, in bytes (the
    // renderer's order: line, travelled line, casing, travelled casing).
    day->setPassedRouteFrameColor(0.5f, 0.5f, 0.5f, 0.5f);
    ASSERT_TRUE(draw(town).ok);
    navcore::get_route_colors(rm, "day", now[0], now[1], now[2], now[3]);
    EXPECT_EQ(now[0], navcore::Rgba_colour(255, 0, 0, 255));
    EXPECT_EQ(now[1], navcore::Rgba_colour(0, 255, 0, 255));
    EXPECT_EQ(now[2], navcore::Rgba_colour(0, 0, 255, 255));
    // Components from 0 to 1 become bytes as 255 times the value with the fraction dropped: 0.5 ×
    // 255 = 127.5 gives 127.
    EXPECT_EQ(now[3], navcore::Rgba_colour(127, 127, 127, 127));
}

TEST_F(MapCommandsTest, AFailedRenderIsAnInternalError) {
    navcore::Render_manager& rm = commandRenderer();
    // The stage is swapped for one that throws and put back right after the draw, before any
    // assertion can stop the test.
    auto stage = rm.map_data_stage;
    rm.map_data_stage = [](navcore::Render_manager&, navcore::Render_state&) {
        throw std::runtime_error("the map data could not be read");
    };
    Reply r = draw(town);
    rm.map_data_stage = stage;
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.result["code"].asString(), "internalError");
    EXPECT_NE(r.result["message"].asString().find("the map data could not be read"), std::string::npos)
        << text(r.result);
    EXPECT_TRUE(r.bytes.empty());
    // With the stage restored, the next draw succeeds again.
    EXPECT_TRUE(draw(town).ok);
}

// Drawings asked for at once are drawn at once: with the first renderer
// busy (held here as a conversion holds it), draws on other threads still
// finish, each on a renderer of its own, and show the same town. (Labels
// may stand where a renderer's earlier frames put them, so the pictures
// are compared with each other, all from renderers new to this view.)
TEST_F(MapCommandsTest, DrawsDoNotWaitForABusyRenderer) {
    constexpr int draws = 4;
    std::vector<Reply> replies(draws);
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    {
        CMapCommandRenderer& commands = CMapCommandRenderer::instance();
        // The lock is held for the whole block, and wait_for runs inside it, so the four draws
        // must finish without taking this lock.
        navcore::Mutex_guard busy(commands.lock());
        for (int i = 0; i < draws; ++i)
            threads.emplace_back([&, i] {
                replies[size_t(i)] = draw(town);
                ++finished;
            });
        // If the draws queued on the held lock, finished would stay below four and wait_for would
        // return false.
        EXPECT_TRUE(navtest::wait_for([&] { return finished.load() == draws; }));
    }
    for (std::thread& t : threads) t.join();
    for (const Reply& r : replies) {
        ASSERT_TRUE(r.ok) << text(r.result);
        EXPECT_GT(coloursOf(r).size(), 3u);
        // All replies match the first byte for byte, so every renderer drew the same town.
        EXPECT_TRUE(r.bytes == replies[0].bytes);
    }
}

}  // namespace
}  // namespace mapscreentest
