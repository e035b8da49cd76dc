// Map matching on the Liechtenstein map: 20 seeded routes computed by the
// router, replayed as a 1 Hz trace at 50 km/h with 5 m of seeded Gaussian
// noise. Reports microseconds per fix (median and 95th percentile), the
// share of fixes the linked search settled, and the share matched to a road
// of the route (fixes within 5 m of a junction count either way, and a road
// the map draws over the same points as the route's counts as the route's).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "../tests/router/road_sampling_support.h"
#include "../tests/router/routino_comparison_support.h"
#include "navcore/env.h"
#include "navcore/router/crouter.h"
#include "navcore/router/map_fixed_pos.h"
#include "navcore/router/router.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/jam_table.h"
#include "support/liechtenstein_graph.h"

namespace {

using namespace navcore;
using Clock = std::chrono::steady_clock;

// One replayed route: its noised fixes, a per-fix flag in step with `fixes` telling whether the
// clean point lay within 5 m of a junction, and the ids of the roads the route drove over.
struct Trace {
    std::vector<navtest::Trace_fix> fixes;
    std::vector<bool> near_junction;
    std::set<obj_id> roads;
};

// Built once by the static initialiser on the first call. When the map is absent it stays nullptr,
// so every later call returns nullptr without retrying.
std::vector<Trace>* traces() {
    static std::vector<Trace>* t = []() -> std::vector<Trace>* {
        navbench::Liechtenstein_map* map = navbench::liechtenstein_map();
        if (!map) return nullptr;
        {
            // The braces release the write lock before the router is created and routes are
            // computed against this dataset and a fresh jam table.
            Env_write_lock lock;
            lock.env().dataset = map->dataset;
            lock.env().jam_table_ref = Shared_ptr<Jam_table_ref>(new Jam_table_ref);
        }
        Shared_ptr<Router> router = Router::create(0);
        router->set_routing_db(map->slot);
        router->ensure_crouter();
        auto* out = new std::vector<Trace>;
        // Seed 66 is used both for the noise and for picking the road point pairs, so every run
        // replays the same traces.
        std::mt19937 random(66);
        std::normal_distribution<double> noise(0, 5);
        // Pairs the router cannot route are skipped, so fewer than 20 traces can result.
        for (const auto& [a, b] : navtest::random_road_point_pairs(*router->crouter(), map->dataset->objects(), 20, 66)) {
            std::vector<Key_point> hints = navtest::start_finish_hints(*router, a, b);
            std::vector<Route_edge> edges;
            Shared_ptr<Route> route = router->route(hints, edges, true, false, true, nullptr, nullptr);
            if (!route) continue;
            navtest::Driven_line line = navtest::driven_line(*route, map->dataset->objects());
            Trace trace;
            trace.roads = line.roads;
            // 50 / 3.6 is about 13.9 m/s, so at 1 Hz consecutive fixes lie about 13.9 m apart. The
            // junction flag is taken from the clean point, before noise is added.
            for (navtest::Trace_fix f : navtest::fixes_along(line.points, 50 / 3.6)) {
                trace.near_junction.push_back(navtest::metres_to_nearest(line.junctions, f.p) <= 5);
                // map_dx_distance(1, x, y) gives the metres one map unit spans at the fix, so its
                // reciprocal turns the metre noise into map units. The same factor is applied to
                // y.
                const double units = 1 / map_dx_distance(1, f.p.x, f.p.y);
                f.p.x += int32_t(std::lround(noise(random) * units));
                f.p.y += int32_t(std::lround(noise(random) * units));
                trace.fixes.push_back(f);
            }
            out->push_back(std::move(trace));
        }
        return out;
    }();
    return t;
}

void BM_map_matching_replay(benchmark::State& state) {
    std::vector<Trace>* all = traces();
    if (!all) return state.SkipWithError("the Liechtenstein extract is absent");
    std::vector<double> us;
    Map_objects& objects = navbench::liechtenstein_map()->dataset->objects();
    // The counters and `us` are reset at the start of each iteration, so the reported values
    // describe the last of the three iterations only.
    uint64_t linked = 0, fixes = 0, on_route = 0, checked = 0;
    for (auto _ : state) {
        us.clear();
        linked = fixes = on_route = checked = 0;
        for (const Trace& t : *all) {
            // A new matcher for each trace keeps one route's history from steering the next
            // route's matches.
            MapFixedPos_t matcher({});
            for (size_t i = 0; i < t.fixes.size(); ++i) {
                const navtest::Trace_fix& f = t.fixes[i];
                Clock::time_point begin = Clock::now();
                // Only this call is inside the timed span; the bookkeeping after it is not.
                obj_id edge = matcher.update(f.p.x, f.p.y, f.heading, 50 / 3.6f, 0.55f, true);
                us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
                ++fixes;
                // Fixes near a junction still count toward timing and `fixes`, but not toward
                // `checked` or `on_route`.
                if (t.near_junction[i]) continue;
                ++checked;
                // A match counts when its edge is one of the route's roads, or when it is a
                // nonzero edge whose path runs over the segment from f.from to f.to.
                on_route += t.roads.count(edge) ||
                            (edge && navtest::runs_over(objects.get_path(edge), f.from, f.to));
            }
            // Linked matches are read once per trace, after all its fixes, and summed over the
            // traces.
            linked += matcher.matcher().linked_matches();
        }
    }
    state.counters["fixes"] = double(fixes);
    state.counters["us_median"] = navtest::percentile(us, 0.5);
    state.counters["us_p95"] = navtest::percentile(us, 0.95);
    // Both shares guard against a zero denominator and report 0 instead.
    state.counters["linked_share"] = fixes ? double(linked) / double(fixes) : 0;
    state.counters["on_route_share"] = checked ? double(on_route) / double(checked) : 0;
}
// Three iterations each replay all traces; the counters reflect the last iteration.
BENCHMARK(BM_map_matching_replay)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
