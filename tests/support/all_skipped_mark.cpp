// Linked into every test program: ctest runs a suite's tests in one process
// and reports the suite skipped only when this line appears, that is when
// every test that ran skipped and none failed (no data beside the checkout,
// no display). A suite with one test passed and others skipped passes.
#include <gtest/gtest.h>

#include <cstdio>

namespace navtest {
namespace {

class AllSkippedMark : public testing::EmptyTestEventListener {
    void OnTestProgramEnd(const testing::UnitTest& run) override {
        if (run.skipped_test_count() > 0 && run.successful_test_count() == 0 && run.failed_test_count() == 0)
            std::printf("Every test of this run skipped.\n");
    }
};

const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new AllSkippedMark);
    return true;
}();

}  // namespace
}  // namespace navtest
