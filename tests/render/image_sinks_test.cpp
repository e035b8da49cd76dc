// Image sinks: line patterns that run on across polylines, textures that
// repeat over the target, and point markers centred on their points.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "navcore/render/image_sinks.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/render_parts.h"

namespace navcore {
namespace {

uint16_t rgb565(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

// An RGB565 target of 64 x 48 pixels filled with one colour, and a render
// state drawing into all of it.
struct Target {
    static constexpr int width = 64, height = 48;
    Target() : pixels(width * height, background), buffer(reinterpret_cast<uint8_t*>(pixels.data()), width, height, width * 2) {
        state.attach_target(&buffer);
        state.viewport_rect[0] = 0;
        state.viewport_rect[1] = 0;
        state.viewport_rect[2] = width - 1;
        state.viewport_rect[3] = height - 1;
    }
    uint16_t at(int x, int y) const { return pixels[size_t(y) * width + size_t(x)]; }
    static constexpr uint16_t background = 0x0841;
    std::vector<uint16_t> pixels;
    agg::rendering_buffer buffer;
    Render_state state;
};

Rgba_img solid(int32_t w, int32_t h, Rgba_pixel p) {
    Rgba_img image(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) image.set_pixel(x, y, p);
    return image;
}

float phase_at(const Render_state& state, uint32_t x, uint32_t y) {
    auto it = state.offset_map.find(Offset_point{x, y});
    return it == state.offset_map.end() ? -1000.0f : it->second;
}

// A 4 x 3 red dash followed by a gap of 4: a period of 8 pixels.
std::unique_ptr<Outline_aa_image_sink> dash_sink(Render_state& state) {
    return std::make_unique<Outline_aa_image_sink>(state, solid(4, 3, {255, 0, 0, 255}), 4, false);
}

TEST(ImageSinks, APatternRunsOnFromOnePolylineToTheNext) {
    Target t;
    auto sink = dash_sink(t.state);
    Tagged_path_storage paths;
    paths.move_to(10, 20);  // A: 13 pixels
    paths.line_to(23, 20);
    paths.move_to(23, 20);  // B: 17 pixels, from A's end
    paths.line_to(40, 20);
    sink->add_polylines(paths);
    sink->render(nullptr);
    EXPECT_TRUE(sink->is_empty());
    EXPECT_FLOAT_EQ(phase_at(t.state, 10, 20), 30 % 8);
    EXPECT_FLOAT_EQ(phase_at(t.state, 23, 20), 6 + 13);
    EXPECT_FLOAT_EQ(phase_at(t.state, 40, 20), 6 + 13 + 17);

    // The two pieces draw exactly as one polyline over both.
    Target whole;
    auto one = dash_sink(whole.state);
    Tagged_path_storage line;
    line.move_to(10, 20);
    line.line_to(23, 20);
    line.line_to(40, 20);
    one->add_polylines(line);
    one->render(nullptr);
    EXPECT_EQ(t.pixels, whole.pixels);
    EXPECT_NE(whole.at(12, 20), Target::background);
}

TEST(ImageSinks, APolylineEndingWhereAnotherStartsIsPhasedToMeetIt) {
    Target t;
    auto sink = dash_sink(t.state);
    Tagged_path_storage paths;
    paths.move_to(23, 20);  // B first: phase 43 % 8 = 3 at its start
    paths.line_to(40, 20);
    paths.move_to(10, 20);  // then A, ending at B's start
    paths.line_to(23, 20);
    sink->add_polylines(paths);
    sink->render(nullptr);
    EXPECT_FLOAT_EQ(phase_at(t.state, 23, 20), 3);
    EXPECT_FLOAT_EQ(phase_at(t.state, 40, 20), 3 + 17);
    EXPECT_FLOAT_EQ(phase_at(t.state, 10, 20), 3 - 13);

    // Measuring A drew nothing twice: the picture is that of B with A
    // drawn once at its phase, which is the single polyline again.
    Target whole;
    auto one = dash_sink(whole.state);
    Tagged_path_storage line;
    line.move_to(10, 20);
    line.line_to(23, 20);
    line.line_to(40, 20);
    whole.state.offset_map.emplace(Offset_point{10, 20}, 3 - 13);
    one->add_polylines(line);
    one->render(nullptr);
    EXPECT_EQ(t.pixels, whole.pixels);
}

TEST(ImageSinks, TheFirstPolylineTakesItsPhaseFromItsPosition) {
    Target t;
    auto sink = std::make_unique<Outline_aa_image_sink>(t.state, solid(7, 2, {0, 0, 255, 255}), 5, true);
    Tagged_path_storage paths;
    paths.move_to(10.7, 20.2);
    paths.line_to(30.7, 20.2);
    sink->add_polylines(paths);
    sink->render(nullptr);
    EXPECT_FLOAT_EQ(phase_at(t.state, 10, 20), 30 % 12);
    // An entry already there is kept.
    Target again;
    again.state.offset_map.emplace(Offset_point{10, 20}, 2.5f);
    auto second = std::make_unique<Outline_aa_image_sink>(again.state, solid(7, 2, {0, 0, 255, 255}), 5, true);
    Tagged_path_storage same;
    same.move_to(10.7, 20.2);
    same.line_to(30.7, 20.2);
    second->add_polylines(same);
    second->render(nullptr);
    EXPECT_FLOAT_EQ(phase_at(again.state, 10, 20), 2.5f);
    EXPECT_FLOAT_EQ(phase_at(again.state, 30, 20), 22.5f);
}

TEST(ImageSinks, TexturesRepeatFromTheTargetOrigin) {
    for (int32_t side : {64, 50}) {
        SCOPED_TRACE(side);
        Rgba_img texture(side, side);
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x)
                texture.set_pixel(x, y, Rgba_pixel{uint8_t(x * 4), uint8_t(y * 4), uint8_t(128), 255});
        Target t;
        Scanline_aa_texture_sink sink(t.state, &texture, 0);
        Tagged_path_storage square;
        square.move_to(0, 0);
        square.line_to(64, 0);
        square.line_to(64, 48);
        square.line_to(0, 48);
        square.close_polygon();
        sink.add_polygons(square);
        sink.render(nullptr);
        EXPECT_TRUE(sink.is_empty());
        // Buffer row y shows image row side - 1 - y (the image's last row
        // is the buffer's first), repeating every `side` pixels.
        for (auto [x, y] : {std::pair{0, 0}, {10, 5}, {63, 47}, {55, 40}}) {
            const Rgba_pixel p = texture.pixel(x % side, side - 1 - y % side);
            EXPECT_EQ(t.at(x, y), rgb565(p.r, p.g, p.b)) << x << "," << y;
        }
    }
}

TEST(ImageSinks, MarkersAreCentredOnTheirPointsInsideTheViewport) {
    Target t;
    Product_props props;
    Render_manager rm(&props);
    t.state.render_manager = &rm;
    rm.named_point_marker_cache.emplace(String("big"), Point_marker{Shared_ptr<Rgba_img>(new Rgba_img(solid(32, 32, {0, 255, 0, 255})))});
    Point_marker_sink sink(t.state, Shared_ptr<Rgba_img>(new Rgba_img(solid(16, 16, {255, 0, 0, 255}))), 200);
    Tagged_path_storage points;
    points.move_to(-0.5, 20);   // truncates to 0: inside
    points.move_to(-1.0, 40);   // outside
    points.move_to(63.9, 47.9);  // truncates to the last pixel: inside
    sink.add_points(points, 1, nullptr);
    Tagged_path_storage named;
    named.move_to(40.2, 10.9);
    sink.add_points(named, 2, "big");
    sink.render(nullptr);

    const uint16_t red = rgb565(255, 0, 0), green = rgb565(0, 255, 0);
    // (-0.5, 20): left edge (int)(-0.5 - 7.5) = -8, top (int)(20 - 7.5) = 12.
    EXPECT_EQ(t.at(0, 12), red);
    EXPECT_EQ(t.at(7, 27), red);
    EXPECT_EQ(t.at(0, 11), Target::background);
    EXPECT_EQ(t.at(8, 20), Target::background);
    EXPECT_EQ(t.at(0, 40), Target::background);
    EXPECT_EQ(t.at(63, 47), red);
    EXPECT_EQ(t.at(56, 40), red);
    // The named 32 x 32 marker with the layer marker's offsets: (int)(40.2 -
    // 7.5) = 32, (int)(10.9 - 7.5) = 3.
    EXPECT_EQ(t.at(32, 3), green);
    EXPECT_EQ(t.at(63, 34), green);
    EXPECT_EQ(t.at(31, 3), Target::background);
    EXPECT_EQ(t.at(32, 2), Target::background);
    EXPECT_TRUE(sink.is_empty());
    EXPECT_TRUE(sink.marker_names.empty());
}

TEST(ImageSinks, AnUnknownNamedMarkerFallsBackToTheLayers) {
    Target t;
    Product_props props;
    Render_manager rm(&props);
    t.state.render_manager = &rm;
    rm.named_point_marker_cache.emplace(String("gone"), Point_marker{});
    Point_marker_sink sink(t.state, Shared_ptr<Rgba_img>(new Rgba_img(solid(4, 4, {255, 0, 0, 255}))), 200);
    Tagged_path_storage named;
    named.move_to(20, 20);
    sink.add_points(named, 2, "gone");
    sink.render(nullptr);
    EXPECT_EQ(t.at(20, 20), rgb565(255, 0, 0));
}

}  // namespace
}  // namespace navcore
