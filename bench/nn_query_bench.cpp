// The nearest-object cursor as the address-search screens use it: the
// first 10 objects around a position of a dense two-database town, every
// layer allowed, within 200 m and within 1,000 m. Reports the latency of
// building the cursor and stepping to the tenth object.
#include <benchmark/benchmark.h>

#include "navcore/store2/nn_obj_cursor.h"
#include "support/dense_town.h"

namespace {

void BM_first_ten_nearest(benchmark::State& state) {
    navbench::Dense_town& t = navbench::dense_town();
    navcore::Geo_point here = navbench::dense_town_origin();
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
