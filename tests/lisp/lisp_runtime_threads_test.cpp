// Threads that join the Lisp run time and end: each one leaves the run time
// as it ends, so the run time keeps no trace of it and the collector, which
// stops every thread it knows before it collects, still collects.
#include <gtest/gtest.h>

#include <ecl/ecl.h>
#include <gc/gc.h>

#include <string>

#include "lisp_thread.h"

using navtest::ChildChecks;

namespace {

cl_fixnum process_count() { return ecl_length(mp_all_processes()); }

TEST(LispRuntimeChild, ThreadsThatJoinAndEndLeaveNoTraceAndTheCollectorStillRuns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ChildChecks checks;
            checks.expect(navcore::start_lisp_runtime(), "the run time starts");
            const cl_fixnum before = process_count();
            for (int i = 0; i < 40; ++i)
                navtest::run_on_new_thread([&] {
                    // A new thread may have the id of one that ended: the
                    // run time refuses it while it still lists that one.
                    const bool joined = navcore::join_lisp_runtime();
                    checks.expect(joined, "thread " + std::to_string(i) + " joins");
                    if (!joined) return;
                    checks.expect(navcore::join_lisp_runtime(), "a second join is a no-op");
                    // Lisp data on the thread's stack, for the collector to
                    // scan while the thread lives.
                    cl_object list = cl_make_list(1, ecl_make_fixnum(1000));
                    checks.expect(ecl_length(list) == 1000, "the thread allocates");
                });
            checks.expect(process_count() == before, "the ended threads are no processes of the run time");
            GC_gcollect();
            checks.expect(ecl_length(cl_make_list(1, ecl_make_fixnum(1000))) == 1000, "allocates after a collection");
            navtest::run_on_new_thread([&] {
                const bool joined = navcore::join_lisp_runtime();
                checks.expect(joined, "a thread joins after the collection");
                if (!joined) return;
                GC_gcollect();
                checks.expect(process_count() == before + 1, "the living thread is one");
            });
            checks.expect(process_count() == before, "and it left too");
            checks.exit();
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
