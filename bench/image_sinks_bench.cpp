// The image sinks into an 800 x 480 RGB565 target: 1,000 point markers, a
// full-screen polygon with a body texture, and a line texture along 10,000
// segments.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "navcore/render/image_sinks.h"
#include "navcore/render/render_parts.h"

namespace {

// The target is 800 pixels wide and 480 high, and every benchmark here draws into a fresh one.
constexpr int width = 800, height = 480;

struct Target {
    // Members are initialised in declaration order, so pixels exists before buffer wraps its data.
    // The stride is width * 2 bytes because an RGB565 pixel takes two bytes: 1,600 bytes per row.
    Target() : pixels(width * height, 0x0841), buffer(reinterpret_cast<uint8_t*>(pixels.data()), width, height, width * 2) {
        state = std::make_unique<navcore::Render_state>();
        state->attach_target(&buffer);
        // The viewport's far corner is set to the last column and row, 799 and 479.
        state->viewport_rect[2] = width - 1;
        state->viewport_rect[3] = height - 1;
    }
    std::vector<uint16_t> pixels;
    agg::rendering_buffer buffer;
    std::unique_ptr<navcore::Render_state> state;
};

// Red steps by 9 per column and green by 13 per row, wrapping at 256 through uint8_t: x = 30 gives
// 270, stored as 14. The left half is opaque (alpha 255) and the right half has alpha 160.
navcore::Rgba_img pattern(int32_t w, int32_t h) {
    navcore::Rgba_img image(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            image.set_pixel(x, y, navcore::Rgba_pixel{uint8_t(x * 9), uint8_t(y * 13), 90, uint8_t(x < w / 2 ? 255 : 160)});
    return image;
}

void BM_PointMarkers(benchmark::State& state) {
    Target t;
    navcore::Shared_ptr<navcore::Rgba_img> marker(new navcore::Rgba_img(pattern(24, 24)));
    navcore::Point_marker_sink sink(*t.state, marker, 200);
    navcore::Tagged_path_storage points;
    // Each point is its own move_to, which makes 1,000 lone points scattered over the screen: i =
    // 25 lands at (925 % 800, 1325 % 480) = (125, 365).
    for (int i = 0; i < 1000; ++i) points.move_to((i * 37) % width, (i * 53) % height);
    for (auto _ : state) {
        sink.add_points(points, 1, nullptr);
        sink.render(nullptr);
        benchmark::DoNotOptimize(t.pixels.data());
    }
}
BENCHMARK(BM_PointMarkers)->Unit(benchmark::kMillisecond);

void BM_FullScreenTexture(benchmark::State& state) {
    Target t;
    // The two texture sizes, 64 and 50 pixels square, are one power of two and one not.
    const navcore::Rgba_img texture = pattern(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(0)));
    navcore::Scanline_aa_texture_sink sink(*t.state, &texture, 0);
    navcore::Tagged_path_storage square;
    square.move_to(0, 0);
    square.line_to(width, 0);
    square.line_to(width, height);
    square.line_to(0, height);
    square.close_polygon();
    for (auto _ : state) {
        sink.add_polygons(square);
        sink.render(nullptr);
        benchmark::DoNotOptimize(t.pixels.data());
    }
}
BENCHMARK(BM_FullScreenTexture)->Arg(64)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_LineTexture(benchmark::State& state) {
    Target t;
    navcore::Outline_aa_image_sink sink(*t.state, pattern(16, 6), 8, false);
    // 10,000 segments in polylines of 10, ends meeting so that the pattern
    // runs on through the offset map.
    navcore::Tagged_path_storage lines;
    for (int p = 0; p < 1000; ++p) {
        // y0 runs from 5 to 474, so the zigzag of ±3 stays between 2 and 477, inside the 480 rows.
        const double y0 = 5 + (p * 7) % (height - 10);
        // x starts between 0 and 199 and each polyline adds 10 × 55 = 550, so every line ends by x
        // = 749.
        double x = (p * 31) % 200;
        lines.move_to(x, y0);
        for (int s = 0; s < 10; ++s) {
            x += 55;
            lines.line_to(x, y0 + ((s & 1) ? 3 : -3));
        }
    }
    for (auto _ : state) {
        // Clearing the offset map gives every iteration the same starting state as the first.
        t.state->offset_map.clear();
        sink.add_polylines(lines);
        sink.render(nullptr);
        benchmark::DoNotOptimize(t.pixels.data());
    }
}
BENCHMARK(BM_LineTexture)->Unit(benchmark::kMillisecond);

}  // namespace
