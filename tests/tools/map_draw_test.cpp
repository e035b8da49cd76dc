// map-draw: the remote control's draw command as a picture. What it
// refuses, and Liechtenstein by day and by night at three scales with
// water and woodland (a seventh picture in perspective from render-map).
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <json/json.h>

#include "graphics/support/surface_image.h"
#include "navcore/render/ld_packet.h"
#include "navcore/render/packet_lookup.h"
#include "navcore/render/point_markers.h"
#include "navcore/render/props_reader.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/style_values.h"
#include "platform/log.h"
#include "support/command_run.h"
#include "support/temp_dir.h"

namespace {

const std::string demo_map = std::string(NAV_BINARY_DIR) + "/maps/demo-town.ndb";
const std::string style = std::string(NAV_BINARY_DIR) + "/apps/default.props";
const std::string osm_file = std::string(NAV_OSM_DIR) + "/liechtenstein-2013-08-03.osm.pbf";
// The style's point markers; without them the renderer draws its stand-in
// marker and the pictures no longer match their references.
const std::string markers = std::string(NAV_BINARY_DIR) + "/apps/img/poi/125";

navtest::Command_run map_draw(const std::string& args) {
    return navtest::run_command(std::string(MAP_DRAW_PATH) + " " + args);
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// 800 x 480 with the place at the bitmap's middle.
std::string view_args(double lat, double lon, int scale, const char* scheme) {
    char text[512];
    std::snprintf(text, sizeof text,
                  R"({"viewportInfo": {"bitmapWidth": 800, "bitmapHeight": 480, "colorSchemeId": "%s",)"
                  R"( "screenLinkedPoint": {"x": 400, "y": 240}, "worldLinkedPoint": {"lon": %.6f, "lat": %.6f},)"
                  R"( "scale": %d}})",
                  scheme, lon, lat, scale);
    return text;
}

TEST(MapDraw, RefusesWhatItCannotUseAndWritesNothing) {
    navtest::TempDir dir;
    const std::string out = (dir.path() / "out.png").string();
    const std::string good = " --props " + quoted(style) + " --out " + quoted(out);
    const std::string town = "--map " + quoted(demo_map);
    const struct Row {
        std::string args;
        int status;
        const char* message;
    } rows[] = {
        {town + good + " --args '{\"bitmapWidth\": 0}'", 1,
         "invalidArguments: viewportInfo argument(s) must be specified and valid"},
        {town + good + " --args '{\"format\": \"png\"}'", 1, "internalError: png output not supported on this platform"},
        {town + good + " --args '[\"google\", \"day\", \"1\", \"0\", \"0\"]'", 1, "png output not supported"},
        {"--map " + quoted((dir.path() / "missing.ndb").string()) + good + " --args '{}'", 1, "cannot open the map"},
        {town + " --props " + quoted((dir.path() / "none.props").string()) + " --out " + quoted(out) + " --args '{}'", 1,
         "cannot read the props file"},
        {town + good + " --args '{'", 2, "--args is not JSON"},
        {town + good, 2, "are needed"},
        {town + good + " --args '{}' --size 3", 2, "unknown argument --size"},
    };
    for (const Row& row : rows) {
        navtest::Command_run r = map_draw(row.args);
        EXPECT_EQ(r.status, row.status) << row.args << "\n" << r.out;
        EXPECT_NE(r.out.find(row.message), std::string::npos) << row.args << "\n" << r.out;
        EXPECT_FALSE(std::filesystem::exists(out)) << row.args;
    }
    // The same tool draws when all is well; a scene map has no
    // OpenStreetMap attribution.
    navtest::Command_run r = map_draw(town + good + " --args " + quoted(view_args(55.511, 37.529, 5000, "night")));
    ASSERT_EQ(r.status, 0) << r.out;
    std::optional<graphtest::RgbaImage> image = graphtest::readPng(out);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 800);
    EXPECT_EQ(image->height, 480);
}

// The colour a style's area body shows in an RGB565 picture.
struct Area_colour {
    uint8_t r, g, b;
};

Area_colour area_colour(const char* layer, float scale, bool line = false) {
    platform::Log_options quiet;
    quiet.enabled = false;
    platform::configure_log(quiet);
    navcore::Product_props props;
    navcore::String kept;
    EXPECT_TRUE(navcore::read_product_props(props, navcore::String(style.c_str()), kept));
    navcore::Render_manager rm(&props);
    rm.set_display_mode(1, "day");
    rm.get_display_mode_entry("day_1");  // the display mode's gamma
    navcore::String name;
    navcore::Ld_packet& packet = navcore::get_effective_ld_packet_aux(rm, layer, "day_1", scale, name);
    const navcore::Rgba_colour c = line ? packet.line_color.get() : packet.polygon_body_color.get();
    auto channel = [&](uint8_t v, int bits) {
        const uint8_t g = navcore::gamma_correct_channel(rm.gamma_correction, v);
        const int q = g >> (8 - bits);
        return uint8_t(bits == 5 ? (q << 3 | q >> 2) : (q << 2 | q >> 4));
    };
    return {channel(c.r, 5), channel(c.g, 6), channel(c.b, 5)};
}

double fraction_of(const graphtest::RgbaImage& image, Area_colour c) {
    size_t n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.at(x, y);
            if (std::abs(p[0] - c.r) <= 8 && std::abs(p[1] - c.g) <= 4 && std::abs(p[2] - c.b) <= 8) ++n;
        }
    return double(n) / (double(image.width) * image.height);
}

