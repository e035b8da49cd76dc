// The demo start: the build's program folder holds everything the demo
// needs, and a copy of it started headless opens the demo town at the first
// activation and follows the replayed drive.
#include <gtest/gtest.h>

#include <png.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <vector>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <thread>

#include "demo_folder.h"
#include "navcore/geo_math.h"
#include "nmea_gen/lib/nmea_stream.h"
#include "support/command_run.h"
#include "support/program_process.h"
#include "support/remote_control_client.h"
#include "support/temp_dir.h"
#include "zozodi/device/SingleInstance.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using demotest::copyDemoFolder;
using demotest::mapRootLine;
using demotest::Picture;
using navtest::read_png;
using demotest::waitForLog;

const char* const openedLine = "COpeningState::run(maps/demo-town.ndb): opened";

TEST(DemoStart, TheDemoFolderOpensTheDemoTownAndRemembersWhereTheDriveWent) {
    const fs::path demo = fs::path(NAV_BINARY_DIR) / "apps";
    for (const char* part : {"langres/en.lang", "langres/ru.lang", "strres.db", "imgres.db", "images",
                             "default.props", "default.tzinfo", "fonts/DejaVuSans.ttf", "img/poi", "demo.nm", "demo.device",
                             "maps/demo-town.ndb", "settings.db"})
        EXPECT_TRUE(fs::exists(demo / part)) << part;

    navtest::TempDir dir;
    const fs::path folder = copyDemoFolder(dir);
    const fs::path log = folder / "zozodi.log";
    {
        navtest::ProgramProcess program(NAV_PROGRAM, {"--headless", "--appdir", folder.string()},
                                        dir.path() / "out.txt");
        ASSERT_TRUE(waitForLog(log, openedLine, 120s)) << navtest::read_text(log);
        EXPECT_TRUE(waitForLog(log, mapRootLine, 30s)) << navtest::read_text(log);
        const std::string text = navtest::read_text(log);
        EXPECT_NE(text.find("CCheckMapState::reenter(): opening the remembered map maps/demo-town.ndb"),
                  std::string::npos);
        // The list never showed.
        EXPECT_EQ(text.find("try enter zozodi.frame.state.found"), std::string::npos);
        EXPECT_NE(text.find("trying provider zozodi.locationprovider.NMEAfile"), std::string::npos);
        // The replay sends a fix a second; a few of them reach the host.
        std::this_thread::sleep_for(6s);
        program.signal(SIGTERM);
        EXPECT_EQ(program.wait(60s), 0) << navtest::read_text(dir.path() / "out.txt");
    }

    const navtest::Command_run row = navtest::run_command(
        "sqlite3 -readonly '" + (folder / "settings.db").string() +
        "' 'SELECT Field0, Field3, Field4 FROM MapSettings WHERE Field1 = 1'");
    ASSERT_EQ(row.status, 0) << row.out;
    const size_t bar1 = row.out.find('|'), bar2 = row.out.rfind('|');
    ASSERT_NE(bar1, bar2) << row.out;
    EXPECT_EQ(row.out.substr(0, bar1), "maps/demo-town.ndb");
    const int32_t x = std::stoi(row.out.substr(bar1 + 1, bar2 - bar1 - 1));
    const int32_t y = std::stoi(row.out.substr(bar2 + 1));

    // On the drive: within a few metres of one of its positions.
    const nmeagen::Drive drive =
        nmeagen::read_drive(navtest::read_text(fs::path(NAV_SOURCE_DIR) / "resources/maps/demo-town.json"));
    double nearest = std::numeric_limits<double>::max();
    for (const nmeagen::Sample& s : nmeagen::sample_drive(drive, 50)) {
        const navcore::Map_point p =
            navcore::geo_to_map_point(s.at.lon * 0.017453292519943295, s.at.lat * 0.017453292519943295);
        nearest = std::min(nearest, navcore::map_point_distance(x, y, p.x, p.y));
    }
    EXPECT_LT(nearest, 30.0) << row.out;
}

// The README's form for a folder without a device file: the replay named by
// position settings on the command line reaches the location manager, and
// its positions reach the map (the current street is known).
TEST(DemoStart, PositionSettingsGivenOnlyOnTheCommandLineReplayTheDrive) {
    navtest::TempDir dir;
    const fs::path folder = copyDemoFolder(dir);
    fs::remove(folder / "demo.device");
    const fs::path log = folder / "zozodi.log";
    const int port = navtest::freeLoopbackPort();
    navtest::ProgramProcess program(
        NAV_PROGRAM,
        {"--headless", "--appdir", folder.string(),
         R"({"Location Provider": "zozodi.locationprovider.NMEAfile", "NMEA file": "demo.nm"})",
         "{\"server\": \"127.0.0.1:" + std::to_string(port) + "\"}"},
        dir.path() / "out.txt");
    const std::string reply = navtest::waitUntilStarted(port, 120s);
    ASSERT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
    ASSERT_TRUE(waitForLog(log, openedLine, 60s)) << navtest::read_text(log);
    Json::Value street;
    for (auto until = std::chrono::steady_clock::now() + navtest::patient(60s);
         std::chrono::steady_clock::now() < until && !street["result"].isMember("formattedAddress");
         std::this_thread::sleep_for(200ms))
        street = navtest::callCommand(port, "zozodi.api.geocoding.currentStreet");
    EXPECT_TRUE(street["result"].isMember("formattedAddress")) << street.toStyledString() << navtest::read_text(log);
    const std::string text = navtest::read_text(log);
    EXPECT_NE(text.find("device file specifies providerName as zozodi.locationprovider.NMEAfile"), std::string::npos);
    EXPECT_NE(text.find("trying provider zozodi.locationprovider.NMEAfile"), std::string::npos);
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(60s), 0) << navtest::read_text(dir.path() / "out.txt");
}

