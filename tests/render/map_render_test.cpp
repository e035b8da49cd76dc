// The map drawn from the demo town with the shipped style: reference
// images and probes that hold across library versions.
#include <gtest/gtest.h>

#include <array>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "graphics/support/surface_image.h"
#include "navcore/env.h"
#include "navcore/geo_math.h"
#include "navcore/render/ld_packet.h"
#include "navcore/render/map_path_sink.h"
#include "navcore/render/packet_lookup.h"
#include "navcore/render/props_reader.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/render_path_query.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_block_cache.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/path_query.h"
#include "navcore/store2/store_pager.h"
#include "text_canvas.h"

namespace {

using navcore::Render_manager;
using navcore::Render_state;

// Both files are read from the build tree; the tests below first assert that the map exists.
const std::string demo_map = std::string(NAV_BINARY_DIR) + "/maps/demo-town.ndb";
const std::string style_file = std::string(NAV_BINARY_DIR) + "/apps/default.props";
constexpr int width = 640, height = 480;

// One path as the reading handed it over: op is the reading's current_op at the flush, and points
// is a copy of the point buffer at that moment.
struct Recorded_line {
    uint32_t op;
    std::vector<Render_state::Map_point32> points;
};

// The demo town on the engine host, drawn by a render manager of its own.
struct Town_view {
    // The dataset, the database and the style are installed before the render manager is made,
    // since it is built from the environment's product props; display mode 2 is used for
    // perspective and 1 for flat.
    Town_view(const char* scheme, bool perspective, float display_scale)
        : pixels(width * height, 0), buffer(reinterpret_cast<uint8_t*>(pixels.data()), width, height, width * 2) {
        navcore::install_map_dataset();
        slot = navcore::open_map_database(demo_map);
        EXPECT_TRUE(navcore::install_product_props(navcore::String(style_file.c_str())));
        rm = std::make_unique<Render_manager>(navcore::Env_ref::get().product_props);
        rm->set_display_mode(perspective ? 2 : 1, scheme);
        rm->set_target_buffer(&buffer);
        const double deg = M_PI / 180.0;
        centre = navcore::geo_to_map_point(37.529 * deg, 55.511 * deg);
        rm->set_viewport_reference_point(width / 2, height / 2);
        rm->set_viewport_center(width / 2, height / 2, centre.x, centre.y);
        if (perspective) rm->set_viewport_perspective_angle(1.0471976f);
        rm->set_viewport_map_scale(navcore::map_scale_for_display_scale(display_scale, centre.x, centre.y, rm->screen_dpi_x));
    }
    // The manager is released before the slot it reads from is closed; the members are then
    // destroyed in reverse order, folder last.
    ~Town_view() {
        rm.reset();
        navcore::close_map_database(slot);
    }
    graphtest::RgbaImage image() const {
        return graphtest::fromRenderTarget(reinterpret_cast<const uint8_t*>(pixels.data()), width, height, width * 2);
    }
    // The lines of every layer in view, as the path reading delivers them,
    // without drawing.
    std::map<std::string, std::vector<Recorded_line>> read_lines() {
        std::map<std::string, std::vector<Recorded_line>> lines;
        // The stage is swapped only for this one render and put back below.
        auto stage = rm->map_data_stage;
        rm->map_data_stage = [&](Render_manager& m, Render_state& st) {
            navcore::Env& env = navcore::Env_ref::get();
            {
                // The block cache is made under the write lock if no earlier render has made it,
                // from the environment's pager and dataset.
                navcore::Env_write_lock lock;
                if (!lock.env().map_block_cache)
                    lock.env().map_block_cache = navcore::Shared_ptr<navcore::Map_block_cache>(
                        new navcore::Map_block_cache(*lock.env().pager, *lock.env().dataset));
            }
            navcore::Ng_render_path_sink sink(m, st, env.map_block_cache.get());
            // Each flush files the path under its layer's name, so the map groups every path of a
            // layer in the order it was read.
            sink.flush = [&](navcore::Ng_render_path_sink& s) {
                lines[env.dataset->layer_name(s.current_layer).c_str()].push_back(
                    {st.reading.current_op, {st.point_buffer.begin(), st.point_buffer.end()}});
            };
            const int32_t* r = st.map_rect;
            // The query covers the render state's map rectangle and is limited to its visible
            // layers.
            navcore::Spatial_query query(r[0], r[1], r[2], r[3]);
            navcore::query_render_paths_ng(env.dataset->sp_index(), query, navcore::open_db_slots(*env.pager),
                                           st.visible_layers, st, sink, nullptr);
        };
        // The render's outcome is not checked here; it only drives the swapped stage.
        rm->render(0);
        rm->map_data_stage = stage;
        // A render that completes leaves INT_MAX here, as the reference test checks.
        rm->completed_render_order = -1;  // the next render draws anew
        return lines;
    }
    // The picture's pixel (top row first: the map view's screen) of a map
    // point; false outside.
    bool pixel_of(int32_t x, int32_t y, int& px, int& py) {
        navcore::Identity_map_view view;
        int32_t in[2] = {x, y}, out[2];
        // The identity view leaves the map point as it is; a false return from the manager means
        // the point has no screen position.
        if (!rm->map_to_screen_point(view, out, in)) return false;
        px = out[0];
        py = out[1];
        // px and py are written even when the point falls outside the picture, so callers must not
        // trust them on false.
        return px >= 0 && px < width && py >= 0 && py < height;
    }
    // A style colour as the RGB565 target keeps it, widened again.
    static std::array<int, 3> as_drawn(navcore::Rgba_colour c) {
        // The colour is packed the way the 565 target stores it: 5 bits red, 6 green, 5 blue; r
        // 0xFF, g 0x80, b 0x40 give 0xF800 | 0x0400 | 0x08 = 0xFC08.
        const uint16_t p = static_cast<uint16_t>(((c.r & 0xF8) << 8) | ((c.g & 0xFC) << 3) | (c.b >> 3));
        // Widened by the same decoder as the picture, so a drawn pixel and its style colour
        // compare like for like.
        graphtest::RgbaImage one = graphtest::from565(reinterpret_cast<const uint8_t*>(&p), 1, 1, 2);
        return {one.rgba[0], one.rgba[1], one.rgba[2]};
    }

