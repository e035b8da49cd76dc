// The map view's frames at 800 x 480 RGB565 and 217 dpi (the density of
// the default 4.3-inch screen), on the demo town and on the Liechtenstein
// map at Vaduz: one render after a pan of 20 pixels and a turn of 2 degrees
// (what a fix changes while driving), flat by day and by night and in
// perspective by day, at 1:5,000 and 1:25,000; the paint's full-screen copy
// and its stretched blit; and the whole frame (render, flip and paint).
// Median and 99th percentile of 25 frames; one frame at 60 Hz is 16.7 ms.
// Beside the wall time of a frame, the processor time its thread spent
// ("cpu_"): on a machine loaded by other work the wall time also counts
// the time the thread waited for a processor.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "navcore/env.h"
#include "navcore/geo_math.h"
#include "navcore/render/props_reader.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_block_cache.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "support/liechtenstein_graph.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/mapscreen/CRenderThreadProc.h"

namespace {

using namespace zozodi;

// Each view benchmark runs exactly `frames` iterations, one frame each.
constexpr double deg = M_PI / 180.0;
constexpr int frames = 25;

// Takes the element at index ceil(0.99 n) - 1, clamped to n - 1. With 25 frames that is
// ceil(24.75) - 1 = 24, the slowest frame.
double p99(const std::vector<double>& v) {
    std::vector<double> s(v);
    std::sort(s.begin(), s.end());
    return s[std::min(s.size() - 1, size_t(std::ceil(0.99 * double(s.size()))) - 1)];
}

// Processor time of the calling thread in milliseconds, so time spent waiting for a processor is
// excluded.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Returns without counters when nothing was measured. The median is sorted[n / 2], which for 25
// frames is index 12, the 13th.
void reportFrames(benchmark::State& bs, const std::vector<double>& ms, const std::vector<double>& cpu) {
    if (ms.empty()) return;
    std::vector<double> sorted(ms);
    std::sort(sorted.begin(), sorted.end());
    bs.counters["median_ms"] = sorted[sorted.size() / 2];
    bs.counters["p99_ms"] = p99(ms);
    std::vector<double> cpuSorted(cpu);
    std::sort(cpuSorted.begin(), cpuSorted.end());
    bs.counters["cpu_median_ms"] = cpuSorted[cpuSorted.size() / 2];
    bs.counters["cpu_p99_ms"] = p99(cpu);
}

// Flips the view only when a render completes uninterrupted, so shownTarget holds the finished
// frame.
struct Flip : IRenderListener {
    explicit Flip(CRenderThreadProc& v) : view(v) {}
    void renderFinished(bool interrupted) override {
        if (!interrupted) view.flip();
    }
    CRenderThreadProc& view;
};

enum class Map { town, liechtenstein };

// The map in the engine environment, with the program's style and fonts.
bool useMap(benchmark::State& bs, Map which) {
    // Runs once per process: it silences the log, sets the app directory and installs the style.
    // The result is cached, so a missing style fails every later call too.
    static bool quiet = [] {
        platform::Log_options q;
        q.enabled = false;
        platform::configure_log(q);
        platform::set_app_directory(std::string(NAV_BINARY_DIR) + "/apps");
        return navcore::install_product_props(navcore::String((std::string(NAV_BINARY_DIR) + "/apps/default.props").c_str()));
    }();
    if (!quiet) {
        bs.SkipWithError("the built style is missing");
        return false;
    }
    // Records which map is installed (-1 for none) so that repeated benchmarks on the same map
    // skip the switch.
    static int current = -1;
    if (current == int(which)) return true;
    // Points the environment at the Liechtenstein pager and dataset and empties the block cache,
    // as every switch here does.
    if (which == Map::liechtenstein) {
        navbench::Liechtenstein_map* map = navbench::liechtenstein_map();
        if (!map) {
            bs.SkipWithError("the Liechtenstein extract is absent");
            return false;
        }
        navcore::Env_write_lock lock;
        lock.env().pager = map->pager;
        lock.env().dataset = map->dataset;
        lock.env().map_block_cache = navcore::Shared_ptr<navcore::Map_block_cache>();
    } else {
        // The demo town is opened only once. Its pager and dataset are kept in statics so a later
        // switch back reinstalls them without reopening the file.
        static navcore::Shared_ptr<navcore::Store2_pager> pager;
        static navcore::Shared_ptr<navcore::Global_dataset> dataset;
        if (!pager) {
            {
                navcore::Env_write_lock lock;
                lock.env().pager = navcore::Shared_ptr<navcore::Store2_pager>();
                lock.env().dataset = navcore::Shared_ptr<navcore::Global_dataset>();
                lock.env().map_block_cache = navcore::Shared_ptr<navcore::Map_block_cache>();
            }
            dataset = navcore::install_map_dataset();
            navcore::open_map_database(std::string(NAV_BINARY_DIR) + "/maps/demo-town.ndb");
            // The pager is taken from the environment after open_map_database has installed it.
            pager = navcore::Env_ref::get().pager;
        } else {
            navcore::Env_write_lock lock;
            lock.env().pager = pager;
            lock.env().dataset = dataset;
            lock.env().map_block_cache = navcore::Shared_ptr<navcore::Map_block_cache>();
        }
    }
    navcore::exchange_map_opened(1);
    current = int(which);
    return true;
}

struct Screen {
    // `window`, `view` and `flip` are declared in that order, so `view` exists before `flip` binds
    // a reference to it. The view is sized to the window's whole drawing area.
    Screen() : window(new CGraphContext_WinCE_GDI_AGG_565), view(new CRenderThreadProc), flip(*view) {
        window->init(800, 480);
        window->setDPI(217, 217);
        view->setListener(&flip);
        view->resize(window->getDrawingArea(), *window);
    }
    // Detaches the listener before the members are destroyed; `flip` goes first, being declared
    // last.
    ~Screen() { view->setListener(nullptr); }
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> window;
    CRefPtr<CRenderThreadProc> view;
    Flip flip;
};

// The demo town's centre, or Vaduz at 9.521° E, 47.141° N.
navcore::Map_point placeOf(Map which) {
    return which == Map::town ? navcore::geo_to_map_point(37.529 * deg, 55.511 * deg)
                              : navcore::geo_to_map_point(9.521 * deg, 47.141 * deg);
}

// One frame after a pan of 20 pixels east and a turn of 2 degrees; with
// `paint`, the flip and the full-screen copy too.
void drive(benchmark::State& bs, Map which, bool night, bool perspective, float scale, bool paint) {
    // The first render and clearFirstRender happen before the loop, so the timed frames are
    // steady-state renders.
    if (!useMap(bs, which)) return;
    Screen s;
    s.view->setDisplayMode(perspective, night);
    navcore::Map_point centre = placeOf(which);
    float angle = 0;
    s.view->setView(centre, scale, angle, false);
    s.view->doRender(-1);
    s.view->clearFirstRender();
    // Map units per screen pixel at the centre at 217 dpi. Each frame pans 20 of these pixels east
    // and adds 2 degrees, reaching 50 degrees after 25 frames.
    const float unitsPerPixel = navcore::units_per_pixel_from_map_scale(scale, centre.x, centre.y, 217);
    std::vector<double> ms, cpu;
    for (auto _ : bs) {
        centre.x += int32_t(20 * unitsPerPixel);
        angle += float(2 * deg);
        s.view->setView(centre, scale, angle, false);
        // Both clocks start after setView, so only the render and, with `paint`, the copy are
        // measured.
        const double cpuStart = threadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        s.view->doRender(-1);
        if (paint) s.window->copyLayer(s.view->shownTarget(), {0, 0}, s.window->getDrawingArea());
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cpu.push_back(threadCpuMs() - cpuStart);
    }
    reportFrames(bs, ms, cpu);
}

// Renders the town once, then times only the transfer of the shown target to the window. The
// stretched case blits the central half-size rectangle, starting at a quarter of the width and
// height, over the whole area, doubling it.
void paintOnly(benchmark::State& bs, bool stretched) {
    if (!useMap(bs, Map::town)) return;
    Screen s;
    s.view->setView(placeOf(Map::town), 5000, 0, false);
    s.view->doRender(-1);
    const CRectF area = s.window->getDrawingArea();
    std::vector<double> ms, cpu;
    for (auto _ : bs) {
        const double cpuStart = threadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        if (stretched)
            s.window->blitLayerToWindow(s.view->shownTarget(),
                                        {area.width / 4, area.height / 4, area.width / 2, area.height / 2}, area);
        else
            s.window->copyLayer(s.view->shownTarget(), {0, 0}, area);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cpu.push_back(threadCpuMs() - cpuStart);
    }
    reportFrames(bs, ms, cpu);
}

// Defines BM_<name> as a call to drive and registers it with `frames` iterations.
#define VIEW_BENCH(name, map, night, persp, scale, paint)                                                      \
    void BM_##name(benchmark::State& bs) { drive(bs, map, night, persp, scale, paint); }                       \
    BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond)->Iterations(frames);

