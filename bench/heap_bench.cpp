// The engine heap against the C library's malloc on a mixed small-object
// workload: a working set of live objects of 8 to 240 bytes (mostly small,
// as strings and list nodes are) where every step frees one object and
// allocates another. With threads, each thread has its own working set on
// the shared heap. Real time per step is the figure to compare: with N
// threads, N steps run in that time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "navcore/heap.h"

namespace {

constexpr size_t working_set = 4096;
constexpr size_t step_count = 1 << 16;

struct Workload {
    std::vector<size_t> sizes;  // of the object allocated at each step
    std::vector<size_t> slots;  // the live object it replaces
    Workload() {
        std::mt19937 rng(42);
        std::geometric_distribution<size_t> small(1.0 / 40);
        for (size_t i = 0; i < step_count; ++i) {
            sizes.push_back(8 + small(rng) % 233);
            slots.push_back(rng() % working_set);
        }
    }
};

const Workload& workload() {
    static const Workload w;
    return w;
}

template <void* (*Allocate)(size_t), void (*Free)(void*)>
void run(benchmark::State& state) {
    const Workload& w = workload();
    std::vector<void*> live(working_set);
    for (size_t i = 0; i < working_set; ++i) live[i] = Allocate(w.sizes[i]);
    size_t step = 0;
    for (auto _ : state) {
        size_t slot = w.slots[step];
        Free(live[slot]);
        live[slot] = Allocate(w.sizes[step]);
        benchmark::DoNotOptimize(live[slot]);
        step = (step + 1) % step_count;
    }
    for (void* p : live) Free(p);
    state.SetItemsProcessed(state.iterations());
}

void* c_malloc(size_t size) { return std::malloc(size); }
void c_free(void* p) { std::free(p); }

}  // namespace

static void BM_EngineHeap(benchmark::State& state) { run<navcore_new_impl, navcore_delete_impl>(state); }
static void BM_Malloc(benchmark::State& state) { run<c_malloc, c_free>(state); }

// Side by side at each thread count: the engine heap, then the C library.
BENCHMARK(BM_EngineHeap)->Threads(1)->UseRealTime();
BENCHMARK(BM_Malloc)->Threads(1)->UseRealTime();
BENCHMARK(BM_EngineHeap)->Threads(2)->UseRealTime();
BENCHMARK(BM_Malloc)->Threads(2)->UseRealTime();
BENCHMARK(BM_EngineHeap)->Threads(4)->UseRealTime();
BENCHMARK(BM_Malloc)->Threads(4)->UseRealTime();
BENCHMARK(BM_EngineHeap)->Threads(8)->UseRealTime();
BENCHMARK(BM_Malloc)->Threads(8)->UseRealTime();
