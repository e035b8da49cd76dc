// One auto-zoom evaluation on the built-in rules at 10, 62 and 250 km/h,
// with the engine heap's allocations per call (an evaluation should make
// none).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/log.h"
#include "support/heap_allocation_count.h"
#include "zozodi/mapscreen/CNavParamsCalcBezier.h"

namespace {

zozodi::CNavParamsCalcBezier& rules() {
    // A folder without rule files: the built-in rules.
    static zozodi::CNavParamsCalcBezier* r = [] {
        platform::Log_options quiet;
        quiet.enabled = false;
        platform::configure_log(quiet);
        auto* made = new zozodi::CNavParamsCalcBezier(
            (std::filesystem::temp_directory_path() / "auto-zoom-bench-no-rules").string());
        made->calc_scale(0, false);  // loads both rules
        return made;
    }();
    return *r;
}

void BM_CalcScale(benchmark::State& bs) {
    zozodi::CNavParamsCalcBezier& r = rules();
    const float speed = float(bs.range(0));
    long calls = 0;
    const long before = navbench::heap_allocations.load(std::memory_order_relaxed);
    for (auto _ : bs) {
        benchmark::DoNotOptimize(r.calc_scale(speed, false));
        ++calls;
    }
    bs.counters["allocations/call"] =
        double(navbench::heap_allocations.load(std::memory_order_relaxed) - before) / double(calls);
}
BENCHMARK(BM_CalcScale)->Arg(10)->Arg(62)->Arg(250);

}  // namespace
