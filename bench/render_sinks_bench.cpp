// The render pass's cheapest and most frequent work: filling an 800 x 480
// RGB565 target with the background, and 10,000 tagged triangles through
// an anti-aliased solid sink, tag-coloured (mode 0) and plain (mode 1).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "navcore/render/render_manager.h"
#include "navcore/render/render_sink.h"

namespace {

constexpr int width = 800, height = 480;

void BM_FillBackground(benchmark::State& state) {
    navcore::Product_props props;
    navcore::Render_manager rm(&props);
    std::vector<uint16_t> pixels(width * height);
    agg::rendering_buffer target(reinterpret_cast<uint8_t*>(pixels.data()), width, height, width * 2);
    rm.set_target_buffer(&target);
    for (auto _ : state) {
        rm.fill_background();
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_FillBackground)->Unit(benchmark::kMillisecond);

// Triangles over the whole target; tags cycle through palette entries 0-3
// in the low nibble.
void add_triangles(navcore::Tagged_path_storage& paths) {
    for (int i = 0; i < 10000; ++i) {
        double x = (i * 37) % (width - 12), y = (i * 53) % (height - 12);
        unsigned tag = static_cast<unsigned>(i % 4);
        paths.move_to(x, y, tag);
        paths.line_to(x + 10, y + 2, tag);
        paths.line_to(x + 4, y + 10, tag);
        paths.end_poly();
    }
}

void BM_TaggedTriangles(benchmark::State& state) {
    std::vector<uint16_t> pixels(width * height);
    agg::rendering_buffer target(reinterpret_cast<uint8_t*>(pixels.data()), width, height, width * 2);
    auto render_state = std::make_unique<navcore::Render_state>();
    render_state->attach_target(&target);
    for (int i = 1; i < 4; ++i) {
        navcore::Jam_palette_entry entry;
        entry.colour = navcore::Rgba_colour(static_cast<uint8_t>(60 * i), 200, 40, 255);
        render_state->jam_palette.push_back(entry);
    }
    navcore::Tagged_path_storage paths;
    add_triangles(paths);
    navcore::Scanline_aa_solid_sink sink(*render_state, navcore::Rgba_colour(10, 20, 200, 255), 0,
                                         static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        sink.add_polygons(paths);
        sink.render(nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_TaggedTriangles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