TEST(MapDraw, LiechtensteinByDayAndByNight) {
    if (!std::filesystem::exists(osm_file)) GTEST_SKIP() << "OpenStreetMap extract " << osm_file << " is absent";
    ASSERT_TRUE(std::filesystem::exists(markers + "/attraction.png"))
        << "the point markers " << markers << " are missing: build the target nav_poi_markers";
    navtest::TempDir dir;
    const std::string map = (dir.path() / "liechtenstein.ndb").string();
    navtest::Command_run built = navtest::run_command(std::string(MAPGEN_PATH) + " " + quoted(osm_file) + " " + ::quoted(map));
    ASSERT_EQ(built.status, 0) << built.out;
    for (const char* layer : {"water:area", "water:stream", "water:river", "landuse:park", "landuse:forest"})
        EXPECT_NE(built.out.find(layer), std::string::npos) << layer << "\n" << built.out;
    navtest::Command_run checked = navtest::run_command(std::string(NDB_CHECK_PATH) + " " + ::quoted(map));
    EXPECT_EQ(checked.status, 0) << checked.out;

    const struct View {
        const char* name;
        double lat, lon;
        int scale;
    } views[] = {
        {"vaduz_5000", 47.141, 9.521, 5000},
        {"vaduz_25000", 47.141, 9.521, 25000},
        {"liechtenstein_200000", 47.16, 9.55, 200000},
    };
    for (const View& v : views) {
        for (const char* scheme : {"day", "night"}) {
            const std::string name = std::string(v.name) + "_" + scheme;
            SCOPED_TRACE(name);
            const std::string png = (dir.path() / (name + ".png")).string();
            navtest::Command_run r = map_draw("--map " + quoted(map) + " --props " + quoted(style) + " --out " +
                                              quoted(png) + " --args " + quoted(view_args(v.lat, v.lon, v.scale, scheme)));
            ASSERT_EQ(r.status, 0) << r.out;
            std::optional<graphtest::RgbaImage> image = graphtest::readPng(png);
            ASSERT_TRUE(image);
            ASSERT_EQ(image->width, 800);
            ASSERT_EQ(image->height, 480);
            if (std::string(scheme) == "night") {
                EXPECT_TRUE(graphtest::writePng(graphtest::outputPath(name), *image));
                continue;
            }
            // Map text may differ between FreeType versions: the text bound.
            EXPECT_TRUE(graphtest::matchesReference(name, *image, 48, 0.01));
            if (v.scale == 25000) {
                EXPECT_GE(fraction_of(*image, area_colour("water:area", 25000)), 0.005);
                EXPECT_GE(fraction_of(*image, area_colour("landuse:forest", 25000)), 0.05);
            }
        }
    }
    // The seventh: Vaduz in perspective, by the engine alone.
    const std::string persp = graphtest::outputPath("vaduz_10000_perspective_day").string();
    navtest::Command_run r = navtest::run_command(std::string(RENDER_MAP_PATH) + " --map " + quoted(map) + " --props " +
                                                  quoted(style) + " --center 47.141,9.521 --scale 10000 --size 800x480 "
                                                                  "--scheme day --view persp --out " + quoted(persp));
    EXPECT_EQ(r.status, 0) << r.out;
}

