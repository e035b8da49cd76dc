// Routes on the Liechtenstein map beside Routino's over the same extract:
// the 100 seeded pairs of the router tests, three strategies side by side -
// pure distance and the built-in strategy beside Routino's --shortest with
// neutral preferences, and a fastest strategy beside Routino's --quickest
// (its own motorcar profile). Prints every pair (lengths and computing
// times) and a summary per strategy. Our time is measured in the process;
// Routino's per process run, start-up included.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../tests/router/routino_comparison_support.h"
#include "navcore/env.h"
#include "navcore/router/route_manager.h"
#include "navcore/router/router.h"
#include "navcore/router/router_props.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/jam_table.h"
#include "support/liechtenstein_graph.h"

namespace {

using namespace navcore;
using Clock = std::chrono::steady_clock;

struct Outcome {
    std::optional<double> length;
    double ms = 0;
};

struct Strategy {
    const char* name;
    const char* strategy_id;
    std::string routino_mode;
    std::vector<Outcome> ours, theirs;
};

void BM_routino_compare(benchmark::State& state) {
    navbench::Liechtenstein_map* map = navbench::liechtenstein_map();
    if (!map) {
        state.SkipWithError(("absent: " + navbench::liechtenstein_osm_file()).c_str());
        return;
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "routino_compare_bench";
    std::filesystem::create_directories(dir / "strategies");
    if (!navtest::build_routino_database(dir.string(), navbench::liechtenstein_osm_file())) {
        state.SkipWithError("planetsplitter failed");
        return;
    }
    {
        Env_write_lock lock;
        lock.env().dataset = map->dataset;
        lock.env().jam_table_ref = Shared_ptr<Jam_table_ref>(new Jam_table_ref);
    }
    Shared_ptr<Router> router = Router::create(0);
    router->set_routing_db(map->slot);
    router->ensure_crouter();
    auto write = [&](const char* name, const char* text) {
        FILE* f = std::fopen((dir / "strategies" / name).c_str(), "w");
        std::fputs(text, f);
        std::fclose(f);
    };
    write("distance.routes", R"({"Usage": "Routing strategy", "Strategy id": "distance", "Time/distance preference": 1.0})");
    write("fastest.routes", R"({"Usage": "Routing strategy", "Strategy id": "fastest", "Time/distance preference": 0})");
    Router_props props = Route_manager::read_props((dir / "strategies").string(), "routes");

    const std::string shortest = std::string("--shortest ") + navtest::routino_neutral_preferences();
    std::vector<Strategy> strategies = {{"distance", "distance", shortest, {}, {}},
                                        {"built-in", "", shortest, {}, {}},
                                        {"fastest", "fastest", "--quickest", {}, {}}};
    auto pairs = navtest::random_road_point_pairs(*router->crouter(), map->dataset->objects(), 100, 63);

    for (auto _ : state) {
        for (Strategy& s : strategies) {
            s.ours.clear();
            s.theirs.clear();
            props.current_strategy = s.strategy_id;
            for (const auto& [a, b] : pairs) {
                auto started = Clock::now();
                props.apply(*router);
                std::optional<double> best;
                // Either departure from a start without a heading (as the
                // router tests compare).
                for (uint8_t flip : {0, 1}) {
                    std::vector<Key_point> hints = navtest::start_finish_hints(*router, a, b);
                    hints[0].direction ^= flip;
                    std::vector<Route_edge> edges;
                    Shared_ptr<Route> r = router->route(hints, edges, true, false, true, nullptr, nullptr);
                    if (!r) continue;
                    double length = r->key_points.back().hint.mean_offset() - r->key_points.front().hint.mean_offset();
                    if (!best || length < *best) best = length;
                }
                double ours_ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
                s.ours.push_back({best, ours_ms / 2});
                started = Clock::now();
                std::optional<double> theirs = navtest::routino_length(dir.string(), s.routino_mode,
                                                                       map_point_to_geo(a.x, a.y), map_point_to_geo(b.x, b.y));
                s.theirs.push_back({theirs, std::chrono::duration<double, std::milli>(Clock::now() - started).count()});
            }
        }
    }

    std::printf("pair");
    for (const Strategy& s : strategies) std::printf("  %s: ours m / ms, Routino m / ms", s.name);
    std::printf("\n");
    for (size_t i = 0; i < pairs.size(); ++i) {
        std::printf("%3zu", i);
        for (const Strategy& s : strategies)
            std::printf("  %8.0f %6.2f %8.0f %6.2f", s.ours[i].length.value_or(-1), s.ours[i].ms,
                        s.theirs[i].length.value_or(-1), s.theirs[i].ms);
        std::printf("\n");
    }
    for (const Strategy& s : strategies) {
        std::vector<double> ours_ms, theirs_ms, diff;
        int missing = 0;
        double largest = 0;
        for (size_t i = 0; i < pairs.size(); ++i) {
            ours_ms.push_back(s.ours[i].ms);
            theirs_ms.push_back(s.theirs[i].ms);
            if (!s.ours[i].length || !s.theirs[i].length) {
                ++missing;
                continue;
            }
            double d = std::fabs(*s.ours[i].length - *s.theirs[i].length) / std::max(*s.theirs[i].length, 1.0);
            diff.push_back(d);
            largest = std::max(largest, d);
        }
        double om = navtest::percentile(ours_ms, 0.5), o95 = navtest::percentile(ours_ms, 0.95);
        double tm = navtest::percentile(theirs_ms, 0.5), t95 = navtest::percentile(theirs_ms, 0.95);
        std::printf("%s: ours median %.2f ms, 95th %.2f ms; Routino (per process run) median %.2f ms, 95th %.2f ms; "
                    "ratio %.2f; length difference median %.2f %%, largest %.2f %%; pairs without a route on "
                    "either side %d\n",
                    s.name, om, o95, tm, t95, tm > 0 ? om / tm : 0, navtest::percentile(diff, 0.5) * 100,
                    largest * 100, missing);
        state.counters[std::string(s.name) + "_ours_median_ms"] = om;
        state.counters[std::string(s.name) + "_routino_median_ms"] = tm;
        state.counters[std::string(s.name) + "_median_diff_%"] = navtest::percentile(diff, 0.5) * 100;
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_routino_compare)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
