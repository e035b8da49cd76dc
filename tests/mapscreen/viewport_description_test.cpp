// Reading the viewport description: the placements in their order, the
// tile members, the array form and the bounds on what remote clients send.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <json/reader.h>

#include "navcore/geo_math.h"
#include "navcore/render/render_manager.h"
#include "zozodi/mapscreen/ViewportDescription.h"

namespace {

using zozodi::readViewportDescription;
using zozodi::ViewportDescription;

// Parses with a jsoncpp CharReader; a parse error fails the test without stopping it, and whatever
// value was produced is still returned.
Json::Value json(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text;
    return value;
}

// Requires the description to be accepted; screenDpi defaults to 96 and is what the reader falls
// back to when no usable "dpi" is given, as FrameDpiSchemeAndScale checks.
ViewportDescription read(const std::string& text, float screenDpi = 96.0f) {
    ViewportDescription d;
    EXPECT_TRUE(readViewportDescription(json(text), screenDpi, d)) << text;
    return d;
}

// 2^30 map units, the span of one tile at zoom 1 in the rows below.
constexpr double two30 = 1073741824.0;

// The expected anchor pixel, the map point placed there, and map units per pixel along each axis.
struct Placement {
    int32_t screen[2];
    int32_t map[2];
    double unitsX, unitsY;
};

void expectPlacement(const ViewportDescription& d, const Placement& p, const std::string& what) {
    EXPECT_EQ(d.info.anchor_screen[0], p.screen[0]) << what;
    EXPECT_EQ(d.info.anchor_screen[1], p.screen[1]) << what;
    EXPECT_EQ(d.info.anchor_map[0], p.map[0]) << what;
    EXPECT_EQ(d.info.anchor_map[1], p.map[1]) << what;
    // The scales are floats in the description, so the expected doubles are narrowed before the
    // comparison.
    EXPECT_FLOAT_EQ(d.info.map_scale_x, float(p.unitsX)) << what;
    EXPECT_FLOAT_EQ(d.info.map_scale_y, float(p.unitsY)) << what;
}

TEST(ViewportDescription, PlacementsTilesAndTheirOrder) {
    // -2^30 is the anchor these rows expect for column 0 at zoom 1 and for row 0 when rows count
    // from the bottom; row 0 counted from the top is anchored at 0.
    const int32_t half = int32_t(-two30);
    // Worked through: a 2560-unit map box over the 256-pixel default gives 10 units per pixel; at
    // zoom 2 ("tileZ" and "tileX" outweigh "z" and "x") a tile spans 2^29, so column 3 is anchored
    // at -2^30 + 3 * 2^29 = 2^29 and top row 0 at 2^29; zoom 0 with a 512-pixel width gives 2^31 /
    // 512 across but 2^31 / 256 down.
    const struct Row {
        const char* what;
        const char* text;
        Placement placement;
    } rows[] = {
        {"map box", R"({"mapBbox": {"x1": 0, "y1": 0, "x2": 2560, "y2": 2560}})", {{0, 0}, {0, 0}, 10, 10}},
        {"map box, other size", R"({"bitmapWidth": 100, "bitmapHeight": 50, "mapBbox": {"x1": -100, "y1": 20, "x2": 900, "y2": 520}})",
         {{0, 0}, {-100, 20}, 10, 10}},
        {"mercator box", R"({"sphericalMercatorBox": {"x1": 1000, "y1": -1000, "x2": 3560, "y2": 1560}})",
         {{0, 0}, {int32_t(std::lround(1000 * zozodi::kMapUnitsPerMercatorMetre)), int32_t(std::lround(-1000 * zozodi::kMapUnitsPerMercatorMetre))},
          2560 * zozodi::kMapUnitsPerMercatorMetre / 256, 2560 * zozodi::kMapUnitsPerMercatorMetre / 256}},
        {"tile z1 x0 y0 from the top", R"({"tileZ": 1, "tileX": 0, "tileY": 0})", {{0, 0}, {half, 0}, two30 / 256, two30 / 256}},
        {"tile in TMS rows", R"({"tileZ": 1, "tileX": 0, "tileY": 0, "tileCoords": "TMS"})", {{0, 0}, {half, half}, two30 / 256, two30 / 256}},
        {"invertYAxis false counts from the bottom", R"({"z": 1, "x": 0, "y": 0, "invertYAxis": false, "tileCoords": "google"})",
         {{0, 0}, {half, half}, two30 / 256, two30 / 256}},
        {"invertYAxis true outweighs tileCoords", R"({"z": 1, "x": 0, "y": 0, "invertYAxis": true, "tileCoords": "tms"})",
         {{0, 0}, {half, 0}, two30 / 256, two30 / 256}},
        {"long zoom and column, row from y", R"({"tileZ": 2, "tileX": 3, "z": 1, "x": 1, "y": 0})",
         {{0, 0}, {int32_t(two30 / 2), int32_t(two30 / 2)}, two30 / 2 / 256, two30 / 2 / 256}},
        {"zoom 0 is the world", R"({"z": 0, "x": 0, "y": 0, "bitmapWidth": 512})", {{0, 0}, {half, half}, 2 * two30 / 512, 2 * two30 / 256}},
        {"screen point without world point falls to the tile", R"({"screenLinkedPoint": {"x": 10, "y": 10}, "z": 1, "x": 1, "y": 1})",
         {{0, 0}, {0, half}, two30 / 256, two30 / 256}},
        {"no complete placement", R"({"screenLinkedPoint": {"x": 10, "y": 10}, "mapBbox": {"x1": 0, "y1": 0, "x2": "9", "y2": 9}})",
         {{0, 0}, {0, 0}, 1, 1}},
        {"mercator box before map box", R"({"mapBbox": {"x1": 0, "y1": 0, "x2": 256, "y2": 256}, "sphericalMercatorBox": {"x1": 0, "y1": 0, "x2": 2560, "y2": 2560}})",
         {{0, 0}, {0, 0}, 2560 * zozodi::kMapUnitsPerMercatorMetre / 256, 2560 * zozodi::kMapUnitsPerMercatorMetre / 256}},
        {"map box before a tile", R"({"z": 3, "x": 1, "y": 1, "mapBbox": {"x1": 0, "y1": 0, "x2": 512, "y2": 512}})", {{0, 0}, {0, 0}, 2, 2}},
        {"array form, google rows", R"(["GOOGLE", "night", "1", "0", "0"])", {{0, 0}, {half, 0}, two30 / 256, two30 / 256}},
        {"array form, 1 counts from the top", R"(["1", "day", "1", "0", "0"])", {{0, 0}, {half, 0}, two30 / 256, two30 / 256}},
        {"array form, True counts from the top", R"(["True", "day", "1", "0", "0", "extra"])", {{0, 0}, {half, 0}, two30 / 256, two30 / 256}},
        {"array form, anything else from the bottom", R"([7, "day", "1", "0", "0"])", {{0, 0}, {half, half}, two30 / 256, two30 / 256}},
    };
    // Each row must be accepted; the later rows show the precedence: a mercator box beats a map
    // box, a map box beats a tile, and with no complete placement the anchor stays at the origin
    // with one unit per pixel.
    for (const Row& row : rows) expectPlacement(read(row.text), row.placement, row.what);
}

TEST(ViewportDescription, LinkedPointPlacesThePixelAndTakesItsScale) {
    ViewportDescription d = read(R"({"bitmapWidth": 800, "bitmapHeight": 480, "dpi": 192,
        "screenLinkedPoint": {"x": 400, "y": 100}, "worldLinkedPoint": {"lon": 9.521, "lat": 47.141}, "scale": 5000,
        "mapBbox": {"x1": 0, "y1": 0, "x2": 10, "y2": 10}})");
    // The box comes first in the order and wins.
    EXPECT_FLOAT_EQ(d.info.map_scale_x, 10.0f / 800);
    d = read(R"({"bitmapWidth": 800, "bitmapHeight": 480, "dpi": 192,
        "screenLinkedPoint": {"x": 400, "y": 100}, "worldLinkedPoint": {"lon": 9.521, "lat": 47.141}, "scale": 5000})");
    // The world point is given in degrees and converted to radians for geo_to_map_point.
    const navcore::Map_point at = navcore::geo_to_map_point(9.521 * M_PI / 180, 47.141 * M_PI / 180);
    EXPECT_EQ(d.info.anchor_screen[0], 400);
    // Screen y 100 in a 480-pixel-high bitmap becomes 480 - 100 = 380.
    EXPECT_EQ(d.info.anchor_screen[1], 380);  // counted upward
    EXPECT_EQ(d.info.anchor_map[0], at.x);
    EXPECT_EQ(d.info.anchor_map[1], at.y);
    // Units per pixel follow from the requested 1:5000 at the world point and the given 192 dpi; y
    // takes the same value.
    EXPECT_FLOAT_EQ(d.info.map_scale_x, navcore::units_per_pixel_from_map_scale(5000, at.x, at.y, 192));
    EXPECT_FLOAT_EQ(d.info.map_scale_y, d.info.map_scale_x);
    // The renderer derives the display scale of this placement itself.
    EXPECT_FALSE(d.info.display_scale_frozen);
    // Without "scale": 1:10,000.
    d = read(R"({"screenLinkedPoint": {"x": 0, "y": 0}, "worldLinkedPoint": {"lon": 9.521, "lat": 47.141}})");
    // With no "dpi" the default 96 of read is used.
    EXPECT_FLOAT_EQ(d.info.map_scale_x, navcore::units_per_pixel_from_map_scale(10000, at.x, at.y, 96));
}

