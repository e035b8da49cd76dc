// The map render: the render path query and its sorted reading over the
// dense town (the flush only counting points), and whole frames of the
// demo town with the shipped style, cold (a new render manager and block
// cache) and warm.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "navcore/env.h"
#include "navcore/geo_math.h"
#include "navcore/render/map_path_sink.h"
#include "navcore/render/props_reader.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/render_path_query.h"
#include "navcore/store2/map_block_cache.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/path_query.h"
#include "navcore/store2/sp_index.h"
#include "platform/log.h"
#include "support/dense_town.h"

#include "support/heap_allocation_count.h"

namespace {

// Every frame here is 800 x 480 pixels.
constexpr int width = 800, height = 480;

// Holds 16-bit pixels, so the buffer's row stride is width * 2 bytes. `pixels` is declared before
// `buffer`, which makes it constructed first, so the buffer wraps already allocated data.
struct Frame {
    Frame() : pixels(width * height, 0), buffer(reinterpret_cast<uint8_t*>(pixels.data()), width, height, width * 2) {}
    std::vector<uint16_t> pixels;
    agg::rendering_buffer buffer;
};

// One layer packet enables every view mode, every layer and the scales 0 to 1e12. A "day" display
// mode matches view modes starting with "day_".
const char* const every_layer_style = R"j([{"Layer display settings": [{"Packet name": "root"}, [
    [{"Packet name": "all", "Viewmodes": ["*"], "Layers": ["*"], "Scales": [0, 1e12], "Gs distance": "1"}]]],
    "Display mode settings": [{"Packet name": "root"}, [[{"Packet name": "day", "Viewmodes": ["day_*"]}]]]}])j";

// Installs the dense town in the environment with a new block cache over its pager and dataset,
// then times only the query and the sorted reading.
void BM_QueryAndSortedReading(benchmark::State& bs) {
    navbench::Dense_town& town = navbench::dense_town();
    {
        navcore::Env_write_lock lock;
        lock.env().pager = town.pager;
        lock.env().dataset = town.dataset;
        lock.env().map_block_cache = navcore::Shared_ptr<navcore::Map_block_cache>(
            new navcore::Map_block_cache(*town.pager, *town.dataset));
    }
    // The style is written to a temporary file because read_product_props takes a path.
    const std::string props_path = (std::filesystem::temp_directory_path() / "map_render_bench.props").string();
    {
        FILE* f = std::fopen(props_path.c_str(), "w");
        std::fputs(every_layer_style, f);
        std::fclose(f);
    }
    navcore::Product_props props;
    navcore::String kept;
    navcore::read_product_props(props, navcore::String(props_path.c_str()), kept);
    Frame frame;
    navcore::Render_manager rm(&props);
    rm.set_display_mode(1, "day");
    rm.set_target_buffer(&frame.buffer);
    const navcore::Geo_point o = navbench::dense_town_origin();
    const navcore::Map_point centre = navcore::geo_to_map_point(o.lon, o.lat);
    rm.set_viewport_reference_point(width / 2, height / 2);
    rm.set_viewport_center(width / 2, height / 2, centre.x, centre.y);
    // Converts a display scale of 1:10,000 into the manager's map scale at the centre, using its
    // horizontal screen dpi.
    rm.set_viewport_map_scale(navcore::map_scale_for_display_scale(10000, centre.x, centre.y, rm.screen_dpi_x));
    long points = 0;
    // Queries the render paths in the state's map_rect over all open database slots and visible
    // layers. The sink's flush only adds up point_buffer sizes, so nothing is drawn.
    auto read = [&](navcore::Render_manager& m, navcore::Render_state& st) {
        navcore::Env& env = navcore::Env_ref::get();
        navcore::Ng_render_path_sink sink(m, st, env.map_block_cache.get());
        sink.flush = [&](navcore::Ng_render_path_sink&) { points += long(st.point_buffer.size()); };
        const int32_t* r = st.map_rect;
        navcore::Spatial_query query(r[0], r[1], r[2], r[3]);
        navcore::query_render_paths_ng(env.dataset->sp_index(), query, navcore::open_db_slots(*env.pager),
                                       st.visible_layers, st, sink, nullptr);
    };
    // One render sets the render state up (and warms the caches).
    rm.map_data_stage = read;
    // This render goes through `read` as the map data stage and fills render_state (map_rect,
    // visible layers), which the timed calls then reuse directly.
    rm.render(0);
    navcore::Render_state& st = rm.render_state;
    long allocations = 0, renders = 0;
    // Clearing here leaves the warm-up render's points out of the per-render average.
    points = 0;
    for (auto _ : bs) {
        // Allocations are the change in the global heap counter across one read and the clearing
        // that follows it.
        const long before = navbench::heap_allocations.load(std::memory_order_relaxed);
        read(rm, st);
        // Clearing the sink map and styles is inside the timed loop, so its cost is part of each
        // measured round.
        rm.sink_map.clear();
        rm.render_styles.clear();
        allocations += navbench::heap_allocations.load(std::memory_order_relaxed) - before;
        ++renders;
    }
    bs.counters["points/render"] = double(points) / double(renders);
    bs.counters["allocations/render"] = double(allocations) / double(renders);
}
BENCHMARK(BM_QueryAndSortedReading)->Unit(benchmark::kMillisecond);

