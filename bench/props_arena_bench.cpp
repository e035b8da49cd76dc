// The product-properties arena: what adding a block costs as the arena
// grows, and what renderers that come and go leave behind (the resident
// memory and the process-wide arena's blocks after 500 renderers, each
// drawing one frame of the demo town with the shipped style).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "navcore/env.h"
#include "navcore/geo_math.h"
#include "navcore/render/props_arena.h"
#include "navcore/render/props_reader.h"
#include "navcore/render/render_manager.h"
#include "navcore/store2/map_block_cache.h"
#include "navcore/store2/map_host.h"
#include "platform/log.h"

namespace {

// Whole blocks, so that every allocation adds one.
void BM_ArenaBlockAppend(benchmark::State& bs) {
    // The block count comes from the Arg list, so one iteration appends 512, 2048 or 8192 blocks.
    const auto blocks = static_cast<size_t>(bs.range(0));
    for (auto _ : bs) {
        // Each iteration starts from an empty arena, so growth from nothing up to the full count
        // is timed, and so is the arena's destruction at the end of the loop body.
        navcore::Props_arena arena;
        for (size_t i = 0; i < blocks; ++i) benchmark::DoNotOptimize(arena.allocate(navcore::Props_arena::block_size, 8));
    }
    // The rate is inverted into elapsed time per block over all iterations; for example, 4 ms for
    // 8192 blocks gives about 488 ns.
    bs.counters["ns/block"] =
        benchmark::Counter(double(bs.iterations()) * double(blocks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ArenaBlockAppend)->Arg(1 << 9)->Arg(1 << 11)->Arg(1 << 13)->Unit(benchmark::kMillisecond);

// Reads the second field of /proc/self/statm, the resident pages, and converts it to MiB; for
// example, 25,600 pages of 4096 bytes give 100 MiB. If the file cannot be opened or parsed, the
// result is 0.
double resident_mib() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The target is RGB565, two bytes a pixel, which is why the row stride below is width * 2 = 1600
// bytes.
constexpr int width = 800, height = 480;

void BM_RendererCreations(benchmark::State& bs) {
    const std::string map = std::string(NAV_BINARY_DIR) + "/maps/demo-town.ndb";
    const std::string style = std::string(NAV_BINARY_DIR) + "/apps/default.props";
    if (!std::filesystem::exists(map) || !std::filesystem::exists(style)) {
        bs.SkipWithError("the demo town or the style is not built");
        return;
    }
    // The dataset, the map and the style are installed once, before any renderer is made;
    // draw_once then reads the props through Env_ref.
    navcore::install_map_dataset();
    navcore::open_map_database(map);
    navcore::install_product_props(navcore::String(style.c_str()));
    std::vector<uint16_t> pixels(width * height, 0);
    agg::rendering_buffer buffer(reinterpret_cast<uint8_t*>(pixels.data()), width, height, width * 2);
    const double deg = M_PI / 180.0;
    const navcore::Map_point centre = navcore::geo_to_map_point(37.529 * deg, 55.511 * deg);
    // Each call builds a Render_manager, sets day mode, centres the viewport on the point and sets
    // the scale for display scale 5000 at the screen's dpi. It renders one frame, and the manager
    // is destroyed when the lambda returns.
    auto draw_once = [&] {
        navcore::Render_manager rm(navcore::Env_ref::get().product_props);
        rm.set_display_mode(1, "day");
        rm.set_target_buffer(&buffer);
        rm.set_viewport_reference_point(width / 2, height / 2);
        rm.set_viewport_center(width / 2, height / 2, centre.x, centre.y);
        rm.set_viewport_map_scale(navcore::map_scale_for_display_scale(5000, centre.x, centre.y, rm.screen_dpi_x));
        benchmark::DoNotOptimize(rm.render(0).outcome);
    };
    // The first renderers fill the caches that stay.
    for (int i = 0; i < 20; ++i) draw_once();
    // With Iterations(1) the loop body runs once, so the before and after readings come from that
    // single pass of 500 renderers.
    const int renderers = static_cast<int>(bs.range(0));
    double rss_before = 0, rss_after = 0;
    size_t blocks_before = 0, blocks_after = 0;
    for (auto _ : bs) {
        rss_before = resident_mib();
        // The readings are taken after the warm-up renderers, so the caches those renderers filled
        // are not counted as growth.
        blocks_before = navcore::props_arena().block_count();
        for (int i = 0; i < renderers; ++i) draw_once();
        rss_after = resident_mib();
        blocks_after = navcore::props_arena().block_count();
    }
    bs.counters["rss_growth_MiB"] = rss_after - rss_before;
    bs.counters["arena_blocks_added"] = double(blocks_after - blocks_before);
    // Elapsed time divided by the renderers drawn over all iterations gives the time per renderer.
    bs.counters["ms/renderer"] = benchmark::Counter(double(bs.iterations()) * renderers,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RendererCreations)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