// The navigator's own application object builds the screens: with the
// demo town the map screen comes up, with an empty "maps" folder the
// map-opening screen says so, and a client waiting for the start goes on
// in both runs.
TEST(DemoStart, TheApplicationObjectBuildsTheScreensAndTheStartIsAnnouncedWithMapsAndWithout) {
    for (const bool withMaps : {true, false}) {
        SCOPED_TRACE(withMaps ? "demo town" : "empty maps folder");
        navtest::TempDir dir;
        const fs::path folder = copyDemoFolder(dir);
        if (!withMaps) {
            fs::remove_all(folder / "maps");
            fs::create_directories(folder / "maps");
        }
        const fs::path log = folder / "zozodi.log";
        const int port = navtest::freeLoopbackPort();
        const std::string server = "{\"server\": \"127.0.0.1:" + std::to_string(port) + "\"}";
        navtest::ProgramProcess program(NAV_PROGRAM, {"--headless", "--appdir", folder.string(), server},
                                        dir.path() / "out.txt");
        const std::string reply = navtest::waitUntilStarted(port, 120s);
        EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
        EXPECT_NE(reply.find("\"status\":\"success\""), std::string::npos) << reply;
        const char* const shown = withMaps ? mapRootLine : "CCheckMapState::reenter(): no maps";
        EXPECT_TRUE(waitForLog(log, shown, 60s)) << navtest::read_text(log);
        const std::string text = navtest::read_text(log);
        EXPECT_NE(text.find("CBaseApp::Create(zozodi.eventhandler.baseapp.test_navcore)"), std::string::npos);
        EXPECT_NE(text.find("REvezOdidevuZuz: screen zozodi.root.navcore built"), std::string::npos);
        EXPECT_NE(text.find("REvezOdidevuZuz: screen zozodi.map_open.root built"), std::string::npos);
        EXPECT_NE(text.find("REvezOdidevuZuz: screen zozodi.root.menu_sub_list built"), std::string::npos);
        EXPECT_EQ(text.find("The map is not available yet"), std::string::npos);
        program.signal(SIGTERM);
        EXPECT_EQ(program.wait(60s), 0) << navtest::read_text(dir.path() / "out.txt");
    }
}

// What a drawn map looks like: many colours (roads, areas, their edges),
// none of them covering nearly all of the window.
bool looksLikeAMap(const Picture& p) {
    std::map<uint32_t, size_t> counts;
    for (uint32_t px : p.rgb) ++counts[px];
    size_t most = 0;
    for (const auto& [colour, n] : counts) most = std::max(most, n);
    return counts.size() >= 8 && most < p.rgb.size() * 9 / 10;
}

// The same start in an SDL window: the window shows the map screen with
// the demo town drawn by the map view.
TEST(DemoStartUnderXvfb, TheWindowShowsTheMapScreen) {
    if (!std::getenv("NAV_XVFB_TEST")) GTEST_SKIP() << "runs under xvfb-run only (ctest -R DemoStart.UnderXvfb)";
    navtest::TempDir dir;
    const fs::path folder = copyDemoFolder(dir);
    const fs::path log = folder / "zozodi.log";
    navtest::ProgramProcess program(NAV_PROGRAM, {"--appdir", folder.string()}, dir.path() / "out.txt");
    ASSERT_TRUE(waitForLog(log, mapRootLine, 120s)) << navtest::read_text(log);
    EXPECT_NE(navtest::read_text(log).find("InitInstance(): SDL window"), std::string::npos);
    std::optional<Picture> shot;
    // The map root's first paint follows its activation.
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::this_thread::sleep_for(200ms);
        const std::string reply = zozodi::SingleInstance::send(folder.string(), "screenshot", 10000);
        ASSERT_EQ(reply.rfind("ok ", 0), 0u) << reply;
        shot = read_png(reply.substr(3));
        ASSERT_TRUE(shot);
        if (looksLikeAMap(*shot)) break;
    }
    EXPECT_TRUE(looksLikeAMap(*shot));
    EXPECT_NE(navtest::read_text(log).find("CRenderThreadProc::create() done"), std::string::npos);
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(60s), 0) << navtest::read_text(dir.path() / "out.txt");
}

}  // namespace