// The Liechtenstein map, built once for the suite.
struct LiechtensteinDraw : ::testing::Test {
    static void SetUpTestSuite() {
        if (!std::filesystem::exists(osm_file)) return;
        dir = new navtest::TempDir;
        map = (dir->path() / "liechtenstein.ndb").string();
        built = navtest::run_command(std::string(MAPGEN_PATH) + " " + quoted(osm_file) + " " + ::quoted(map));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override {
        if (!dir) GTEST_SKIP() << "OpenStreetMap extract " << osm_file << " is absent";
        ASSERT_EQ(built.status, 0) << built.out;
    }
    // The picture of map-draw with these draw arguments and props.
    static std::optional<graphtest::RgbaImage> draw(const std::string& name, const std::string& args,
                                                    const std::string& props = style) {
        const std::string png = (dir->path() / (name + ".png")).string();
        navtest::Command_run r = map_draw("--map " + ::quoted(map) + " --props " + quoted(props) + " --out " + quoted(png) +
                                          " --args " + quoted(args));
        EXPECT_EQ(r.status, 0) << r.out;
        std::optional<graphtest::RgbaImage> image = graphtest::readPng(png);
        if (image) graphtest::writePng(graphtest::outputPath(name), *image);
        return image;
    }

    static navtest::TempDir* dir;
    static std::string map;
    static navtest::Command_run built;
};
navtest::TempDir* LiechtensteinDraw::dir = nullptr;
std::string LiechtensteinDraw::map;
navtest::Command_run LiechtensteinDraw::built;

// The shipped style with the names of one packet's layers in pure magenta
// without a halo: their pixels stand out from everything else the map draws.
std::string names_marked(const std::filesystem::path& folder, const std::string& packet, bool named = true) {
    std::string text;
    if (std::FILE* f = std::fopen(style.c_str(), "rb")) {
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
        std::fclose(f);
    }
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors)) << errors;
    std::function<bool(Json::Value&)> mark = [&](Json::Value& node) {
        if (node.isObject() && node.get("Packet name", "").asString() == packet) {
            Json::Value magenta(Json::arrayValue);
            for (int c : {255, 0, 255, 255}) magenta.append(c);
            node["Legend font color"] = magenta;
            node["Legend font halo"] = false;
            node["Enable legends"] = named;
            return true;
        }
        if (!node.isArray() && !node.isObject()) return false;
        bool found = false;
        for (Json::Value& child : node) found = mark(child) || found;
        return found;
    };
    EXPECT_TRUE(mark(root));
    const std::string out = (folder / (packet + (named ? " marked.props" : " off.props"))).string();
    const std::string written = Json::writeString(Json::StreamWriterBuilder(), root);
    if (std::FILE* f = std::fopen(out.c_str(), "wb")) {
        std::fwrite(written.data(), 1, written.size(), f);
        std::fclose(f);
    }
    return out;
}

// An area's name sits inside the area with its whole text: the name of the
// river's water area (a long, bent area whose vertex mean lies on land in
// Vaduz and Schaan) is drawn over water only, or not at all where the river
// is narrower than its name or shows only in a corner of the view. The
// pixels the name changes are found by drawing the view again without water
// area names.
TEST_F(LiechtensteinDraw, WaterAreaNamesAreDrawnOverWater) {
    const std::string marked = names_marked(dir->path(), "water area"),
                      unnamed = names_marked(dir->path(), "water area", false);
    const struct View {
        const char* name;
        double lat, lon;
        int scale;
        bool named;  // the river's area is named in this view
    } views[] = {
        {"vaduz_10000", 47.141, 9.521, 10000, true},
        {"vaduz_25000", 47.141, 9.521, 25000, false},
        // The river's bank in the bottom-left corner, its vertex mean in view.
        {"vaduz_centre_5000", 47.141, 9.5215, 5000, false},
    };
    for (const View& v : views) {
        const std::string name = std::string("water_names_") + v.name;
        SCOPED_TRACE(name);
        const std::string args = view_args(v.lat, v.lon, v.scale, "day");
        std::optional<graphtest::RgbaImage> with = draw(name, args, marked), without = draw(name + "_off", args, unnamed);
        ASSERT_TRUE(with && without);
        // The water area, and the river's line drawn along it.
        const Area_colour waters[] = {area_colour("water:area", float(v.scale)),
                                      area_colour("water:river", float(v.scale), true)};
        auto is_water = [&](const uint8_t* p) {
            for (const Area_colour& w : waters)
                if (std::abs(p[0] - w.r) <= 8 && std::abs(p[1] - w.g) <= 4 && std::abs(p[2] - w.b) <= 8) return true;
            return false;
        };
        // The name's pixels: magenta, or blended with magenta.
        auto is_tinted = [](const uint8_t* p) { return p[1] + 10 < std::min(p[0], p[2]); };
        size_t name_pixels = 0, wet = 0;
        for (int y = 0; y < with->height; ++y)
            for (int x = 0; x < with->width; ++x) {
                const uint8_t* p = with->at(x, y);
                const uint8_t* under = without->at(x, y);
                if (!is_tinted(p) || std::equal(p, p + 3, under)) continue;
                ++name_pixels;
                wet += is_water(under);
            }
        if (!v.named) {
            EXPECT_EQ(name_pixels, 0u);
            continue;
        }
        EXPECT_GT(name_pixels, 40u);
        // The river's line runs along the area: its blended edge may show
        // under a glyph's edge.
        EXPECT_GE(double(wet), 0.95 * double(name_pixels)) << wet << " of " << name_pixels << " pixels of the name lie over water";
    }
}

