// The path stages on a long tagged polyline, and the outline sink drawing
// road segments with and without jam bands.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "navcore/render/ld_packet.h"
#include "navcore/render/line_profile.h"
#include "navcore/render/outline_aa_sink.h"
#include "navcore/render/path_stages.h"
#include "navcore/render/render_parts.h"

namespace {

constexpr int width = 800, height = 480;

struct Frame {
    // pixels is declared before buffer, so it is filled before buffer takes its address; each row
    // of 16-bit pixels is width * 2 bytes.
    Frame() : pixels(width * height, 0), buffer(reinterpret_cast<uint8_t*>(pixels.data()), width, height, width * 2) {
        state = std::make_unique<navcore::Render_state>();
        state->attach_target(&buffer);
        const int32_t rect[4] = {0, 0, width, height};
        std::copy(rect, rect + 4, state->viewport_rect);
        // Seven jam palette entries for slots 1 to 7, their red rising from 30 to 210.
        for (int slot = 1; slot < 8; ++slot) {
            navcore::Jam_palette_entry e;
            e.colour = navcore::Rgba_colour(static_cast<uint8_t>(30 * slot), 200, 0, 255);
            e.line_width = 3.0f;
            state->jam_palette.push_back(e);
        }
        state->jam_road_colour = navcore::Rgba_colour(90, 90, 90, 255);
        state->style.packet = &packet;
        state->style.line_width = 4.0f;
        // The clip box reaches 3 pixels past the frame on every side, so lines clipped at it still
        // cover the frame's edges.
        state->style.polygon_box = navcore::Clip_box(-3, -3, width + 3, height + 3);
        state->style.polyline_box = state->style.polygon_box;
        agg::vcgen_stroke& g = state->tagged_stroker.generator();
        g.line_join(agg::bevel_join);
        g.line_cap(agg::square_cap);
    }
    std::vector<uint16_t> pixels;
    agg::rendering_buffer buffer;
    navcore::Ld_packet packet;
    std::unique_ptr<navcore::Render_state> state;
};

// A zig-zag that leaves and re-enters the view, its tag changing every 100
// vertices.
void fill_polyline(navcore::Tagged_path_storage& s, int n) {
    // x runs from -100 to 899 and restarts every 1000 vertices with a move_to, giving 100 subpaths
    // for 100,000 vertices; y swings 240 ± 300, beyond both frame edges, and the tag cycles 0 to 3
    // every 100 vertices.
    for (int i = 0; i < n; ++i) {
        const double x = -100.0 + (i % 1000) * 1.0;
        const double y = 240.0 + 300.0 * std::sin(i * 0.01);
        const unsigned tag = static_cast<unsigned>((i / 100) % 4);
        if (i % 1000 == 0)
            s.move_to(x, y, tag);
        else
            s.line_to(x, y, tag);
    }
}

void run_stages(benchmark::State& bs, bool stroke, bool perspective) {
    Frame f;
    f.packet.stroke_lines.get() = stroke;
    f.state->perspective_styles = perspective;
    f.state->map_to_screen.has_perspective = perspective;
    // Set only in the perspective case; 0.0 leaves the transform without it.
    f.state->map_to_screen.perspective[2] = perspective ? 0.0005 : 0.0;  // w0: a gentle perspective
    f.state->paths.select_final(perspective);
    for (auto _ : bs) {
        // Refilling the paths is paused from timing, so only building the chain and running the
        // stages are measured.
        bs.PauseTiming();
        f.state->paths.remove_all();
        fill_polyline(f.state->paths.polyline_paths, 100000);
        bs.ResumeTiming();
        navcore::Path_chain chain(*f.state);
        chain.run_path_stages();
        benchmark::DoNotOptimize(f.state->paths.final_polylines->total_vertices());
    }
}

void BM_PathStagesClip(benchmark::State& bs) { run_stages(bs, false, false); }
void BM_PathStagesClipAndStroke(benchmark::State& bs) { run_stages(bs, true, false); }
void BM_PathStagesPerspective(benchmark::State& bs) { run_stages(bs, false, true); }

void run_outline(benchmark::State& bs, bool jams, bool fill_strokes) {
    Frame f;
    navcore::Line_profile profile(3.0f, 0.0f);
    for (auto _ : bs) {
        // A new sink per iteration, so its construction is part of the timed work.
        navcore::Outline_aa_sink sink(*f.state, 3.0f, &profile, navcore::Rgba_colour(255, 255, 255, 255), 1, false,
                                      fill_strokes, 4);
        navcore::Tagged_path_storage s;
        for (int i = 0; i < 10000; ++i) {
            // Multipliers 37 and 53 scatter the 10,000 segments across the frame; each runs 25
            // pixels right and 10 down.
            const double x = (i * 37) % width, y = (i * 53) % height;
            // With jams, the low and high nibbles each hold a slot from 1 to 7; i = 0 gives 1 | (4
            // << 4) = 65.
            const unsigned tag = jams ? static_cast<unsigned>(((i % 7) + 1) | (((i + 3) % 7 + 1) << 4)) : 0u;
            s.move_to(x, y, tag);
            s.line_to(x + 25.0, y + 10.0, tag);
        }
        sink.add_polylines(s);
        sink.render(nullptr);
        // The second pass runs only when the sink reports one.
        if (sink.is_secondary()) sink.render_secondary(nullptr);
        benchmark::DoNotOptimize(f.pixels.data());
    }
}

void BM_OutlineSinkRoads(benchmark::State& bs) { run_outline(bs, false, false); }
void BM_OutlineSinkRoadsWithJamBands(benchmark::State& bs) { run_outline(bs, true, false); }
void BM_OutlineSinkRoadsFilledStrokes(benchmark::State& bs) { run_outline(bs, false, true); }

}  // namespace

BENCHMARK(BM_PathStagesClip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PathStagesClipAndStroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PathStagesPerspective)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutlineSinkRoads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutlineSinkRoadsWithJamBands)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutlineSinkRoadsFilledStrokes)->Unit(benchmark::kMillisecond);
