// Labels: the legend placement of 500 street names on a dense grid, and a
// frame of the demo town drawn with and without its labels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "navcore/env.h"
#include "navcore/geo_math.h"
#include "navcore/legendmgr/legend_placement.h"
#include "navcore/render/props_reader.h"
#include "navcore/render/render_manager.h"
#include "navcore/store2/map_host.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace {

// A fixed address cast to a font pointer is shared by every glyph of the grid; no Font_descriptor
// is built for it.
const navcore::Font_descriptor* const style = reinterpret_cast<const navcore::Font_descriptor*>(uintptr_t(0x1000));

// 500 street names on a dense grid of 800 x 480 pixels: 25 streets each
// way, every street cut into 10 named pieces of three points (80 pixels
// across, 48 down), names of 5 to 10 glyphs of 4 to 6 pixels.
void fill_grid(navcore::Legend_analyzer& a) {
    // The fixed seed gives every run the same name lengths, advances and ranks.
    std::mt19937 rng(3);
    for (int dir = 0; dir < 2; ++dir)
        for (int street = 0; street < 25; ++street)
            for (int piece = 0; piece < 10; ++piece) {
                navcore::Legend_spec spec;
                if (dir == 0) {
                    // Coordinates are in 1/64 pixel. Horizontal pieces are 80 pixels long, so 10
                    // of them span 800. Street 24 lies at y = 464 pixels, and the middle point
                    // dips by 40/64 pixel.
                    const int32_t x = piece * 80 * 64, y = (street * 19 + 8) * 64;
                    spec.paths.push_back(navcore::path_from_points({{x, y}, {x + 40 * 64, y + 40}, {x + 80 * 64, y}}));
                } else {
                    // Vertical streets sit 32 pixels apart, with street 24 at x = 784. Ten pieces
                    // of 48 pixels span the 480 rows.
                    const int32_t x = (street * 32 + 16) * 64, y = piece * 48 * 64;
                    spec.paths.push_back(navcore::path_from_points({{x, y}, {x + 40, y + 24 * 64}, {x, y + 48 * 64}}));
                }
                const int glyphs = 5 + int(rng() % 6);
                // The glyphs are 'a' onward, with advances of 256 to 384 in 1/64 pixel, that is 4
                // to 6 pixels.
                for (int g = 0; g < glyphs; ++g) spec.glyphs.push_back({uint32_t('a' + g), {}, style, int32_t(256 + rng() % 129)});
                spec.height = 10 * 64;
                spec.rank = rng() % 4;
                spec.max_names = 1;
                a.add_line_legend(spec);
            }
}

void BM_LegendPlacement500(benchmark::State& state) {
    size_t glyphs = 0;
    for (auto _ : state) {
        // A new context and analyzer are filled each iteration with timing paused, so every
        // placement starts from the same 500 specs and only calculate_legend_placement is
        // measured.
        state.PauseTiming();
        navcore::Text_context context;
        context.viewport_rect[2] = 800;
        context.viewport_rect[3] = 480;
        // The analyzer's rectangle is the 800 × 480 viewport in 1/64-pixel units.
        const int32_t rect[4] = {0, 0, 800 * 64, 480 * 64};
        context.analyzer = navcore::Shared_ptr<navcore::Legend_analyzer>(new navcore::Legend_analyzer(rect, 0.0f));
        fill_grid(*context.analyzer);
        state.ResumeTiming();
        // The argument picks analyze_city or analyze_geographic.
        auto result = navcore::calculate_legend_placement(context, state.range(0));
        // The counter reports the size of the first group of the last iteration's result.
        glyphs = result->front().size();
    }
    state.counters["glyphs"] = double(glyphs);
}
BENCHMARK(BM_LegendPlacement500)->Arg(navcore::analyze_city)->Arg(navcore::analyze_geographic)->Unit(benchmark::kMillisecond);

struct Town {
    // 800 RGB565 pixels take 1,600 bytes per row.
    Town() : pixels(800 * 480), target(reinterpret_cast<uint8_t*>(pixels.data()), 800, 480, 1600) {
        // The console log is switched off so that its output stays out of the timings.
        platform::Log_options quiet;
        quiet.console = false;
        platform::configure_log(quiet);
        platform::set_app_directory(std::string(NAV_BINARY_DIR) + "/apps");
        navcore::install_map_dataset();
        navcore::open_map_database(std::string(NAV_BINARY_DIR) + "/maps/demo-town.ndb");
        navcore::install_product_props(navcore::String((std::string(NAV_BINARY_DIR) + "/apps/default.props").c_str()));
        rm = std::make_unique<navcore::Render_manager>(navcore::Env_ref::get().product_props);
        rm->set_display_mode(1, "day");
        rm->set_target_buffer(&target);
        const double deg = M_PI / 180.0;
        // geo_to_map_point takes longitude first, then latitude, both in radians.
        const navcore::Map_point centre = navcore::geo_to_map_point(37.529 * deg, 55.511 * deg);
        rm->set_viewport_reference_point(400, 240);
        rm->set_viewport_center(400, 240, centre.x, centre.y);
        // The map scale is the one that shows display scale 5000 at the centre, for the manager's
        // horizontal dpi.
        rm->set_viewport_map_scale(navcore::map_scale_for_display_scale(5000, centre.x, centre.y, rm->screen_dpi_x));
    }
    std::vector<uint16_t> pixels;
    agg::rendering_buffer target;
    std::unique_ptr<navcore::Render_manager> rm;
};

// The town is built once, and every argument and repetition shares it, with its map database left
// open.
Town& town() {
    static Town t;
    return t;
}

void BM_TownFrame(benchmark::State& state) {
    Town& t = town();
    navcore::Display_mode_entry entry = t.rm->get_display_mode_entry(t.rm->display_mode_name);
    // The benchmark's argument switches labels off (0) or on (1) for the current display mode.
    entry.packet->enable_legends.get() = state.range(0) != 0;
    for (auto _ : state) {
        t.rm->completed_render_order = -1;  // draw anew
        if (t.rm->render(0).outcome != navcore::Render_result::completed) state.SkipWithError("render failed");
    }
}
// The frame is timed 20 times for each setting, and only the aggregates are reported.
BENCHMARK(BM_TownFrame)->ArgName("labels")->Arg(0)->Arg(1)->Repetitions(20)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace
