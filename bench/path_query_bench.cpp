// The renderer's per-frame path query: a 500 m x 500 m viewport over two
// databases of a generated dense town, every layer allowed. Reports the
// time per query and the engine heap allocations each query makes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>

#include "mapbuild/scene.h"
#include "navcore/store2/path_query.h"
#include "navcore/store2/sp_index.h"
#include "support/dense_town.h"

#include "support/heap_allocation_count.h"

namespace {

// A 500 m x 500 m viewport around the town's origin.
navcore::Map_rect viewport() {
    double k = mapbuild::scene_units_per_metre(navbench::dense_town_scene);
    navcore::Geo_point origin = navbench::dense_town_origin();
    navcore::Map_point o = navcore::geo_to_map_point(origin.lon, origin.lat);
    int32_t half = int32_t(std::lround(250 * k));
    return {o.x - half, o.y - half, o.x + half, o.y + half};
}

void BM_ViewportPathQuery(benchmark::State& state) {
    navbench::Dense_town& town = navbench::dense_town();
    const navcore::Map_rect view = viewport();
    navcore::Global_dataset& d = *town.dataset;
    std::set<uint32_t> dbs = navcore::open_db_slots(d.pager());
    long pages = 0, allocations = 0, queries = 0;
    for (auto _ : state) {
        long before = navbench::heap_allocations.load(std::memory_order_relaxed);
        navcore::Unique_lock lock(d.sp_index().mutex());
        d.sp_index().prepare_scratch();
        d.sp_index().seen_pages().clear();
        navcore::Spatial_query sink(view.min_x, view.min_y, view.max_x, view.max_y);
        navcore::Path_query query(d, false, sink, dbs, town.layers);
        while (query.step(
            [&](const uint8_t*, uint32_t, navcore::Page_id, const navcore::Map_rect&, uint64_t, int32_t& counter) {
                ++counter;
                return true;
            },
            &d.sp_index().seen_pages())) {
        }
        pages += query.counter;
        ++queries;
        allocations += navbench::heap_allocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["pages/query"] = double(pages) / double(queries);
    state.counters["allocations/query"] = double(allocations) / double(queries);
}
BENCHMARK(BM_ViewportPathQuery)->Unit(benchmark::kMicrosecond);

}  // namespace
