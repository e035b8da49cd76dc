// Guidance with the program's rule base on a real route: Vaduz to Balzers
// on the Liechtenstein map that mapgen's code builds, driven by the
// guidance-replay library at 50 km/h. Reports one rule pass of each key
// point (ms, median and 95th percentile), recalc_all of the route (ms and
// key points), and per fix route following plus one guidance step (ms,
// median, 95th percentile and largest) with the Lisp heap's growth per
// 1,000 fixes. The rules' own budget is *route-recalc-timeout*, 250 ms.
//
// A program of its own: guidance_bench.cpp loads the tests' stand-in
// message engine over the real one, and the run time starts once per
// process, on its main thread, where Google Benchmark runs these.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "guidance_replay/lib/guidance_replay.h"
#include "support/liechtenstein_graph.h"
#include "support/temp_dir.h"

namespace {

struct Replay {
    bool ok = false;
    std::string error, summary;
    greplay::Summary figures;
    greplay::Measurements m;
};

const Replay& replay() {
    static Replay* r = [] {
        auto* out = new Replay;
        if (!std::ifstream(navbench::liechtenstein_osm_file()).good()) {
            out->error = "the Liechtenstein extract is absent";
            return out;
        }
        navbench::Liechtenstein_map* map = navbench::liechtenstein_map();
        static navtest::TempDir dir;
        const std::string file = dir.str() + "/liechtenstein.ndb";
        std::ofstream(file, std::ios::binary) << *map->bytes;
        greplay::Options o;
        o.map = file;
        o.from = {47.1410, 9.5209};
        o.to = {47.0667, 9.5025};
        o.appdir = NAV_PROGRAM_DIR;
        std::ostringstream lines, err;
        out->ok = greplay::run(o, lines, err, &out->figures, &out->m);
        out->error = err.str();
        return out;
    }();
    return *r;
}

double at(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

void BM_rule_pass_per_key_point(benchmark::State& state) {
    const Replay& r = replay();
    if (!r.ok) return state.SkipWithError(r.error.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(r.m.pass_ms.size());
    state.counters["key_points"] = double(r.m.pass_ms.size());
    state.counters["median_ms"] = at(r.m.pass_ms, 0.5);
    state.counters["p95_ms"] = at(r.m.pass_ms, 0.95);
    state.counters["max_ms"] = at(r.m.pass_ms, 1.0);
}
BENCHMARK(BM_rule_pass_per_key_point)->Iterations(1);

void BM_recalc_all_of_the_route(benchmark::State& state) {
    const Replay& r = replay();
    if (!r.ok) return state.SkipWithError(r.error.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(r.m.recalc_all_ms);
    state.counters["ms"] = r.m.recalc_all_ms;
    state.counters["key_points"] = double(r.figures.key_points);
}
BENCHMARK(BM_recalc_all_of_the_route)->Iterations(1);

void BM_route_following_and_guidance_step_per_fix(benchmark::State& state) {
    const Replay& r = replay();
    if (!r.ok) return state.SkipWithError(r.error.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(r.m.fix_ms.size());
    state.counters["fixes"] = double(r.m.fix_ms.size());
    state.counters["median_ms"] = at(r.m.fix_ms, 0.5);
    state.counters["p95_ms"] = at(r.m.fix_ms, 0.95);
    state.counters["max_ms"] = at(r.m.fix_ms, 1.0);
    const double growth = double(int64_t(r.m.lisp_heap_after) - int64_t(r.m.lisp_heap_before));
    state.counters["lisp_heap_growth_kb_per_1000_fixes"] =
        r.m.fix_ms.empty() ? 0 : growth / 1024 * 1000 / double(r.m.fix_ms.size());
    state.counters["voice_messages"] = double(r.figures.voice_messages);
}
BENCHMARK(BM_route_following_and_guidance_step_per_fix)->Iterations(1);

}  // namespace
