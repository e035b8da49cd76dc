// The Prolog engine in the program's run time, where predicates defined at
// run time are evaluated, not compiled: naive reverse of a 30-element list
// (496 logical inferences a run; items per second = inferences per second)
// and the time to compile a predicate of 100 clauses. The same reverse
// compiled ahead of time is measured by prolog_aot_bench.lisp, run by the
// build's ecl program.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "navcore/ecl.h"
#include "navcore/lisp_runtime.h"
#include "platform/thread.h"
#include "platform/wait.h"

namespace {

// Read and evaluated in package PAIPROLOG.
constexpr const char* setup_source = R"((progn
  (<- (nrev () ()))
  (<- (nrev (?h . ?t) ?r) (nrev ?t ?rt) (app ?rt (?h) ?r))
  (<- (app () ?l ?l))
  (<- (app (?h . ?t) ?l (?h . ?r)) (app ?t ?l ?r))
  (prolog-compile-symbols)
  (defparameter *bench-list* (loop for i from 1 to 30 collect i))
  (defun bench-nrev (runs)
    (dotimes (i runs)
      (setf (fill-pointer *trail*) 0)
      (nrev/2 *bench-list* (?) #'ignore)))
  (defparameter *bench-clauses*
    (loop for i from 1 to 100
          collect `((bench-fact ,i (f ,i ?x) ?x) (app (,i) ?x ?y))))
  t))";

constexpr int runs_per_eval = 20;
constexpr int inferences_per_run = 496;

bool setup() {
    navcore::Ecl& ecl = navcore::Ecl::instance();
    std::string form = std::string("(let ((*package* (find-package \"PAIPROLOG\"))) (eval (read-from-string \"") +
                       navcore::escape_lisp_string(setup_source).c_str() + "\")))";
    cl_object result = ecl.eval(form.c_str());
    if (result == ECL_T) return true;
    std::fprintf(stderr, "setup gave %s\n", ecl.princ_to_string(result).c_str());
    return false;
}

void BM_NaiveReverse30Evaluated(benchmark::State& state) {
    navcore::Ecl& ecl = navcore::Ecl::instance();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ecl.eval("(paiprolog::bench-nrev 20)"));
    }
    state.SetItemsProcessed(state.iterations() * runs_per_eval * inferences_per_run);
}
BENCHMARK(BM_NaiveReverse30Evaluated)->Unit(benchmark::kMillisecond);

void BM_Compile100Clauses(benchmark::State& state) {
    navcore::Ecl& ecl = navcore::Ecl::instance();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ecl.eval(
            "(paiprolog::compile-predicate 'paiprolog::bench-fact 3 paiprolog::*bench-clauses*)"));
    }
}
BENCHMARK(BM_Compile100Clauses)->Unit(benchmark::kMillisecond);

struct Run {
    int argc;
    char** argv;
    int exit_code = 1;
};

int run_benchmarks(void* arg) {
    auto* run = static_cast<Run*>(arg);
    navcore::Ecl& ecl = navcore::Ecl::instance();
    ecl.ensure_booted(0);
    if (!ecl.booted() || !setup()) {
        std::fprintf(stderr, "the Lisp run time did not boot or the predicates did not compile\n");
        return 0;
    }
    benchmark::Initialize(&run->argc, run->argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    run->exit_code = 0;
    return 0;
}

}  // namespace

// Every call into Lisp runs on the thread that booted it, with the stack
// Lisp needs: the benchmarks run there.
int main(int argc, char** argv) {
    Run run{argc, argv};
    if (!navcore::start_lisp_runtime()) return 1;
    platform::Handle thread =
        platform::thread_create(&run_benchmarks, &run, "lisp-bench", navcore::lisp_thread_stack_size, false);
    if (!thread) return 1;
    platform::wait_forever(thread);
    platform::close_handle(thread);
    return run.exit_code;
}
