// Linked into every test program: a test that points the program folder at
// a folder of its own must point it back before it ends (see
// support/app_directory_guard.h). One that leaves it at a folder that is
// gone breaks every later test of the same process that reads the program
// folder, far from the cause; this names the test that did it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/paths.h"

namespace navtest {
namespace {

class AppDirectoryCheck : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { before_ = platform::app_directory(); }
    void OnTestEnd(const testing::TestInfo& test) override {
        const std::string after = platform::app_directory();
        std::error_code error;
        if (after != before_ && !std::filesystem::is_directory(after, error))
            ADD_FAILURE() << test.test_suite_name() << "." << test.name()
                          << " left the program folder at " << after << ", which is gone";
    }
    std::string before_;
};

const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new AppDirectoryCheck);
    return true;
}();

}  // namespace
}  // namespace navtest