VIEW_BENCH(TownFlatDay5000, Map::town, false, false, 5000, false)
VIEW_BENCH(TownFlatDay25000, Map::town, false, false, 25000, false)
VIEW_BENCH(TownFlatNight5000, Map::town, true, false, 5000, false)
VIEW_BENCH(TownFlatNight25000, Map::town, true, false, 25000, false)
VIEW_BENCH(TownPerspectiveDay5000, Map::town, false, true, 5000, false)
VIEW_BENCH(TownPerspectiveDay25000, Map::town, false, true, 25000, false)
VIEW_BENCH(TownWholeFrame5000, Map::town, false, false, 5000, true)
VIEW_BENCH(VaduzFlatDay5000, Map::liechtenstein, false, false, 5000, false)
VIEW_BENCH(VaduzFlatDay25000, Map::liechtenstein, false, false, 25000, false)
VIEW_BENCH(VaduzFlatNight5000, Map::liechtenstein, true, false, 5000, false)
VIEW_BENCH(VaduzFlatNight25000, Map::liechtenstein, true, false, 25000, false)
VIEW_BENCH(VaduzPerspectiveDay5000, Map::liechtenstein, false, true, 5000, false)
VIEW_BENCH(VaduzPerspectiveDay25000, Map::liechtenstein, false, true, 25000, false)
VIEW_BENCH(VaduzWholeFrame5000, Map::liechtenstein, false, false, 5000, true)

void BM_PaintCopy(benchmark::State& bs) { paintOnly(bs, false); }
void BM_PaintStretched(benchmark::State& bs) { paintOnly(bs, true); }
BENCHMARK(BM_PaintCopy)->Unit(benchmark::kMillisecond)->Iterations(frames);
BENCHMARK(BM_PaintStretched)->Unit(benchmark::kMillisecond)->Iterations(frames);

}  // namespace
