// The garbage collector's figures reach the engine once the run time runs.
#include <gtest/gtest.h>

#include "lisp_thread.h"
#include "navcore/gc_stats.h"
#include "navcore/lisp_runtime.h"

namespace {

// In a child process, where no other test has started the run time, so the figures are all zero
// before the start.
TEST(GcStatsChild, TheRunTimeInstallsItsFiguresWhenItStarts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            navtest::ChildChecks checks;
            const navcore::Gc_stats before = navcore::gc_stats();
            checks.expect(before.heap_size == 0 && before.total_bytes == 0, "zero before the run time starts");
            checks.expect(navcore::start_lisp_runtime(), "the run time starts");
            const navcore::Gc_stats after = navcore::gc_stats();
            checks.expect(after.heap_size > 0, "a heap");
            checks.expect(after.free_bytes <= after.heap_size, "free within the heap");
            checks.expect(after.total_bytes > 0, "bytes allocated");
            checks.exit();
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
