// Linking points to the road graph on the Liechtenstein map: the hint
// search through the 100 m rectangle search, through the nearest-neighbour
// fallback alone (a search square that meets no road), and a cached hint.
// Points are seeded, up to 80 m beside roads.
#include <benchmark/benchmark.h>

#include <vector>

#include "../tests/router/road_sampling_support.h"
#include "navcore/env.h"
#include "navcore/router/crouter.h"
#include "navcore/router/key_point.h"
#include "navcore/router/route_hint_search.h"
#include "navcore/router/router.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/jam_table.h"
#include "platform/log.h"
#include "support/liechtenstein_graph.h"

namespace {

using namespace navcore;

// The three benchmarks share one router and one set of seeded points.
struct Setup {
    Shared_ptr<Router> router;
    std::vector<Map_point> points;
};

// This is built once, on the first call; the result is nullptr when the map is absent, and callers
// skip in that case.
Setup* setup() {
    static Setup* s = []() -> Setup* {
        navbench::Liechtenstein_map* map = navbench::liechtenstein_map();
        if (!map) return nullptr;
        {
            // The dataset and a new jam table go into the environment before the router is
            // created; the lock is released at the brace.
            Env_write_lock lock;
            lock.env().dataset = map->dataset;
            lock.env().jam_table_ref = Shared_ptr<Jam_table_ref>(new Jam_table_ref);
        }
        auto* out = new Setup;
        out->router = Router::create(0);
        out->router->set_routing_db(map->slot);
        out->router->ensure_crouter();
        navtest::Road_set roads(out->router->crouter()->graph(), map->dataset->objects());
        // Yields 500 points at most 80 m from a road.
        out->points = navtest::points_near_roads(roads, 500, 62, 80);
        return out;
    }();
    return s;
}

Key_point hint(Router& router, Map_point p) {
    return router.create_route_hint(p.x, p.y, 0, 0, 0, Key_point::via, 1000, 0, -1, 0);
}

void BM_hint_rectangle_search(benchmark::State& state) {
    Setup* s = setup();
    if (!s) return state.SkipWithError("the Liechtenstein extract is absent");
    size_t i = 0;
    for (auto _ : state) {
        // Clearing the cache before every call makes each one do the full search; the points cycle
        // through the whole set.
        s->router->clear_hint_cache();
        benchmark::DoNotOptimize(hint(*s->router, s->points[i++ % s->points.size()]));
    }
}
BENCHMARK(BM_hint_rectangle_search)->Unit(benchmark::kMicrosecond);

void BM_hint_nearest_neighbour_fallback(benchmark::State& state) {
    Setup* s = setup();
    if (!s) return state.SkipWithError("the Liechtenstein extract is absent");
    // Both corners lie at the same point, so the rectangle has no area and meets no road, which
    // leaves only the fallback.
    const Map_rect nowhere{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
    size_t i = 0;
    for (auto _ : state) {
        Map_point p = s->points[i++ % s->points.size()];
        // This builds the same Key_point that hint() asks for and calls find_route_hint_edges
        // directly, bypassing the router and its cache.
        Key_point kp(p.x, p.y, 0, 0, 0, Key_point::via, 1000, 0, -1, 0);
        benchmark::DoNotOptimize(
            find_route_hint_edges(Key_point::via, false, nowhere, kp, s->router->crouter(), 0, 0, 0, s->router->routing_db()));
    }
}
BENCHMARK(BM_hint_nearest_neighbour_fallback)->Unit(benchmark::kMicrosecond);

void BM_hint_cached(benchmark::State& state) {
    Setup* s = setup();
    if (!s) return state.SkipWithError("the Liechtenstein extract is absent");
    s->router->clear_hint_cache();
    // Hints the first 100 points to fill the cache; this needs at least 100 points.
    for (size_t i = 0; i < 100; ++i) hint(*s->router, s->points[i]);
    size_t i = 0;
    // The timed calls cycle over those same 100 points, so each repeats a hint made just above.
    for (auto _ : state) benchmark::DoNotOptimize(hint(*s->router, s->points[i++ % 100]));
}
BENCHMARK(BM_hint_cached)->Unit(benchmark::kMicrosecond);

}  // namespace
