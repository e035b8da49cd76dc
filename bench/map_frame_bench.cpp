// Whole frames of the Liechtenstein map at Vaduz, 800 x 480 RGB565 with
// labels, as the map screen draws them: flat by day and by night and in
// perspective by day (tilt pi/3), each at 1:10,000 and 1:50,000 (and the
// perspective also at 1:25,000, with its p99 beside the goal). Each
// frame starts from scratch (a new target buffer) with warm caches: 21
// repetitions of one frame, so the median is a frame's time; the "Cold"
// runs time the first frame of a new renderer over an empty block cache.
// Then "zozodi.api.map.draw" of a 256 x 256 tile through the HTTP entry,
// as the remote control calls it, and of the 800 x 480 view at 1:10,000
// from 1, 8 and 32 threads at once. One frame at 60 Hz is 16.7 ms.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <json/value.h>

#include "navcore/env.h"
#include "navcore/geo_math.h"
#include "navcore/render/props_reader.h"
#include "navcore/render/render_manager.h"
#include "navcore/store2/map_block_cache.h"
#include "navcore/store2/map_host.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "support/liechtenstein_graph.h"
#include "zozodi/api/CApiDispatcher.h"

namespace {

constexpr int width = 800, height = 480;
constexpr double vaduzLat = 47.141, vaduzLon = 9.521;

struct Frame {
    Frame() : pixels(width * height, 0), buffer(reinterpret_cast<uint8_t*>(pixels.data()), width, height, width * 2) {}
    std::vector<uint16_t> pixels;
    agg::rendering_buffer buffer;
};

// The map in the engine environment with the program's style; false when
// the extract or the style is missing.
bool ready(benchmark::State& bs) {
    static const bool ok = [] {
        platform::Log_options quiet;
        quiet.enabled = false;
        platform::configure_log(quiet);
        const std::string style = std::string(NAV_BINARY_DIR) + "/apps/default.props";
        navbench::Liechtenstein_map* map = navbench::liechtenstein_map();
        if (!map || !std::filesystem::exists(style)) return false;
        {
            navcore::Env_write_lock lock;
            lock.env().pager = map->pager;
            lock.env().dataset = map->dataset;
            lock.env().map_block_cache = navcore::Shared_ptr<navcore::Map_block_cache>();
        }
        // The fonts of the program folder draw the labels.
        platform::set_app_directory(std::string(NAV_BINARY_DIR) + "/apps");
        navcore::exchange_map_opened(1);
        return navcore::install_product_props(navcore::String(style.c_str()));
    }();
    if (!ok) bs.SkipWithError("the Liechtenstein extract or the built style is missing");
    return ok;
}

std::unique_ptr<navcore::Render_manager> makeRenderer(Frame& frame, const char* scheme, bool perspective, float scale) {
    auto rm = std::make_unique<navcore::Render_manager>(navcore::Env_ref::get().product_props);
    const double deg = M_PI / 180.0;
    const navcore::Map_point centre = navcore::geo_to_map_point(vaduzLon * deg, vaduzLat * deg);
    rm->set_display_mode(perspective ? 2 : 1, scheme);
    rm->set_target_buffer(&frame.buffer);
    rm->set_viewport_reference_point(width / 2, height / 2);
    rm->set_viewport_center(width / 2, height / 2, centre.x, centre.y);
    if (perspective) rm->set_viewport_perspective_angle(1.0471976f);
    rm->set_viewport_map_scale(navcore::units_per_pixel_from_map_scale(scale, centre.x, centre.y, rm->screen_dpi_x));
    return rm;
}

void warmFrame(benchmark::State& bs, const char* scheme, bool perspective, float scale) {
    if (!ready(bs)) return;
    Frame frame;
    std::unique_ptr<navcore::Render_manager> rm = makeRenderer(frame, scheme, perspective, scale);
    rm->render(0);
    const uint64_t lookups = rm->font_manager.bitmap_glyph_lookups, hits = rm->font_manager.bitmap_glyph_hits;
    for (auto _ : bs) {
        rm->set_target_buffer(&frame.buffer);
        benchmark::DoNotOptimize(rm->render(0).outcome);
    }
    // A warm frame should find its glyphs drawn already: what it does not
    // find, FreeType loads and hints again.
    const uint64_t looked = rm->font_manager.bitmap_glyph_lookups - lookups;
    if (looked) bs.counters["glyph bitmap hits"] = double(rm->font_manager.bitmap_glyph_hits - hits) / double(looked);
}

void coldFrame(benchmark::State& bs, const char* scheme, bool perspective, float scale) {
    if (!ready(bs)) return;
    Frame frame;
    for (auto _ : bs) {
        bs.PauseTiming();
        {
            navcore::Env_write_lock lock;
            lock.env().map_block_cache = navcore::Shared_ptr<navcore::Map_block_cache>();
        }
        std::unique_ptr<navcore::Render_manager> rm = makeRenderer(frame, scheme, perspective, scale);
        bs.ResumeTiming();
        benchmark::DoNotOptimize(rm->render(0).outcome);
        bs.PauseTiming();
        rm.reset();
        bs.ResumeTiming();
    }
}

#define FRAME_BENCH(name, scheme, perspective, scale)                                                   \
    void BM_##name(benchmark::State& bs) { warmFrame(bs, scheme, perspective, scale); }                 \
    void BM_##name##Cold(benchmark::State& bs) { coldFrame(bs, scheme, perspective, scale); }           \
    BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(21)->ReportAggregatesOnly(true); \
    BENCHMARK(BM_##name##Cold)->Unit(benchmark::kMillisecond)->Iterations(1);

FRAME_BENCH(VaduzFlatDay10000, "day", false, 10000)
FRAME_BENCH(VaduzFlatDay50000, "day", false, 50000)
FRAME_BENCH(VaduzFlatNight10000, "night", false, 10000)
FRAME_BENCH(VaduzFlatNight50000, "night", false, 50000)
// The perspective frames against their goal: median and p99 within one
// frame at 60 Hz, over enough repetitions that the p99 is not just the
// slowest frame.
double p99(const std::vector<double>& v) {
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    if (sorted.empty()) return 0;
    const size_t rank = size_t(std::ceil(0.99 * double(sorted.size())));
    return sorted[std::max<size_t>(rank, 1) - 1];
}

#define PERSPECTIVE_BENCH(name, scale)                                                                   \
    void BM_##name(benchmark::State& bs) { warmFrame(bs, "day", true, scale); }                         \
    void BM_##name##Cold(benchmark::State& bs) { coldFrame(bs, "day", true, scale); }                   \
    BENCHMARK(BM_##name)                                                                                 \
        ->Name("BM_" #name "/goal_median_and_p99_le_16.7ms")                                                   \
        ->Unit(benchmark::kMillisecond)                                                                  \
        ->Iterations(1)                                                                                  \
        ->Repetitions(101)                                                                               \
        ->ComputeStatistics("p99", p99)                                                                  \
        ->ReportAggregatesOnly(true);                                                                    \
    BENCHMARK(BM_##name##Cold)->Unit(benchmark::kMillisecond)->Iterations(1);

PERSPECTIVE_BENCH(VaduzPerspectiveDay10000, 10000)
PERSPECTIVE_BENCH(VaduzPerspectiveDay25000, 25000)
PERSPECTIVE_BENCH(VaduzPerspectiveDay50000, 50000)

// A 256 x 256 tile of zoom 14 over Vaduz through the draw command's HTTP
// entry (its plain entry draws nothing).
void BM_DrawCommandTile(benchmark::State& bs) {
    if (!ready(bs)) return;
    Json::Value args;
    args["viewportInfo"]["tileZ"] = 14;
    args["viewportInfo"]["tileX"] = 8625;
    args["viewportInfo"]["tileY"] = 5754;
    for (auto _ : bs) {
        Json::Value result;
        zozodi::CString contentType("application/json"), extra;
        std::vector<uint8_t> bytes;
        if (!zozodi::CApiDispatcher::instance().callHttp("zozodi.api.map.draw", args, result, contentType, extra, bytes)) {
            bs.SkipWithError(result["message"].asString().c_str());
            return;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_DrawCommandTile)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(21)->ReportAggregatesOnly(true);

double processSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// This thread's processor time (user and system) and its blocking
// switches: other programs on the machine do not count in them.
struct Thread_usage {
    double seconds = 0;
    long switches = 0;
    long faults = 0;
    static Thread_usage now() {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return {double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6,
                usage.ru_nvcsw, usage.ru_minflt};
    }
};

// The threads' sums of one run, read by its first thread once all have
// added theirs.
std::atomic<long> run_cpu_ns{0}, run_switches{0}, run_faults{0}, run_pictures{0};
std::atomic<int> run_threads_done{0};
double single_thread_cpu_ms = 0;  // per picture, from the one-thread run

// The view at Vaduz 1:10,000 through the draw command from several
// threads, as clients of the remote control ask for it at once: the time
// is the wall time of one picture, "pictures/s" all threads' pictures and
// "cores" the processors the process kept busy meanwhile. "cpu ms/picture",
// "switches/picture" and "page faults/picture" are the drawing threads' own
// processor time, blocking switches and page faults per picture (the last
// two barely move with the machine's load); "cpu/1 thread" relates the
// first to the one-thread run's, against its goal of 1.3 at 8 threads;
// "block gets/
// picture" counts the turns of the block cache's mutex (as many again for
// the releases).
void BM_DrawCommandAtOnce(benchmark::State& bs) {
    if (!ready(bs)) return;
    Json::Value args;
    Json::Value& view = args["viewportInfo"];
    view["bitmapWidth"] = width;
    view["bitmapHeight"] = height;
    view["screenLinkedPoint"]["x"] = width / 2;
    view["screenLinkedPoint"]["y"] = height / 2;
    view["worldLinkedPoint"]["lon"] = vaduzLon;
    view["worldLinkedPoint"]["lat"] = vaduzLat;
    view["scale"] = 10000;
    auto draw = [&] {
        Json::Value result;
        zozodi::CString contentType("application/json"), extra;
        std::vector<uint8_t> bytes;
        if (!zozodi::CApiDispatcher::instance().callHttp("zozodi.api.map.draw", args, result, contentType, extra, bytes)) {
            bs.SkipWithError(result["message"].asString().c_str());
            return false;
        }
        benchmark::DoNotOptimize(bytes.data());
        return true;
    };
    navcore::Map_block_cache* blocks = nullptr;
    long gets = 0;
    if (bs.thread_index() == 0) {
        run_cpu_ns = 0;
        run_switches = 0;
        run_faults = 0;
        run_pictures = 0;
        run_threads_done = 0;
        // One picture first, so that the block cache exists and holds the
        // view's blocks.
        if (!draw()) return;
        blocks = navcore::Env_ref::get().map_block_cache.get();
        if (blocks) gets = blocks->get_count();
    }
    const double cpu = processSeconds();
    const auto wall = std::chrono::steady_clock::now();
    Thread_usage own;
    bool started = false;
    long pictures = 0;
    for (auto _ : bs) {
        // Taken after the start, which every thread has reached by then.
        if (!started) {
            own = Thread_usage::now();
            started = true;
        }
        if (!draw()) break;
        ++pictures;
    }
    const Thread_usage end = Thread_usage::now();
    run_cpu_ns += long((end.seconds - own.seconds) * 1e9);
    run_switches += end.switches - own.switches;
    run_faults += end.faults - own.faults;
    run_pictures += pictures;
    ++run_threads_done;
    bs.counters["pictures/s"] = benchmark::Counter(double(bs.iterations()), benchmark::Counter::kIsRate);
    if (bs.thread_index() == 0) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        bs.counters["cores"] = (processSeconds() - cpu) / seconds;
        while (run_threads_done.load() < bs.threads()) std::this_thread::yield();
        const double n = double(std::max(1L, run_pictures.load()));
        const double cpu_ms = double(run_cpu_ns.load()) / 1e6 / n;
        bs.counters["cpu ms/picture"] = cpu_ms;
        bs.counters["switches/picture"] = double(run_switches.load()) / n;
        bs.counters["page faults/picture"] = double(run_faults.load()) / n;
        // Each get is one turn of the block cache's mutex, and so is its
        // release.
        if (blocks) bs.counters["block gets/picture"] = double(blocks->get_count() - gets) / n;
        if (bs.threads() == 1) single_thread_cpu_ms = cpu_ms;
        if (single_thread_cpu_ms > 0) bs.counters["cpu/1 thread (goal <= 1.3 at 8)"] = cpu_ms / single_thread_cpu_ms;
    }
}
BENCHMARK(BM_DrawCommandAtOnce)->Threads(1)->Threads(8)->Threads(32)->UseRealTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);

}  // namespace