// The demo town, drawn as the map screen draws it.
void demo_frame(benchmark::State& bs, const char* scheme, bool perspective, bool cold) {
    // Both the map and the style come from the build tree; the benchmark is skipped when either is
    // missing.
    const std::string map = std::string(NAV_BINARY_DIR) + "/maps/demo-town.ndb";
    const std::string style = std::string(NAV_BINARY_DIR) + "/apps/default.props";
    if (!std::filesystem::exists(map) || !std::filesystem::exists(style)) {
        bs.SkipWithError("the demo town or the style is not built");
        return;
    }
    // The demo database is opened once per process and shared by all six variants. The
    // environment's cache, dataset and pager are emptied first, dropping any map installed before.
    static bool opened = false;
    if (!opened) {
        {
            navcore::Env_write_lock lock;
            lock.env().map_block_cache = navcore::Shared_ptr<navcore::Map_block_cache>();
            lock.env().dataset = navcore::Shared_ptr<navcore::Global_dataset>();
            lock.env().pager = navcore::Shared_ptr<navcore::Store2_pager>();
        }
        navcore::install_map_dataset();
        navcore::open_map_database(map);
        navcore::install_product_props(navcore::String(style.c_str()));
        opened = true;
    }
    Frame frame;
    const double deg = M_PI / 180.0;
    // geo_to_map_point is given longitude then latitude in radians, hence the multiplication by
    // deg.
    const navcore::Map_point centre = navcore::geo_to_map_point(37.529 * deg, 55.511 * deg);
    // Builds a manager from the installed style. Perspective uses display mode 2 and a perspective
    // angle, flat uses mode 1; both draw at 1:5,000.
    auto make = [&] {
        auto rm = std::make_unique<navcore::Render_manager>(navcore::Env_ref::get().product_props);
        rm->set_display_mode(perspective ? 2 : 1, scheme);
        rm->set_target_buffer(&frame.buffer);
        rm->set_viewport_reference_point(width / 2, height / 2);
        rm->set_viewport_center(width / 2, height / 2, centre.x, centre.y);
        if (perspective) rm->set_viewport_perspective_angle(1.0471976f);
        rm->set_viewport_map_scale(navcore::map_scale_for_display_scale(5000, centre.x, centre.y, rm->screen_dpi_x));
        return rm;
    };
    std::unique_ptr<navcore::Render_manager> rm = make();
    // One render before the loop, so the first timed frame is not the first drawn.
    rm->render(0);
    for (auto _ : bs) {
        if (cold) {
            // Cold: the old manager is destroyed and the environment's block cache emptied with
            // timing paused. Creating the new manager and its render are timed.
            bs.PauseTiming();
            rm.reset();
            {
                navcore::Env_write_lock lock;
                lock.env().map_block_cache = navcore::Shared_ptr<navcore::Map_block_cache>();
            }
            bs.ResumeTiming();
            rm = make();
        } else {
            rm->completed_render_order = -1;  // draw anew
        }
        // Keeps the render's outcome from being optimised away.
        benchmark::DoNotOptimize(rm->render(0).outcome);
    }
}

// Six variants: flat by day and by night, and perspective by day only, each cold and warm.
void BM_DemoTownFlatDayCold(benchmark::State& bs) { demo_frame(bs, "day", false, true); }
void BM_DemoTownFlatDayWarm(benchmark::State& bs) { demo_frame(bs, "day", false, false); }
void BM_DemoTownFlatNightCold(benchmark::State& bs) { demo_frame(bs, "night", false, true); }
void BM_DemoTownFlatNightWarm(benchmark::State& bs) { demo_frame(bs, "night", false, false); }
void BM_DemoTownPerspectiveDayCold(benchmark::State& bs) { demo_frame(bs, "day", true, true); }
void BM_DemoTownPerspectiveDayWarm(benchmark::State& bs) { demo_frame(bs, "day", true, false); }

}  // namespace

// 20 repetitions each, reporting only the aggregates.
BENCHMARK(BM_DemoTownFlatDayCold)->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(BM_DemoTownFlatDayWarm)->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(BM_DemoTownFlatNightCold)->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(BM_DemoTownFlatNightWarm)->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(BM_DemoTownPerspectiveDayCold)->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(BM_DemoTownPerspectiveDayWarm)->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(true);
