// The guidance engine's own cost around the rules, measured against the
// stand-in message engine of the tests (tests/nav/guidance_stub.lisp),
// whose functions do next to nothing: one pass of one key point (the
// crossings into Lisp and back, µs), recalc_all over a route of 1,000 key
// points, and one commit_messages call. And what the rules pay to read the
// route: RETRIEVE-KEY-POINT of every key point of a route across the
// Liechtenstein map that mapgen's code builds (µs per key point, the route
// edges of the roads around each junction included), with the real
// KEY-POINT and ROUTE-EDGE records of the message engine.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "mapbuild/db_image.h"
#include "mapbuild/memory_file.h"
#include "navcore/ecl.h"
#include "navcore/engine_functions.h"
#include "navcore/env.h"
#include "navcore/lisp_runtime.h"
#include "navcore/route_nav.h"
#include "navcore/geo_math.h"
#include "navcore/router/route.h"
#include "navcore/router/router.h"
#include "navcore/store2/jam_table.h"
#include "navcore/store2/store_pager.h"
#include "platform/thread.h"
#include "support/liechtenstein_graph.h"
#include "platform/wait.h"

namespace {

using namespace navcore;

int64_t now_ms = 1'000'000;

cl_object advance_clock(cl_object ms) {
    now_ms += ecl_fixnum(ms);
    return ECL_T;
}

std::unique_ptr<Route_nav> route_nav_with(int key_points) {
    auto nav = std::make_unique<Route_nav>([] { return now_ms; });
    nav->boot_lisp();
    for (int i = 0; i < key_points; ++i) {
        Manoeuvre m;
        m.route_offset = 100.0 * i;
        m.length = 100;
        m.route_point_index = i;
        nav->manoeuvres.push_back(m);
    }
    nav->route_points.resize(size_t(key_points));
    return nav;
}

void BM_one_pass_of_one_key_point(benchmark::State& state) {
    auto nav = route_nav_with(2);
    Ecl::instance().eval("(setq *route-recalc-passes* 1)");
    for (auto _ : state) {
        nav->manoeuvres[0].reset_passes();
        nav->recalc_one_point(0, 0, 1);
    }
}
BENCHMARK(BM_one_pass_of_one_key_point)->Unit(benchmark::kMicrosecond);

void BM_recalc_all_1000_key_points(benchmark::State& state) {
    auto nav = route_nav_with(1000);
    Ecl::instance().eval("(setq *route-recalc-passes* 3)");
    for (auto _ : state) {
        for (Manoeuvre& m : nav->manoeuvres) m.reset_passes();
        nav->recalc_all();
    }
}
BENCHMARK(BM_recalc_all_1000_key_points)->Unit(benchmark::kMillisecond);

void BM_commit_messages(benchmark::State& state) {
    auto nav = route_nav_with(10);
    for (Manoeuvre& m : nav->manoeuvres) m.has_messages = m.pass_final = 1;
    nav->current_route_ref.valid = 1;
    nav->current_route_ref.start_offset = nav->current_route_ref.end_offset = 150;
    for (auto _ : state) nav->commit_messages();
}
BENCHMARK(BM_commit_messages)->Unit(benchmark::kMicrosecond);

// A route from Balzers in the south to Schaan in the north, handed to a
// Route_nav that the environment holds (the functions for Lisp read that
// one); null without the extract.
Shared_ptr<Route_nav> liechtenstein_route_nav() {
    static Shared_ptr<Route_nav> made = []() -> Shared_ptr<Route_nav> {
        navbench::Liechtenstein_map* map = navbench::liechtenstein_map();
        if (!map) return Shared_ptr<Route_nav>();
        Shared_ptr<Route_nav> nav(new Route_nav([] { return now_ms; }));
        Shared_ptr<Router> router = Router::create(0);
        {
            Env_write_lock lock;
            lock.env().dataset = map->dataset;
            lock.env().pager = map->pager;
            lock.env().jam_table_ref = Shared_ptr<Jam_table_ref>(new Jam_table_ref);
            lock.env().router = router;
            lock.env().route_nav = nav;
        }
        router->set_routing_db(map->slot);
        router->ensure_crouter();
        auto hint = [&](double lon, double lat, int32_t kind, int32_t index) {
            const Map_point p = geo_to_map_point(lon * M_PI / 180, lat * M_PI / 180);
            Key_point k = router->create_route_hint(p.x, p.y, 0, 0, 0, kind, 1000, 0, -1, 0);
            k.hint_index = index;
            return k;
        };
        std::vector<Key_point> hints = {hint(9.4960, 47.0665, Key_point::start, 0),
                                        hint(9.5095, 47.1650, Key_point::finish, 1)};
        std::vector<Route_edge> edges;
        Shared_ptr<Route> route = router->route(hints, edges, true, false, true, nullptr, nullptr);
        if (!route || route->segments.empty()) return Shared_ptr<Route_nav>();
        nav->boot_lisp();
        nav->update_route(route);
        return nav;
    }();
    return made;
}

void BM_retrieve_key_point(benchmark::State& state) {
    Shared_ptr<Route_nav> nav = liechtenstein_route_nav();
    if (!nav) return state.SkipWithError("the Liechtenstein extract is absent or unroutable");
    struct Calls {
        cl_object retrieve;
        size_t n;
    } calls_of{Ecl::instance().find_symbol("RETRIEVE-KEY-POINT"), nav->manoeuvres.size()};
    // Every key point in turn, inside the frame every engine call into
    // Lisp runs in.
    auto every_key_point = [](void* arg) -> cl_object {
        auto* c = static_cast<Calls*>(arg);
        for (size_t i = 0; i < c->n; ++i) benchmark::DoNotOptimize(cl_funcall(2, c->retrieve, ecl_make_fixnum(cl_fixnum(i))));
        return ECL_T;
    };
    const size_t n = calls_of.n;
    size_t crossings = 0;
    for (const Manoeuvre& m : nav->manoeuvres) crossings += m.adjacent_roads.size() >= 4;
    double seconds = 0;
    int64_t calls = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Ecl::instance().call_protected(every_key_point, &calls_of);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        calls += int64_t(n);
        Ecl::instance().gc(false);
    }
    state.counters["key_points"] = double(n);
    state.counters["junctions_of_4_plus_roads"] = double(crossings);
    state.counters["us_per_key_point"] = calls ? seconds * 1e6 / double(calls) : 0;
}
BENCHMARK(BM_retrieve_key_point)->Unit(benchmark::kMillisecond);