    // Declared first, so it is built before the manager that draws the labels and destroyed after
    // it.
    texttest::Program_folder folder;  // the fonts of the labels
    uint32_t slot = 0;
    std::vector<uint16_t> pixels;
    agg::rendering_buffer buffer;
    std::unique_ptr<Render_manager> rm;
    navcore::Map_point centre{};
};

// Only the first three channels are compared, each within the tolerance; alpha is ignored.
bool near(const uint8_t* pixel, std::array<int, 3> colour, int tolerance = 12) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(pixel[i] - colour[i]) > tolerance) return false;
    return true;
}

TEST(MapRender, ReferenceImagesOfTheDemoTown) {
    ASSERT_TRUE(std::filesystem::exists(demo_map)) << demo_map;
    struct Row {
        const char* name;
        const char* scheme;
        bool perspective;
        float scale;
    } rows[] = {
        {"town_day_flat_5000", "day", false, 5000},
        {"town_day_flat_25000", "day", false, 25000},
        {"town_night_flat_5000", "night", false, 5000},
        {"town_day_persp_5000", "day", true, 5000},
    };
    // Each row gets a new view, so the database and style are opened and closed once per row.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Town_view v(row.scheme, row.perspective, row.scale);
        ASSERT_EQ(v.rm->render(0).outcome, navcore::Render_result::completed);
        // completed_render_order is INT_MAX after a render that finished.
        EXPECT_EQ(v.rm->completed_render_order, INT_MAX);
        graphtest::RgbaImage image = v.image();
        EXPECT_TRUE(graphtest::matchesReference(row.name, image, 24, 0.01));
        if (row.perspective) {
            // Beyond the far edge of the drawn map: the background.
            EXPECT_TRUE(near(image.at(width / 2, 2), Town_view::as_drawn(v.rm->background_colour), 8));
        }
    }
}

