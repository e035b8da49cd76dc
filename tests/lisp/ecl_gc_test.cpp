// The collector trigger: a collection when forced, or once more than 1 MiB
// was allocated since the last one.
#include <gtest/gtest.h>

#include <atomic>

#include "lisp_thread.h"

using navtest::LispThread;

namespace {

std::atomic<uint64_t> allocated{0};
uint64_t injected_counter() { return allocated.load(); }

TEST(EclGc, CollectsOnlyAfterMoreThanOneMebibyte) {
    LispThread::instance().run([] {
        navcore::Ecl& ecl = navcore::Ecl::instance();
        allocated = 0xFFFF0000u;  // the step is measured across the 32-bit wrap too
        navcore::Ecl::set_allocation_counter(&injected_counter);
        ecl.gc(true);
        int base = navcore::Ecl::collections();
        struct Step {
            uint64_t allocate;
            int collections;  // since the forced one
        };
        const Step steps[] = {
            {0, 0},           // right after a collection
            {0x100000, 0},    // exactly 1 MiB
            {1, 1},           // one byte more
            {0, 1},
            {0x100001, 2},
        };
        for (const Step& s : steps) {
            allocated += s.allocate;
            ecl.gc(false);
            EXPECT_EQ(navcore::Ecl::collections() - base, s.collections) << "after " << s.allocate;
        }
        navcore::Ecl::set_allocation_counter(nullptr);
    });
}

}  // namespace
