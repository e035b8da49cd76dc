// The program over a program folder whose "maps" is empty: after the
// start-up wizard the map-opening screen says that there are no maps.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/program_process.h"
#include "support/temp_dir.h"
#include "zozodi/device/SingleInstance.h"

namespace hosttest {
namespace {

using namespace std::chrono_literals;

bool waitForLog(const std::filesystem::path& log, const std::string& text, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (navtest::read_text(log).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

TEST(MapOpenProgram, AnEmptyMapsFolderShowsTheNoMapsScreenAfterTheStart) {
    navtest::TempDir dir;
    dir.write("developer.props", R"({"Usage": "Developer props", "Enable logging": true, "Enable file log": true,
                                    "Enable console log": false, "Log flush period": 50})");
    std::filesystem::create_directories(dir.path() / "maps");
    navtest::ProgramProcess program(NAV_PROGRAM, {"--headless", "--appdir", dir.str()}, dir.path() / "out.txt");
    const std::filesystem::path log = dir.path() / "zozodi.log";

    ASSERT_TRUE(waitForLog(log, "CLoaderFSM::finished()", 60s)) << navtest::read_text(log);
    EXPECT_TRUE(waitForLog(log, "zozodi::CFSM::handle(zozodi.event.map_not_found) try enter zozodi.frame.state.not_found",
                           30s))
        << navtest::read_text(log);
    // The screen is the map-opening root's, drawn: the paint's line can reach
    // the log after the state's.
    EXPECT_TRUE(waitForLog(log, "m_Root is zozodi.map_open.root", 30s)) << navtest::read_text(log);
    const std::string text = navtest::read_text(log);
    EXPECT_NE(text.find("CCheckMapState::reenter(): no maps"), std::string::npos);
    const std::string reply = zozodi::SingleInstance::send(dir.str(), "screenshot", 10000);
    EXPECT_EQ(reply.rfind("ok ", 0), 0u) << reply;

    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(30s), 0) << navtest::read_text(dir.path() / "out.txt");
}

}  // namespace
}  // namespace hosttest
