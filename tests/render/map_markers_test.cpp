// The demo town's points of interest drawn with their category markers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/support/surface_image.h"
#include "navcore/env.h"
#include "navcore/geo_math.h"
#include "navcore/render/point_markers.h"
#include "navcore/render/props_reader.h"
#include "navcore/render/render_manager.h"
#include "navcore/store2/map_host.h"
#include "render/text_canvas.h"
#include "support/log_capture.h"

namespace navcore {
namespace {

// Both files are read from the build tree, so this test needs the demo town map and the default
// style built there first.
const std::string demo_map = std::string(NAV_BINARY_DIR) + "/maps/demo-town.ndb";
const std::string style_file = std::string(NAV_BINARY_DIR) + "/apps/default.props";
constexpr int width = 640, height = 480;

TEST(MapMarkers, TheDemoTownsPointsOfInterest) {
    texttest::Program_folder program;  // markers and fonts of the build tree
    install_map_dataset();
    const uint32_t slot = open_map_database(demo_map);
    ASSERT_TRUE(install_product_props(String(style_file.c_str())));
    // The target holds 16 bits a pixel, hence a row stride of width * 2 bytes; every pixel starts
    // at 0.
    std::vector<uint16_t> pixels(width * height, 0);
    agg::rendering_buffer buffer(reinterpret_cast<uint8_t*>(pixels.data()), width, height, width * 2);
    auto rm = std::make_unique<Render_manager>(Env_ref::get().product_props);
    rm->set_display_mode(1, "day");
    rm->set_target_buffer(&buffer);
    const double deg = M_PI / 180.0;
    // The centre is given in degrees and turned into radians by deg before the conversion to map
    // coordinates.
    const Map_point centre = geo_to_map_point(37.529 * deg, 55.511 * deg);
    rm->set_viewport_reference_point(width / 2, height / 2);
    rm->set_viewport_center(width / 2, height / 2, centre.x, centre.y);
    rm->set_viewport_map_scale(map_scale_for_display_scale(10000.0f, centre.x, centre.y, rm->screen_dpi_x));
    // The capture starts after the setup, so the checks below see only what the render itself
    // logs.
    navtest::LogCapture log;
    ASSERT_EQ(rm->render(0).outcome, Render_result::completed);
    EXPECT_TRUE(log.contains("Render_manager::load_point_marker_image(")) << "markers of the category packets";
    EXPECT_FALSE(log.contains("load failed"));
    const graphtest::RgbaImage image =
        graphtest::fromRenderTarget(reinterpret_cast<const uint8_t*>(pixels.data()), width, height, width * 2);
    EXPECT_TRUE(graphtest::matchesReference("map_demo_town_markers", image, 24, 0.01));
    // The render manager goes before its database slot is closed, the reverse of the order they
    // were set up in.
    rm.reset();
    close_map_database(slot);
}

}  // namespace
}  // namespace navcore
