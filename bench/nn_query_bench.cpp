// The nearest-object cursor as the address-search screens use it: the
// first 10 objects around a position of a dense two-database town, every
// layer allowed, within 200 m and within 1,000 m. Reports the latency of
// building the cursor and stepping to the tenth object.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "mapbuild/complete_db.h"
#include "mapbuild/memory_file.h"
#include "mapbuild/scene.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/nn_obj_cursor.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"

namespace {

const char* dense_town = R"({
  "origin": [37.6, 55.75],
  "databases": [
    {"map-id": "centre", "block-size": 400, "languages": ["en_US"],
     "layers": [{"name": "road", "type": 2}, {"name": "minor road"}],
     "grid": {"layer": "road", "streets": 60, "spacing": 80, "seed": 3, "at": [-2400, -2400]}},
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
    }
};

Town& town() {
    static Town t;
    return t;
}

void BM_first_ten_nearest(benchmark::State& state) {
    Town& t = town();
    navcore::Geo_point here{37.6 * M_PI / 180, 55.75 * M_PI / 180};
    double metres = double(state.range(0));
    int found = 0;
    for (auto _ : state) {
        navcore::NN_obj_cursor cursor(*t.dataset, here, t.layers, {}, metres);
        found = 0;
        while (found < 10 && cursor.step()) ++found;
        benchmark::DoNotOptimize(found);
    }
    state.counters["objects"] = found;
}
BENCHMARK(BM_first_ten_nearest)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
