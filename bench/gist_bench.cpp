// Search-tree costs: an R-tree window query the size of a city-street
// viewport over a city's worth of paths, and the pin/unpin of a cached node
// page that every tree step makes (one thread, and four at once on one
// pager).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "mapbuild/db_image.h"
#include "mapbuild/gist_tree_builder.h"
#include "mapbuild/memory_file.h"
#include "navcore/store2/gist/gist_index.h"
#include "navcore/store2/gist/rt_ext.h"
#include "navcore/store2/store_pager.h"

namespace {

// Map units per metre at Moscow's latitude (32-bit Mercator).
const double units_per_metre = 4294967296.0 / (40075016.686 * std::cos(55.75 * M_PI / 180));

struct City {
    std::shared_ptr<std::string> bytes;
    std::unique_ptr<navcore::Store2_pager> pager;
    std::uint32_t db = 0;
    double extent = 30000 * units_per_metre;  // 30 km square

    City() {
        mapbuild::Db_image image = mapbuild::make_metadata_db("{}", 8192);
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> pos(0, extent), len(20 * units_per_metre, 300 * units_per_metre);
        std::vector<mapbuild::Gist_leaf_entry> paths;
        for (int i = 0; i < 100000; ++i) {
            double x = pos(rng), y = pos(rng);
            double box[4] = {x, x + len(rng) * (i % 2), y, y + len(rng) * ((i + 1) % 2)};
            std::vector<std::uint8_t> key(32);
            std::memcpy(key.data(), box, 32);
            paths.push_back({key, {std::uint8_t(i), std::uint8_t(i >> 8), std::uint8_t(i >> 16), 0}});
        }
        mapbuild::build_rtree(image, navcore::Store2_pager::default_rtree_root_page_index, 2, false, paths);
        bytes = std::make_shared<std::string>(image.bytes());
        pager = std::make_unique<navcore::Store2_pager>(
            navcore::Store2_pager::Options{mapbuild::memory_file_factory(bytes), [](unsigned) {}});
        db = pager->open("city.ndb", false);
    }
};

City& city() {
    static City c;
    return c;
}

void BM_RtreeWindow500m(benchmark::State& state) {
    City& c = city();
    navcore::Gist_index index(c.pager.get());
    index.open("", navcore::Store2_pager::default_rtree_root_page_index, &navcore::rt_rect_ext);
    index.set_db(c.db);
    std::mt19937 rng(6);
    const double side = 500 * units_per_metre;
    std::uniform_real_distribution<double> pos(0, c.extent - side);
    std::size_t pages = 0, results = 0, queries = 0;
    for (auto _ : state) {
        double x = pos(rng), y = pos(rng);
        navcore::Rt_query q(navcore::Rt_query::overlap, navcore::Rt_query::rect_argument,
                            navcore::Key_buffer::rect({x, x + side, y, y + side}));
        navcore::Gist_cursor cursor;
        index.fetch_init(cursor, q);
        const std::uint8_t *key, *data;
        std::uint32_t klen, dlen;
        bool eof = false;
        while (index.fetch_buf(cursor, key, klen, data, dlen, eof) == navcore::RCOK && !eof) ++results;
        pages += index.pinned_pages().size();
        ++queries;
        index.unpin_pages();
    }
    state.counters["queries_per_s"] = benchmark::Counter(double(queries), benchmark::Counter::kIsRate);
    state.counters["pages_per_query"] = double(pages) / double(queries);
    state.counters["paths_per_query"] = double(results) / double(queries);
}
BENCHMARK(BM_RtreeWindow500m);

// Pin and unpin of a page that stays in the cache; each thread its own page.
void BM_CachedPagePin(benchmark::State& state) {
    City& c = city();
    navcore::Page_id page = navcore::make_page_id(c.db, 2 + std::uint32_t(state.thread_index()));
    c.pager->pin_page(page);  // read once; from here on it comes from the cache
    c.pager->unpin_page(page, false, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.pager->pin_page(page));
        c.pager->unpin_page(page, false, 0);
    }
}
BENCHMARK(BM_CachedPagePin)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace
