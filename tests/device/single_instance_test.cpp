// The running instance's command socket: a second start's commands reach the
// first one, and a command whose answer takes long (a screenshot of a large
// screen under load) is waited for as long as the sender asked.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/temp_dir.h"
#include "zozodi/device/SingleInstance.h"

namespace {

using namespace std::chrono_literals;

TEST(SingleInstance, ASecondStartFindsTheFirstAndItsAnswersWaitAsLongAsTheSenderAsked) {
    navtest::TempDir dir;
    const std::string folder = dir.path().string();
    zozodi::SingleInstance first;
    ASSERT_EQ(first.acquire(folder), zozodi::SingleInstance::Outcome::first);
    first.listen([](const std::string& command) {
        if (command == "slow") std::this_thread::sleep_for(3s);
        return "ok " + command;
    });

    zozodi::SingleInstance second;
    EXPECT_EQ(second.acquire(folder), zozodi::SingleInstance::Outcome::running);

    EXPECT_EQ(zozodi::SingleInstance::send(folder, "front"), "ok front");
    // Longer than the socket's usual two seconds of I/O, shorter than the wait.
    EXPECT_EQ(zozodi::SingleInstance::send(folder, "slow", 20000), "ok slow");
    first.release();
    EXPECT_EQ(zozodi::SingleInstance::send(folder, "front", 200), "");
}

}  // namespace