TEST(ViewportDescription, FrameDpiSchemeAndScale) {
    ViewportDescription d = read(R"({"bitmapWidth": 3, "bitmapHeight": 7, "heading": 90, "colorSchemeId": "night"})");
    // A 3 x 7 bitmap puts the reference point at (1, 3), the integer halves of its size, and a
    // heading of 90 degrees becomes a map angle of pi / 2 radians.
    EXPECT_EQ(d.width, 3);
    EXPECT_EQ(d.height, 7);
    EXPECT_EQ(d.scheme, "night");
    EXPECT_EQ(d.info.rect[2], 3);
    EXPECT_EQ(d.info.rect[3], 7);
    EXPECT_EQ(d.info.reference_point[0], 1);
    EXPECT_EQ(d.info.reference_point[1], 3);
    EXPECT_FLOAT_EQ(d.info.map_angle, float(M_PI / 2));
    EXPECT_FLOAT_EQ(d.info.screen_angle, 0.0f);

    // "dpi" 0 counts as absent: the screen's resolution.
    EXPECT_FLOAT_EQ(read(R"({"dpi": 0})", 133.0f).dpi, 133.0f);
    EXPECT_FLOAT_EQ(read(R"({})", 133.0f).dpi, 133.0f);
    EXPECT_FLOAT_EQ(read(R"({"dpi": 300})", 133.0f).dpi, 300.0f);
    // In the array form the screen's 133 dpi is not used, giving 96, and a second element 5 leaves
    // the scheme "day", as does a JSON null, which is accepted.
    EXPECT_FLOAT_EQ(read(R"(["google", 5, "0", "0", "0"])", 133.0f).dpi, 96.0f);
    EXPECT_EQ(read(R"(["google", 5, "0", "0", "0"])").scheme, "day");
    EXPECT_EQ(read("null").scheme, "day");

    // A placement's scale is "scale", else half the ground scale of the
    // units per pixel at the map origin; fixed either way.
    d = read(R"({"mapBbox": {"x1": 0, "y1": 0, "x2": 2560, "y2": 2560}, "scale": 25000})");
    EXPECT_TRUE(d.info.display_scale_frozen);
    EXPECT_FLOAT_EQ(d.info.display_scale, 25000.0f);
    d = read(R"({"mapBbox": {"x1": 0, "y1": 0, "x2": 2560, "y2": 2560}})");
    EXPECT_TRUE(d.info.display_scale_frozen);
    // Here 2560 units over 256 pixels give 10 units per pixel, taken at the map origin (0, 0) and
    // the default 96 dpi.
    EXPECT_FLOAT_EQ(d.info.display_scale, 0.5f * navcore::map_scale_from_units_per_pixel(10.0f, 0, 0, 96.0f));
    // Without a placement nothing is fixed.
    EXPECT_FALSE(read("{}").info.display_scale_frozen);
}

