// The address search in the running program: the remote control opens it
// on the demo town, as the main menu will.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <json/writer.h>

#include "demo_folder.h"
#include "support/program_process.h"
#include "support/remote_control_client.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(AddressSearchE2e, ShowAppScreenMakesTheSearchTheCurrentScreen) {
    navtest::TempDir dir;
    const fs::path folder = demotest::copyDemoFolder(dir);
    const fs::path log = folder / "zozodi.log";
    const fs::path portFile = dir.path() / "port";
    navtest::ProgramProcess program(
        NAV_PROGRAM,
        {"--headless", "--appdir", folder.string(), "--port-file", portFile.string(), R"({"server": "127.0.0.1:0"})"},
        dir.path() / "out.txt");
    const int port = navtest::waitForPortFile(program, portFile, 60s);
    ASSERT_GT(port, 0) << navtest::read_text(dir.path() / "out.txt");
    ASSERT_TRUE(demotest::waitForLog(log, demotest::mapRootLine, 120s)) << navtest::read_text(log);

    const Json::Value reply =
        navtest::callCommand(port, "zozodi.api.app.showAppScreen", R"({"screenId": "search.input"})");
    EXPECT_EQ(reply["status"].asString(), "success") << reply;
    EXPECT_TRUE(demotest::waitForLog(log, "CBaseApp::activate(zozodi.root.address_search", 30s))
        << navtest::read_text(log);

    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(60s), 0) << navtest::read_text(dir.path() / "out.txt");
}

}  // namespace
