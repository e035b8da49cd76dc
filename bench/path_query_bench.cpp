// The renderer's per-frame path query: a 500 m x 500 m viewport over two
// databases of a generated dense town, every layer allowed. Reports the
// time per query and the engine heap allocations each query makes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "mapbuild/complete_db.h"
#include "mapbuild/memory_file.h"
#include "mapbuild/scene.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/path_query.h"
#include "navcore/store2/sp_index.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"

// Counted through the linker's --wrap of the engine heap's entry points
// (bench/CMakeLists.txt): every operator new of the program and every
// engine container allocation passes one of them.
namespace {
std::atomic<long> heap_allocations{0};
}
// The wrapped symbols are the mangled names of navcore_new_impl(size_t)
// and navcore_heap_alloc(size_t).
extern "C" {
void* __real__Z16navcore_new_implm(size_t size);
void* __wrap__Z16navcore_new_implm(size_t size) {
    heap_allocations.fetch_add(1, std::memory_order_relaxed);
    return __real__Z16navcore_new_implm(size);
}
void* __real__Z18navcore_heap_allocm(size_t size);
void* __wrap__Z18navcore_heap_allocm(size_t size) {
    heap_allocations.fetch_add(1, std::memory_order_relaxed);
    return __real__Z18navcore_heap_allocm(size);
}
}

namespace {

const char* dense_town = R"({
  "origin": [37.6, 55.75],
  "databases": [
    {"map-id": "centre", "block-size": 400, "languages": ["ru_RU", "en_US"],
     "layers": [{"name": "road", "type": 2}, {"name": "minor road"}],
     "name-classes": [{"name": "street", "texts": {"ru_RU": ["улица", "ул.", "", "", ""]}}],
     "grid": {"layer": "road", "streets": 60, "spacing": 80, "seed": 3, "name-class": "street", "at": [-2400, -2400]}},
    {"map-id": "ring", "block-size": 400, "languages": ["en_US"],
     "layers": [{"name": "minor road"}, {"name": "ROAD", "type": 2}],
     "grid": {"layer": "minor road", "streets": 60, "spacing": 80, "seed": 5, "at": [-2360, -2360]}}
  ]
})";

struct Town {
    std::map<std::string, std::shared_ptr<std::string>> files;
    navcore::Shared_ptr<navcore::Store2_pager> pager;
    navcore::Shared_ptr<navcore::Global_dataset> dataset;
    std::set<navcore::obj_id> layers;
    navcore::Map_rect viewport;

    Town() {
        platform::Log_options quiet;
        quiet.enabled = false;
        platform::configure_log(quiet);
        std::vector<mapbuild::Database_spec> specs = mapbuild::read_scene(dense_town);
        for (size_t i = 0; i < specs.size(); ++i)
            files["/town" + std::to_string(i) + ".ndb"] =
                std::make_shared<std::string>(mapbuild::build_database(specs[i]).image.bytes());
        navcore::Store2_pager::Options options;
        options.open_file = [this](const std::string& path, navcore::Engine_file::Mode mode) {
            return mapbuild::memory_file_factory(files.at(path))(path, mode);
        };
        pager = navcore::Shared_ptr<navcore::Store2_pager>(new navcore::Store2_pager(options));
        dataset = navcore::Shared_ptr<navcore::Global_dataset>(new navcore::Global_dataset(pager));
        for (auto& [path, bytes] : files) dataset->register_db(pager->open(path, false));
        layers = dataset->find_layers([](std::string_view, const navcore::Layer_record&) { return true; });
        double k = mapbuild::scene_units_per_metre(dense_town);
        navcore::Map_point o = navcore::geo_to_map_point(37.6 * M_PI / 180, 55.75 * M_PI / 180);
        int32_t half = int32_t(std::lround(250 * k));
        viewport = {o.x - half, o.y - half, o.x + half, o.y + half};
    }
};

void BM_ViewportPathQuery(benchmark::State& state) {
    static Town town;
    navcore::Global_dataset& d = *town.dataset;
    std::set<uint32_t> dbs = navcore::open_db_slots(d.pager());
    long pages = 0, allocations = 0, queries = 0;
    for (auto _ : state) {
        long before = heap_allocations.load(std::memory_order_relaxed);
        navcore::Unique_lock lock(d.sp_index().mutex());
        d.sp_index().prepare_scratch();
        d.sp_index().seen_pages().clear();
        navcore::Spatial_query sink(town.viewport.min_x, town.viewport.min_y, town.viewport.max_x,
                                    town.viewport.max_y);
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
        allocations += heap_allocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["pages/query"] = double(pages) / double(queries);
    state.counters["allocations/query"] = double(allocations) / double(queries);
}
BENCHMARK(BM_ViewportPathQuery)->Unit(benchmark::kMicrosecond);

}  // namespace
