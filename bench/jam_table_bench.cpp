// The jam table as routing reads it: 10^6 lookups of source ids in a table
// of 100,000 entries (half of them present), and the holder's get from 8
// threads at once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "navcore/store2/jam_table.h"

namespace {

using namespace navcore;

void BM_jam_lookups(benchmark::State& state) {
    Jam_table table;
    std::mt19937_64 random(65);
    std::vector<uint64_t> ids;
    for (int i = 0; i < 100000; ++i) {
        uint64_t id = random();
        ids.push_back(id);
        table.entry(id)[Jam_table::forward_record + 1] = uint8_t(i);
    }
    std::vector<uint64_t> probes;
    for (int i = 0; i < 1000000; ++i) probes.push_back(i % 2 ? ids[random() % ids.size()] : random());
    for (auto _ : state) {
        uint64_t hits = 0;
        for (uint64_t id : probes) hits += table.find(id) != nullptr;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(probes.size()));
}
BENCHMARK(BM_jam_lookups)->Unit(benchmark::kMillisecond);

Jam_table_ref& holder() {
    static Jam_table_ref ref;
    return ref;
}

void BM_jam_holder_get(benchmark::State& state) {
    for (auto _ : state) {
        Shared_ptr<Jam_table> t = holder().get();
        benchmark::DoNotOptimize(t.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_jam_holder_get)->Threads(1)->Threads(8);

}  // namespace
