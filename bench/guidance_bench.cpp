// The guidance engine's own cost around the rules, measured against the
// stand-in message engine of the tests (tests/nav/guidance_stub.lisp),
// whose functions do next to nothing: one pass of one key point (the
// crossings into Lisp and back, µs), recalc_all over a route of 1,000 key
// points, and one commit_messages call.
#include <benchmark/benchmark.h>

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
#include "navcore/store2/store_pager.h"
#include "platform/thread.h"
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
