/*
 * Checks the graphtest image helpers against a 16-bit render target. Picture draws a yellow square
 * with a solid sink and writes a red RGB565 pixel into the last buffer row. The tests confirm that
 * fromRenderTarget flips rows, so the last buffer row becomes image row 0. They also check that
 * matchesReference compares against a stored picture, that PNGs round-trip, and that a failed
 * comparison writes both the drawing and a difference image.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "graphics/support/surface_image.h"
#include "navcore/render/render_parts.h"
#include "navcore/render/render_sink.h"

namespace {

// A 32 x 24 render target: background, a square drawn by a solid sink and a
// one-pixel marker in the top render row.
struct Picture {
    static constexpr int width = 32, height = 24;
    // Every pixel starts as 0x11AA, and the stride is width * 2 bytes because pixels are 16 bits
    // wide.
    Picture() : pixels(width * height, 0x11AA), buffer(reinterpret_cast<uint8_t*>(pixels.data()), width, height, width * 2) {
        auto state = std::make_unique<navcore::Render_state>();
        state->attach_target(&buffer);
        navcore::Tagged_path_storage square;
        square.move_to(4, 4);
        square.line_to(14, 4);
        square.line_to(14, 14);
        square.line_to(4, 14);
        square.close_polygon();
        navcore::Scanline_aa_solid_sink sink(*state, navcore::Rgba_colour(255, 255, 0, 255), 0, 0);
        sink.add_polygons(square);
        sink.render(nullptr);
        pixels[(height - 1) * width + 20] = 0xF800;  // top render row
    }
    graphtest::RgbaImage image() const {
        return graphtest::fromRenderTarget(reinterpret_cast<const uint8_t*>(pixels.data()), width, height, width * 2);
    }
    std::vector<uint16_t> pixels;
    agg::rendering_buffer buffer;
};

TEST(ImageHarness, TopRenderRowIsTheTopOfThePicture) {
    Picture p;
    graphtest::RgbaImage image = p.image();
    EXPECT_EQ(image.at(20, 0)[0], 255);
    EXPECT_EQ(image.at(20, 0)[1], 0);
    // The square sits near the bottom of the picture (rows 4-13 counted up).
    EXPECT_EQ(image.at(8, Picture::height - 1 - 8)[1], 255);
    // Image row 8 is buffer row 15, just past the square.
    EXPECT_NE(image.at(8, 8)[1], 255);
    EXPECT_TRUE(graphtest::matchesReference("harness_square", image, 8, 0.0));
    ASSERT_TRUE(graphtest::writePng(graphtest::outputPath("harness_top_row"), image));
    // Reads back the PNG just written, to check that the red marker survives the round trip.
    auto written = graphtest::readPng(graphtest::outputPath("harness_top_row"));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->at(20, 0)[0], 255);
}

TEST(ImageHarness, FailedComparisonWritesTheDrawingAndADifference) {
    Picture p;
    // Turns buffer row 5, column 30 pure blue (0x001F in RGB565); in the image this is row 18.
    p.pixels[5 * Picture::width + 30] = 0x001F;
    // The reference is the unchanged picture.
    std::filesystem::remove(graphtest::diffPath("harness_changed"));
    EXPECT_FALSE(graphtest::matchesReference("harness_changed", p.image(), 8, 0.0));
    auto diff = graphtest::readPng(graphtest::diffPath("harness_changed"));
    ASSERT_TRUE(diff);
    const uint8_t* marked = diff->at(30, Picture::height - 1 - 5);
    // The difference image marks the changed pixel red.
    EXPECT_EQ(marked[0], 255);
    EXPECT_EQ(marked[1], 0);
    auto drawing = graphtest::readPng(graphtest::outputPath("harness_changed"));
    ASSERT_TRUE(drawing);
    EXPECT_EQ(drawing->at(30, Picture::height - 1 - 5)[2], 255);
}

}  // namespace