TEST(MapRender, ProbesOfBackgroundRoadsAndAreas) {
    ASSERT_TRUE(std::filesystem::exists(demo_map)) << demo_map;
    {
        // At 1:25,000 the corner of the view lies outside the town.
        Town_view v("day", false, 25000);
        // With the smaller scale the corner at pixel (2, 2) shows no map data, only the
        // background, held to a tolerance of 8.
        ASSERT_EQ(v.rm->render(0).outcome, navcore::Render_result::completed);
        graphtest::RgbaImage image = v.image();
        EXPECT_TRUE(near(image.at(2, 2), Town_view::as_drawn(v.rm->background_colour), 8));
    }
    Town_view v("day", false, 5000);
    // read_lines renders once without drawing and resets the completed order, so this render draws
    // the picture probed below.
    auto lines = v.read_lines();
    ASSERT_EQ(v.rm->render(0).outcome, navcore::Render_result::completed);
    graphtest::RgbaImage image = v.image();
    // After the render the state holds the display scale used to look up each layer's style
    // packet.
    navcore::Render_state& st = v.rm->render_state;

    // A road's colour at the midpoint of its longest piece in view.
    bool probed_road = false;
    // The layers are tried in this order; once one has been probed the rest are skipped.
    for (const char* layer : {"road major", "road local HI", "road local MI", "road local LI"}) {
        if (!lines.count(layer) || probed_road) continue;
        const Recorded_line* best = nullptr;
        size_t best_i = 0;
        double best_length = 0;
        for (const Recorded_line& l : lines[layer])
            for (size_t i = 0; i + 1 < l.points.size(); ++i) {
                const double length = std::hypot(double(l.points[i + 1].x) - l.points[i].x, double(l.points[i + 1].y) - l.points[i].y);
                int px, py;
                // The midpoint is summed in 64 bits because two 32-bit coordinates can overflow
                // when added.
                const int32_t mx = static_cast<int32_t>((int64_t(l.points[i].x) + l.points[i + 1].x) / 2);
                const int32_t my = static_cast<int32_t>((int64_t(l.points[i].y) + l.points[i + 1].y) / 2);
                // Only pieces whose midpoint lies more than 5 pixels inside the picture count, so
                // the probe never lands on the edge.
                if (length > best_length && v.pixel_of(mx, my, px, py) && px > 5 && px < width - 5 && py > 5 && py < height - 5) {
                    best = &l;
                    best_i = i;
                    best_length = length;
                }
            }
        if (!best) continue;
        // The packet is looked up by layer, display mode and display scale, as the drawing does.
        navcore::String packet_name;
        navcore::Ld_packet& packet = navcore::get_effective_ld_packet_aux(*v.rm, layer, v.rm->display_mode_name.c_str(),
                                                                         st.viewport.display_scale, packet_name);
        // The colour gets the manager's gamma correction before it is compared.
        const navcore::Rgba_colour colour = navcore::prepare_style_colour(v.rm->gamma_correction, nullptr, packet.line_color.peek());
        int px, py;
        const int32_t mx = static_cast<int32_t>((int64_t(best->points[best_i].x) + best->points[best_i + 1].x) / 2);
        const int32_t my = static_cast<int32_t>((int64_t(best->points[best_i].y) + best->points[best_i + 1].y) / 2);
        ASSERT_TRUE(v.pixel_of(mx, my, px, py));
        EXPECT_TRUE(near(image.at(px, py), Town_view::as_drawn(colour)))
            << layer << " at " << px << "," << py << ": " << int(image.at(px, py)[0]) << " " << int(image.at(px, py)[1]) << " "
            << int(image.at(px, py)[2]) << " wanted " << Town_view::as_drawn(colour)[0] << " " << Town_view::as_drawn(colour)[1]
            << " " << Town_view::as_drawn(colour)[2];
        probed_road = true;
    }
    EXPECT_TRUE(probed_road);

    // A park north of the river is drawn above it in the picture.
    auto centre_of = [&](const Recorded_line& l) {
        int64_t sx = 0, sy = 0;
        for (const auto& p : l.points) {
            sx += p.x;
            sy += p.y;
        }
        // A line with no points divides by 1 and gives the point (0, 0).
        const int64_t n = std::max<int64_t>(1, int64_t(l.points.size()));
        return navcore::Map_point{int32_t(sx / n), int32_t(sy / n)};
    };
    // operator[] inserts an empty entry for a missing layer, so a missing river fails here too.
    ASSERT_FALSE(lines["water:river"].empty());
    const navcore::Map_point river = centre_of(lines["water:river"].front());
    int park_x = -1, park_y = -1, river_x, river_y;
    ASSERT_TRUE(v.pixel_of(river.x, river.y, river_x, river_y));
    for (const Recorded_line& l : lines["landuse:park"]) {
        const navcore::Map_point c = centre_of(l);
        // North means a larger map y; the first park whose centre is north of the river's centre
        // and inside the picture is taken.
        if (c.y > river.y && v.pixel_of(c.x, c.y, park_x, park_y)) break;
        // The reset is needed because pixel_of writes park_y even when it returns false.
        park_y = -1;
    }
    ASSERT_NE(park_y, -1) << "no park north of the river in view";
    // North lies higher in the picture, so the park's row is smaller than the river's.
    EXPECT_LT(park_y, river_y);
    navcore::String name;
    navcore::Ld_packet& park = navcore::get_effective_ld_packet_aux(*v.rm, "landuse:park", v.rm->display_mode_name.c_str(),
                                                                  st.viewport.display_scale, name);
    EXPECT_TRUE(near(image.at(park_x, park_y),
                     Town_view::as_drawn(navcore::prepare_style_colour(v.rm->gamma_correction, nullptr,
                                                                       park.polygon_body_color.peek()))));
}

}  // namespace