// Where two places' names collide, the larger place is named. At 1:200,000
// Eschen, the place of its municipality, and Gamprin-Bendern, a village
// inside the municipality of Gamprin a kilometre west, are both villages
// without a population: the municipality's place wins. The villages' names
// are marked; Eschen's is the one centred on its place.
TEST_F(LiechtensteinDraw, LargerPlacesWinTheirNamesCollisions) {
    const double lat = 47.2107568, lon = 9.5204615;  // Eschen's place node
    std::optional<graphtest::RgbaImage> image =
        draw("villages_eschen_200000", view_args(lat, lon, 200000, "day"), names_marked(dir->path(), "villages"));
    ASSERT_TRUE(image);
    // The marked pixels in the band of a name centred on the place, clear
    // of Gamprin's name 17 pixels above.
    int left = image->width, right = -1;
    for (int y = 233; y <= 247; ++y)
        for (int x = 0; x < image->width; ++x) {
            const uint8_t* p = image->at(x, y);
            if (p[1] + 10 >= std::min(p[0], p[2])) continue;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    ASSERT_GE(right, 0) << "no village is named at Eschen";
    EXPECT_NEAR((left + right) / 2.0, 400.0, 3.0) << "the name from " << left << " to " << right << " is not Eschen's";
    EXPECT_LT(right - left, 60) << "the name from " << left << " to " << right << " is longer than Eschen";
}

// Every scheme draws the point markers the style gives, at every screen
// DPI: the marker of the DPI's class lies at the point's anchor.
TEST_F(LiechtensteinDraw, PointMarkersByDayAndByNightAtEveryDpi) {
    // "Liechtenstein Center", a tourist information office in Vaduz.
    const double lat = 47.138482, lon = 9.5225998;
    for (const char* scheme : {"day", "night"}) {
        for (const int dpi : {96, 160, 217}) {
            const std::string name = std::string("markers_") + scheme + "_" + std::to_string(dpi);
            SCOPED_TRACE(name);
            char args[512];
            std::snprintf(args, sizeof args,
                          R"({"viewportInfo": {"bitmapWidth": 800, "bitmapHeight": 480, "colorSchemeId": "%s", "dpi": %d,)"
                          R"( "screenLinkedPoint": {"x": 400, "y": 240}, "worldLinkedPoint": {"lon": %.7f, "lat": %.7f},)"
                          R"( "scale": 4000}})",
                          scheme, dpi, lon, lat);
            std::optional<graphtest::RgbaImage> image = draw(name, args);
            ASSERT_TRUE(image);
            const std::string marker_file = std::string(NAV_BINARY_DIR) + "/apps/img/poi/" +
                                            std::to_string(navcore::point_marker_dpi_class(float(dpi))) +
                                            "/tourist_information.png";
            std::optional<graphtest::RgbaImage> marker = graphtest::readPng(marker_file);
            ASSERT_TRUE(marker) << marker_file;
            // The marker's coloured disc, wherever it lies within a few
            // pixels of the anchor.
            size_t best = 0, disc = 0;
            for (int oy = -3; oy <= 3; ++oy)
                for (int ox = -3; ox <= 3; ++ox) {
                    size_t matching = 0;
                    disc = 0;
                    for (int y = 0; y < marker->height; ++y)
                        for (int x = 0; x < marker->width; ++x) {
                            const uint8_t* m = marker->at(x, y);
                            if (m[3] != 255 || (m[0] > 230 && m[1] > 230 && m[2] > 230)) continue;
                            ++disc;
                            const int px = 400 - marker->width / 2 + x + ox, py = 240 - marker->height / 2 + y + oy;
                            const uint8_t* p = image->at(px, py);
                            matching += std::abs(p[0] - m[0]) <= 16 && std::abs(p[1] - m[1]) <= 12 &&
                                        std::abs(p[2] - m[2]) <= 16;
                        }
                    best = std::max(best, matching);
                }
            ASSERT_GT(disc, 20u);
            EXPECT_GE(double(best), 0.8 * double(disc)) << best << " of " << disc << " marker pixels";
        }
    }
}

}  // namespace