TEST(ViewportDescription, RefusesWhatNoBitmapCanShow) {
    // Refused: non-object scalars, a four-element array, bitmap sides outside 1..4096, a negative
    // dpi or one above 4800, a scale of zero, below zero or 1e300, zooms outside 0..31, columns
    // past 2^z - 1, negative rows, and array tile numbers that are not strings of plain digits.
    const char* bad[] = {
        "5", "\"day\"", "true", R"(["google", "day", "1", "0"])",
        // sizes
        R"({"bitmapWidth": 0})", R"({"bitmapWidth": -1})", R"({"bitmapWidth": 4097})", R"({"bitmapHeight": 1e10})",
        // numbers that must be finite or in range
        R"({"dpi": -1})", R"({"dpi": 4801})", R"({"scale": -5})",
        R"({"scale": 0})", R"({"scale": 1e300})",
        // tiles
        R"({"z": 32, "x": 0, "y": 0})", R"({"z": -1, "x": 0, "y": 0})", R"({"z": 3, "x": 8, "y": 0})",
        R"({"z": 3, "x": 0, "y": -1})", R"({"tileZ": 31, "tileX": 2147483648, "tileY": 0})",
        R"(["google", "day", "32", "0", "0"])", R"(["google", "day", "2", "4", "0"])",
        R"(["google", "day", "1", "0", "x"])", R"(["google", "day", "1", "0", "0 "])", R"(["google", "day", "1", "", "0"])",
        R"(["google", "day", 1, "0", "0"])", R"(["google", "day", "1", "+0", "0"])",
        // boxes that give no positive units per pixel or leave 32 bits
        R"({"mapBbox": {"x1": 10, "y1": 0, "x2": 10, "y2": 10}})", R"({"mapBbox": {"x1": 10, "y1": 0, "x2": 0, "y2": 10}})",
        R"({"mapBbox": {"x1": 3e9, "y1": 0, "x2": 4e9, "y2": 10}})", R"({"mapBbox": {"x1": 0, "y1": 0, "x2": 1e300, "y2": 10}})",
        R"({"sphericalMercatorBox": {"x1": -5e7, "y1": 0, "x2": 0, "y2": 10}})",
        // linked points off the map or the 32-bit screen
        R"({"screenLinkedPoint": {"x": 0, "y": 0}, "worldLinkedPoint": {"lon": 0, "lat": 90}})",
        R"({"screenLinkedPoint": {"x": 0, "y": 0}, "worldLinkedPoint": {"lon": 181, "lat": 0}})",
        R"({"screenLinkedPoint": {"x": 3e9, "y": 0}, "worldLinkedPoint": {"lon": 0, "lat": 0}})",
        R"({"screenLinkedPoint": {"x": 0, "y": -2147483600}, "worldLinkedPoint": {"lon": 0, "lat": 0}})",
    };
    // Boxes are refused when x2 is not above x1 or a coordinate leaves 32 bits, and linked points
    // at the pole, past 180 degrees or outside the 32-bit screen range.
    for (const char* text : bad) {
        ViewportDescription d;
        EXPECT_FALSE(readViewportDescription(json(text), 96.0f, d)) << text;
    }
    // Numbers that are not finite, wherever they stand.
    const double inf = std::numeric_limits<double>::infinity();
    // JSON text has no literal for infinity, so each listed member, top-level or nested, is set to
    // infinity in the parsed value itself.
    const char* paths[][2] = {{"dpi", nullptr}, {"heading", nullptr}, {"scale", nullptr}, {"tileZ", nullptr},
                              {"mapBbox", "x2"}, {"sphericalMercatorBox", "y1"}, {"screenLinkedPoint", "x"},
                              {"worldLinkedPoint", "lat"}};
    for (const auto& path : paths) {
        // The base is an accepted tile, so the infinity is the only fault; nested members first
        // get a complete box or linked pair to sit in.
        Json::Value d = json(R"({"tileZ": 1, "tileX": 0, "tileY": 0})");
        if (path[1]) {
            if (std::string(path[0]) == "mapBbox" || std::string(path[0]) == "sphericalMercatorBox")
                d = json(std::string(R"({")") + path[0] + R"(": {"x1": 0, "y1": 0, "x2": 10, "y2": 10}})");
            else
                d = json(R"({"screenLinkedPoint": {"x": 0, "y": 0}, "worldLinkedPoint": {"lon": 0, "lat": 0}})");
            d[path[0]][path[1]] = inf;
        } else {
            d[path[0]] = inf;
        }
        ViewportDescription out;
        EXPECT_FALSE(readViewportDescription(d, 96.0f, out)) << path[0] << " " << (path[1] ? path[1] : "");
    }
    // The largest tiles and bitmaps still read.
    for (const char* text : {R"({"z": 31, "x": 2147483647, "y": 2147483647})", R"({"bitmapWidth": 4096, "bitmapHeight": 4096})",
                             R"(["google", "day", "31", "2147483647", "0"])"}) {
        ViewportDescription d;
        EXPECT_TRUE(readViewportDescription(json(text), 96.0f, d)) << text;
    }
}

TEST(ViewportDescription, StrideRoundsTwoBytesAPixelUpToEight) {
    // Two bytes a pixel rounded up to a multiple of 8: width 5 is 10 bytes, stored as 16; width 4
    // is exactly 8; width 1 still takes 8.
    const std::pair<int, size_t> rows[] = {{1, 8}, {3, 8}, {4, 8}, {5, 16}, {256, 512}, {4096, 8192}};
    for (auto [width, stride] : rows) {
        ViewportDescription d;
        d.width = width;
        EXPECT_EQ(d.stride(), stride) << width;
    }
}

}  // namespace