struct Run {
    int argc;
    char** argv;
    int exit_code = 1;
};

int run_benchmarks(void* arg) {
    auto* run = static_cast<Run*>(arg);
    Ecl& ecl = Ecl::instance();
    ecl.ensure_booted(0);
    if (!ecl.booted()) {
        std::fprintf(stderr, "the Lisp run time did not boot\n");
        return 0;
    }
    define_engine_function("STUB-ADVANCE-CLOCK", reinterpret_cast<cl_objectfn_fixed>(&advance_clock), 1);
    const std::string load = std::string("(load \"") + NAV_SOURCE_DIR + "/tests/nav/guidance_stub.lisp\")";
    ecl.eval(load.c_str());
    benchmark::Initialize(&run->argc, run->argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    run->exit_code = 0;
    return 0;
}

}  // namespace

// recalc_all works on an open map: an empty database in memory stands for
// one. Every call into Lisp runs on the thread that booted it.
int main(int argc, char** argv) {
    Run run{argc, argv};
    auto bytes = std::make_shared<std::string>(mapbuild::make_metadata_db("{}").bytes());
    Shared_ptr<Store2_pager> pager(new Store2_pager(Store2_pager::Options{mapbuild::memory_file_factory(bytes), nullptr}));
    pager->open("empty.ndb", false);
    {
        Env_write_lock lock;
        lock.env().pager = pager;
    }
    if (!start_lisp_runtime()) return 1;
    platform::Handle thread = platform::thread_create(&run_benchmarks, &run, "route_nav", lisp_thread_stack_size, false);
    if (!thread) return 1;
    platform::wait_forever(thread);
    platform::close_handle(thread);
    return run.exit_code;
}