namespace {

// Labels: the street, area and place names of the town are drawn when the
// display mode enables legends, and no legend stage runs when it does not.
TEST(MapRender, LabelsFollowTheDisplayMode) {
    // The enabled run comes first, so its pixels are here when the disabled run compares against
    // them.
    std::vector<uint16_t> with_labels;
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        Town_view v("day", false, 5000);
        navcore::Display_mode_entry entry = v.rm->get_display_mode_entry(v.rm->display_mode_name);
        ASSERT_NE(entry.packet, nullptr);
        // The switch is written into the mode's packet before the render that reads it.
        entry.packet->enable_legends.get() = enabled;
        ASSERT_EQ(v.rm->render(0).outcome, navcore::Render_result::completed);
        if (enabled) {
            // With legends on, the font manager holds more than 20 bitmap glyphs; with them off it
            // holds none.
            EXPECT_GT(v.rm->font_manager.bitmap_glyph_count(), 20u);
            with_labels = v.pixels;
        } else {
            EXPECT_EQ(v.rm->font_manager.bitmap_glyph_count(), 0u);
            size_t differing = 0;
            for (size_t i = 0; i < v.pixels.size(); ++i) differing += v.pixels[i] != with_labels[i];
            // More than 1000 pixels differ, so the labels changed the picture visibly and are not
            // just counted.
            EXPECT_GT(differing, 1000u);
        }
    }
}

// The screen's controls over the map keep the labels off: no glyph is
// drawn in a rectangle handed over as covered, while the labels elsewhere
// and the icons stay.
TEST(MapRender, NoLabelUnderTheScreensControls) {
    // Flat and in perspective (the navigation view's 3D): the picture of
    // the perspective one is kept as a reference.
    for (const bool perspective : {false, true}) {
        SCOPED_TRACE(perspective ? "perspective" : "flat");
        std::vector<uint16_t> plain, labelled;
        // covered[2] is the rectangle's right edge in pixels, used as the boundary in the count
        // below.
        const std::array<int32_t, 4> covered{0, 0, width / 2, height};  // the left half
        // Run 0 draws no labels, run 1 draws labels, and run 2 draws labels with the left half
        // kept out; each run uses a new view.
        for (int run = 0; run < 3; ++run) {
            Town_view v("day", perspective, 5000);
            navcore::Display_mode_entry entry = v.rm->get_display_mode_entry(v.rm->display_mode_name);
            ASSERT_NE(entry.packet, nullptr);
            entry.packet->enable_legends.get() = run != 0;
            if (run == 2) v.rm->set_label_keep_out({covered});
            ASSERT_EQ(v.rm->render(0).outcome, navcore::Render_result::completed);
            if (run == 0) {
                plain = v.pixels;
                continue;
            }
            if (run == 1) {
                labelled = v.pixels;
                continue;
            }
            // left counts changed pixels under the keep-out in run 2, left_before the same columns
            // in run 1, right those from covered[2] on.
            size_t left = 0, right = 0, left_before = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const size_t i = size_t(y) * width + size_t(x);
                    const bool differs = v.pixels[i] != plain[i];
                    // A glyph's halo may spill a pixel or two past its box.
                    if (x < covered[2] - 3) {
                        left += differs;
                        left_before += labelled[i] != plain[i];
                    } else if (x >= covered[2]) {
                        right += differs;
                    }
                }
            // Without this, a left half empty of labels anyway would pass the next check by
            // itself.
            EXPECT_GT(left_before, 500u);  // the left half has labels of its own
            EXPECT_EQ(left, 0u);
            // Labels still appear on the uncovered right half.
            EXPECT_GT(right, 500u);
            if (perspective) {
                EXPECT_TRUE(graphtest::matchesReference("town_day_persp_left_covered", v.image(), 24, 0.01));
            }
        }
    }
}

}  // namespace
