// Route following on the Liechtenstein map: the longest of ten seeded
// routes computed by the router, driven as a 1 Hz trace at 50 km/h. Each
// fix goes through Route_nav_fix::update_gps_data with a history already
// full (600 s of fixes); the map matcher runs outside the timing. Reports
// microseconds per fix (median and 95th percentile), with the matcher's
// candidate edge and without one, and the cost of speed_multipliers over
// the full history.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "../tests/router/road_sampling_support.h"
#include "../tests/router/routino_comparison_support.h"
#include "navcore/env.h"
#include "navcore/location_history.h"
#include "navcore/route_nav_fix.h"
#include "navcore/router/crouter.h"
#include "navcore/router/map_fixed_pos.h"
#include "navcore/router/route_manager.h"
#include "navcore/router/router.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/jam_table.h"
#include "support/liechtenstein_graph.h"

namespace {

using namespace navcore;
using Steady = std::chrono::steady_clock;

// Both benchmarks share this: the route manager set in the environment, the longest route found
// and the fixes along it.
struct Drive {
    Shared_ptr<Route_manager> manager;
    Shared_ptr<Route> route;
    std::vector<navtest::Trace_fix> fixes;
};

// The Drive is built once, on the first call, inside a function-local static. The result is
// nullptr when the map is absent or no pair gives a route with segments, and callers skip in that
// case.
Drive* drive() {
    static Drive* d = []() -> Drive* {
        navbench::Liechtenstein_map* map = navbench::liechtenstein_map();
        if (!map) return nullptr;
        auto* out = new Drive;
        out->manager = Shared_ptr<Route_manager>(new Route_manager("", false));
        {
            // The dataset, pager, a new jam table and this manager go into the environment under
            // one write lock, which is released at the closing brace before the router is created.
            Env_write_lock lock;
            lock.env().dataset = map->dataset;
            lock.env().pager = map->pager;
            lock.env().jam_table_ref = Shared_ptr<Jam_table_ref>(new Jam_table_ref);
            lock.env().route_manager = out->manager;
        }
        Shared_ptr<Router> router = Router::create(0);
        router->set_routing_db(map->slot);
        router->ensure_crouter();
        double longest = 0;
        for (const auto& [a, b] : navtest::random_road_point_pairs(*router->crouter(), map->dataset->objects(), 10, 90)) {
            std::vector<Key_point> hints = navtest::start_finish_hints(*router, a, b);
            std::vector<Route_edge> edges;
            Shared_ptr<Route> route = router->route(hints, edges, true, false, true, nullptr, nullptr);
            if (!route || route->segments.empty()) continue;
            // A route's length is where its last segment starts plus that segment's path length;
            // for example, a start at 4,200 m and a 300 m path give 4,500 m.
            const double length = route->segments.back().start + route->segments.back().path->length;
            if (length > longest) {
                longest = length;
                out->route = route;
            }
        }
        if (!out->route) return nullptr;
        out->manager->set_current_route(out->route);
        navtest::Driven_line line = navtest::driven_line(*out->route, map->dataset->objects());
        // 50 / 3.6 turns 50 km/h into about 13.9 m/s.
        out->fixes = navtest::fixes_along(line.points, 50 / 3.6);
        return out;
    }();
    return d;
}

// The result is pi/2 minus the angle, with 2pi added when it is negative; for example, 0 gives
// pi/2 and pi gives 3pi/2.
double compass_of(float map_angle) {
    double h = 1.5707963267948966 - map_angle;
    return h < 0 ? h + 6.283185307179586 : h;
}

// The samples are sorted in place and read by index; with 1,000 samples the median is element 500
// and the 95th percentile element 950. With no samples, no counter is set.
void report(benchmark::State& state, std::vector<double>& us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p95_us"] = us[us.size() * 95 / 100];
    state.counters["fixes"] = double(us.size());
}

void BM_update_gps_data(benchmark::State& state) {
    // Arg 1 passes the matcher's current match as the candidate edge; Arg 0 passes null.
    const bool with_candidate = state.range(0) != 0;
    Drive* d = drive();
    if (!d) return state.SkipWithError("the Liechtenstein extract is absent");
    std::vector<double> us;
    for (auto _ : state) {
        int64_t now = 1'000'000;
        // The clock lambda reads now by reference, so each fix sees it advanced by 1000 from the
        // previous one.
        Route_nav_fix fix([&] { return now; });
        fix.update_route(true, d->route);
        MapFixedPos_t matcher({});
        // 600 fixes fill the history's window before the timed ones; a
        // short route is driven again from its start.
        const size_t n = d->fixes.size();
        // The index wraps at n; for example, with 400 fixes, i from 0 to 599 fills the history and
        // the timed fixes 600 to 999 start again at fix 200.
        for (size_t i = 0; i < 600 + n; ++i) {
            const navtest::Trace_fix& f = d->fixes[i % n];
            // The matcher is updated before t0, so its cost stays out of the sample.
            matcher.update(f.p.x, f.p.y, f.heading, 50 / 3.6f, 0.55f, true);
            const Mm_edge* candidate = with_candidate ? matcher.current_match() : nullptr;
            const auto t0 = Steady::now();
            fix.update_gps_data(f.p.x, f.p.y, compass_of(f.heading), 50 / 3.6, 1, 5, &matcher, candidate);
            const auto t1 = Steady::now();
            if (i >= 600) us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            now += 1000;
        }
    }
    report(state, us);
}
BENCHMARK(BM_update_gps_data)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_speed_multipliers(benchmark::State& state) {
    Drive* d = drive();
    if (!d) return state.SkipWithError("the Liechtenstein extract is absent");
    int64_t now = 1'000'000;
    Route_nav_fix fix([&] { return now; });
    fix.update_route(true, d->route);
    MapFixedPos_t matcher({});
    for (size_t i = 0; i < 600; ++i) {
        // The modulo repeats the route when it has fewer than 600 fixes.
        const navtest::Trace_fix& f = d->fixes[i % d->fixes.size()];
        matcher.update(f.p.x, f.p.y, f.heading, 50 / 3.6f, 0.55f, true);
        fix.update_gps_data(f.p.x, f.p.y, compass_of(f.heading), 50 / 3.6, 1, 5, &matcher, matcher.current_match());
        now += 1000;
    }
    Location_history& history = fix.history();
    // The history's lock is held for the whole timed loop, around every speed_multipliers call.
    Unique_lock lock(history.lock);
    state.counters["entries"] = double(history.size());
    for (auto _ : state) benchmark::DoNotOptimize(history.speed_multipliers(600));
}
BENCHMARK(BM_speed_multipliers)->Unit(benchmark::kMicrosecond);

}  // namespace
