// Route search on the Liechtenstein road graph: 1,000 seeded random vertex
// pairs searched with time/distance preference 0, 0.5 and 0.9 (time per
// leg, vertices settled per leg, arena bytes, and the cost gap to the exact
// optimum that the same search finds with the estimate switched off), and a
// three-point route answered again from the leg cache.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <utility>
#include <vector>

#include "navcore/router/crouter.h"
#include "navcore/router/layer_weight_table.h"
#include "navcore/router/routing_params.h"
#include "support/liechtenstein_graph.h"

namespace {

using namespace navcore;

// Seed 61 fixes the pairs, so each run searches the same 1000. The bounds are inclusive, and a
// pair may repeat or have the same vertex at both ends.
std::vector<std::pair<uint32_t, uint32_t>> random_pairs(uint32_t vertex_count, int count) {
    std::mt19937 random(61);
    std::uniform_int_distribution<uint32_t> pick(0, vertex_count - 1);
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (int i = 0; i < count; ++i) pairs.push_back({pick(random), pick(random)});
    return pairs;
}

// One search from vertex s until vertex t is reached. The cost is the wsum of the path's last
// element, and it is 0 when no path is found.
bool run(CRouter& router, uint32_t s, uint32_t t, uint32_t& cost) {
    Road_graph& g = router.graph();
    Vertex_set_endfun endfun({t}, g);
    Vertex_path path;
    uint32_t count = 0;
    bool found = router.search_path(g, path, 0, {s}, count, 1, 0, 0, 1, endfun, nullptr, 0, 1, nullptr);
    cost = found ? path.back().wsum : 0;
    return found;
}

void BM_search_1000_pairs(benchmark::State& state) {
    navbench::Liechtenstein_map* map = navbench::liechtenstein_map();
    if (!map) {
        state.SkipWithError(("absent: " + navbench::liechtenstein_osm_file()).c_str());
        return;
    }
    // The argument is in tenths: 0, 5 and 9 give preference 0, 0.5 and 0.9.
    const float p = float(state.range(0)) / 10;
    // Globals are reset and the weights set from this preference before the router is built, so
    // one argument's weights do not carry into the next.
    reset_routing_globals();
    Layer_weight_table::instance().resize(64);
    set_weights_from_preference(p);
    CRouter router(map->dataset, map->slot);
    const auto pairs = random_pairs(router.graph().vertex_count(), 1000);

    // The exact optimum of every pair with the same costs.
    std::vector<uint32_t> exact(pairs.size());
    // With the estimate off, the search gives the exact optimum that each timed search is compared
    // with. A pair it cannot join keeps exact 0.
    router.set_heuristic_enabled(false);
    for (size_t i = 0; i < pairs.size(); ++i) run(router, pairs[i].first, pairs[i].second, exact[i]);
    router.set_heuristic_enabled(true);

    double settled = 0, arena = 0, gap = 0, worst_gap = 0;
    int found = 0, searches = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < pairs.size(); ++i) {
            uint32_t cost = 0;
            bool ok = run(router, pairs[i].first, pairs[i].second, cost);
            ++searches;
            settled += router.last_expansions();
            arena += double(router.last_arena_bytes());
            if (ok) {
                ++found;
                // The relative excess over the exact cost: 1050 against 1000 gives 0.05, shown as
                // 5%. With no exact cost, any nonzero cost counts as a full gap of 1.
                double g = exact[i] ? double(cost) / exact[i] - 1 : double(cost != 0);
                gap += g;
                if (g > worst_gap) worst_gap = g;
            }
        }
    }
    state.SetItemsProcessed(searches);
    state.counters["legs/s"] = benchmark::Counter(double(searches), benchmark::Counter::kIsRate);
    // A rate with kInvert reports seconds per leg rather than legs per second.
    state.counters["time/leg"] =
        benchmark::Counter(double(searches), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["settled/leg"] = settled / searches;
    state.counters["arena_bytes/leg"] = arena / searches;
    // Found pairs per iteration, at most 1000.
    state.counters["found"] = double(found) / state.iterations();
    state.counters["mean_gap_%"] = found ? 100 * gap / found : 0;
    state.counters["worst_gap_%"] = 100 * worst_gap;
}
// One iteration only, so the per-leg counters cover a single pass and are divided by its 1000
// searches.
BENCHMARK(BM_search_1000_pairs)->Arg(0)->Arg(5)->Arg(9)->Unit(benchmark::kMillisecond)->Iterations(1);

// A route point on the road of edge `e`.
Route_point point_on(Road_graph& g, uint32_t e, int32_t hint_index) {
    // The caller below sets hint_index to the point's place in its list: 0, 1 or 2.
    Route_point p;
    p.road_id = g.road_id(e);
    p.edge_a = e;
    p.direction = 1;
    p.hint_index = hint_index;
    return p;
}

void BM_three_points_from_leg_cache(benchmark::State& state) {
    navbench::Liechtenstein_map* map = navbench::liechtenstein_map();
    if (!map) {
        state.SkipWithError(("absent: " + navbench::liechtenstein_osm_file()).c_str());
        return;
    }
    reset_routing_globals();
    Layer_weight_table::instance().resize(64);
    CRouter router(map->dataset, map->slot);
    Road_graph& g = router.graph();
    std::mt19937 random(3);
    std::uniform_int_distribution<uint32_t> pick(0, g.edge_count() - 1);
    // Three points that a route joins.
    std::vector<Route_point> points;
    // Up to 100 tries of three random edges, stopping at the first try that gives a route. The
    // cache is cleared before each try so every try searches from scratch. If all tries fail, the
    // last points stay and the route is empty.
    for (int attempt = 0; attempt < 100; ++attempt) {
        points = {point_on(g, pick(random), 0), point_on(g, pick(random), 1), point_on(g, pick(random), 2)};
        router.clear_segment_cache();
        if (!router.mFindRoute(0.9f, points, 1, 0, 0, 1, 1, nullptr, nullptr).empty()) break;
    }
    // One search with an empty cache, timed by hand as the cost that the cached answers are
    // compared with.
    auto started = std::chrono::steady_clock::now();
    router.clear_segment_cache();
    size_t records = router.mFindRoute(0.9f, points, 1, 0, 0, 1, 1, nullptr, nullptr).size();
    double searched_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    // Each measured call can take its legs from the cache filled by the search above.
    for (auto _ : state) benchmark::DoNotOptimize(router.mFindRoute(0.9f, points, 1, 0, 0, 1, 1, nullptr, nullptr));
    state.counters["records"] = double(records);
    state.counters["searched_ms"] = searched_ms;
}
BENCHMARK(BM_three_points_from_leg_cache)->Unit(benchmark::kMicrosecond);

}  // namespace
