// Visiting every outgoing edge of every vertex of a generated 100,000-vertex
// road graph through the graph cursors, with time factors: on a cold page
// cache (nothing in memory, every page read and checked, every factor
// computed) and on a warm one (pages pinned, factors known). Reports edges
// per second and the pages the caches hold afterwards.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "mapbuild/complete_db.h"
#include "mapbuild/memory_file.h"
#include "navcore/cache_manager.h"
#include "navcore/router/crouter.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/store_pager.h"

namespace {

using namespace navcore;

constexpr uint32_t side = 316;  // 316 x 316 grid: 99,856 vertices ...
constexpr uint32_t vertex_total = 100000;  // ... plus a tail up to 100,000

// A grid of two-way streets: every vertex leads to its right and lower
// neighbours and back, about four edges per vertex.
mapbuild::Graph_spec grid_graph() {
    mapbuild::Graph_spec g;
    for (uint32_t i = 0; i < vertex_total; ++i)
        g.vertices.push_back({{int32_t(i % side) * 1000, int32_t(i / side) * 1000}, false});
    uint64_t road = 0;
    auto street = [&](uint32_t a, uint32_t b) {
        ++road;
        g.edges.push_back({a, b, 0x1000000000000000ull | road, road, 0x0000, 14, 100});
        g.edges.push_back({b, a, 0x1000000000000000ull | road, road, 0x8000, 14, 100});
    };
    for (uint32_t i = 0; i + 1 < vertex_total; ++i) {
        if ((i + 1) % side != 0) street(i, i + 1);
        if (i + side < vertex_total) street(i, i + side);
    }
    return g;
}

struct Bench_map {
    std::shared_ptr<std::string> bytes;
    Shared_ptr<Store2_pager> pager;
    Shared_ptr<Global_dataset> dataset;
    uint32_t slot = 0;

    Bench_map() {
        mapbuild::Database_spec spec;
        spec.graph = grid_graph();
        bytes = std::make_shared<std::string>(mapbuild::build_database(spec).image.bytes());
        pager.reset(new Store2_pager(Store2_pager::Options{mapbuild::memory_file_factory(bytes), nullptr}));
        dataset.reset(new Global_dataset(pager));
        slot = pager->open("grid.ndb", false);
        dataset->register_db(slot);
    }
};

Bench_map& bench_map() {
    static Bench_map map;
    return map;
}

uint64_t visit_all(Road_graph& g) {
    uint64_t edges = 0, factors = 0;
    for (uint32_t v = 0; v < g.vertex_count(); ++v) {
        Edge_range range = g.edges_of(v);
        for (uint32_t e = range.begin; e < range.end; ++e) {
            factors += g.time_factor(e);
            ++edges;
        }
    }
    benchmark::DoNotOptimize(factors);
    return edges;
}

void report(benchmark::State& state, CRouter& router, uint64_t edges) {
    state.counters["edges/s"] = benchmark::Counter(double(edges), benchmark::Counter::kIsRate);
    state.counters["pages pinned"] = double(router.graph().vertices().cache().pinned_pages() +
                                            router.graph().edges().cache().pinned_pages());
    state.counters["edges"] = double(router.graph().edge_count());
}

void BM_visit_cold_cache(benchmark::State& state) {
    Bench_map& map = bench_map();
    uint64_t edges = 0;
    std::unique_ptr<CRouter> router;
    for (auto _ : state) {
        state.PauseTiming();
        router.reset();
        // Drops the pager's queued pages: every page comes from the file again.
        Cache_manager::instance().shrink_caches(uint64_t(1) << 40, true);
        router = std::make_unique<CRouter>(map.dataset, map.slot);
        state.ResumeTiming();
        edges += visit_all(router->graph());
    }
    report(state, *router, edges);
}
BENCHMARK(BM_visit_cold_cache)->Unit(benchmark::kMillisecond);

void BM_visit_warm_cache(benchmark::State& state) {
    Bench_map& map = bench_map();
    CRouter router(map.dataset, map.slot);
    visit_all(router.graph());
    uint64_t edges = 0;
    for (auto _ : state) edges += visit_all(router.graph());
    report(state, router, edges);
}
BENCHMARK(BM_visit_warm_cache)->Unit(benchmark::kMillisecond);

}  // namespace
