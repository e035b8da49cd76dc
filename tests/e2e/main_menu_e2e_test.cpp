// The main menu in the program's window: the MENU button on the map opens
// it, its bar's Back returns to the map, Quit shows the quit dialog, whose
// No returns to the menu and whose Yes ends the program cleanly. Every tap
// goes through the X server to the window, at the places the layouts give.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "e2e/demo_folder.h"
#include "e2e/window_pointer.h"
#include "support/program_process.h"
#include "support/remote_control_client.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/device/AppShell.h"
#include "zozodi/device/SingleInstance.h"

namespace demotest {
namespace {

// What the window shows, through the program's own screenshot.
std::optional<Picture> windowPicture(const fs::path& folder) {
    const std::string reply = zozodi::SingleInstance::send(folder.string(), "screenshot", 10000);
    if (reply.rfind("ok ", 0) != 0) return std::nullopt;
    return read_png(reply.substr(3));
}

size_t differingPixels(const Picture& a, const Picture& b) {
    if (a.rgb.size() != b.rgb.size()) return a.rgb.size() + b.rgb.size();
    size_t n = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) n += channel_diff(a.rgb[i], b.rgb[i]) > 24 ? 1 : 0;
    return n;
}

// The centre of cell `index` of a page's bar of four (the bottom 0.12 of
// the screen).
zozodi::CRectF barCell(float W, float H, int index) {
    return {W * 0.25f * float(index), H - 0.12f * H, W * 0.25f, 0.12f * H};
}

TEST(MainMenuUnderXvfb, MenuBackQuitNoAndYes) {
    if (const std::string missing = windowTestMissing(); !missing.empty())
        GTEST_SKIP() << missing << " (ctest -R MainMenu.UnderXvfb)";
    navtest::TempDir dir;
    const fs::path folder = copyDemoFolder(dir);
    const fs::path log = folder / "zozodi.log";
    const int port = navtest::freeLoopbackPort();
    const std::string server = "{\"server\": \"127.0.0.1:" + std::to_string(port) + "\"}";
    navtest::ProgramProcess program(NAV_PROGRAM, {"--appdir", folder.string(), "--screen", "800x480", server},
                                    dir.path() / "out.txt");
    ASSERT_TRUE(waitForLog(log, mapRootLine, 120s)) << navtest::read_text(log);
    WindowPointer pointer(port, zozodi::shellWindowTitle);
    ASSERT_TRUE(pointer.ready());
    const Json::Value size = navtest::callCommand(port, "zozodi.api.app.getScreenDimensions")["result"];
    const float W = size["width"].asFloat(), H = size["height"].asFloat();
    const zozodi::AppLayout layout(W, H);
    const std::optional<Picture> map = windowPicture(folder);
    ASSERT_TRUE(map);

    // MENU: the menu is current and the window shows it.
    ASSERT_TRUE(pointer.tapCentre(layout.menuButton()));
    ASSERT_TRUE(waitForLog(log, "activate(zozodi.root.mainmenu", 60s)) << navtest::read_text(log);
    std::optional<Picture> menu;
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::this_thread::sleep_for(100ms);
        menu = windowPicture(folder);
        if (menu && differingPixels(*map, *menu) > map->rgb.size() / 10) break;
    }
    ASSERT_TRUE(menu);
    EXPECT_GT(differingPixels(*map, *menu), map->rgb.size() / 10) << "the window shows something else than the map";

    // Back on the top level returns to the map.
    ASSERT_TRUE(pointer.tapCentre(barCell(W, H, 0)));
    EXPECT_TRUE(waitForLogCount(log, "CBaseApp::unwindRoot(null) end", 1, 60s)) << navtest::read_text(log);

    // MENU, Quit: the quit dialog; No: the menu again.
    ASSERT_TRUE(pointer.tapCentre(layout.menuButton()));
    ASSERT_TRUE(waitForLogCount(log, "activate(zozodi.root.mainmenu", 2, 60s));
    ASSERT_TRUE(pointer.tapCentre(barCell(W, H, 3)));
    ASSERT_TRUE(waitForLog(log, "activate(zozodi.root.quit", 60s)) << navtest::read_text(log);
    // The question box is the middle half of the screen; No sits under its
    // right quarter and Yes under its left, at three quarters of its height.
    const float boxX = 0.25f * W, boxY = 0.25f * H, boxW = 0.5f * W, boxH = 0.5f * H;
    const zozodi::CRectF no{boxX + 0.75f * boxW, boxY + 0.75f * boxH, 0, 0};
    const zozodi::CRectF yes{boxX + 0.25f * boxW, boxY + 0.75f * boxH, 0, 0};
    ASSERT_TRUE(pointer.tapCentre(no));
    EXPECT_TRUE(waitForLogCount(log, "CBaseApp::leaveRoot(null) end", 1, 60s)) << navtest::read_text(log);

    // Quit, then Yes: the program ends cleanly and saves the settings.
    ASSERT_TRUE(pointer.tapCentre(barCell(W, H, 3)));
    ASSERT_TRUE(waitForLogCount(log, "activate(zozodi.root.quit", 2, 60s));
    ASSERT_TRUE(pointer.tapCentre(yes));
    EXPECT_EQ(program.wait(60s), 0) << navtest::read_text(dir.path() / "out.txt");
    EXPECT_NE(navtest::read_text(log).find("settings saved"), std::string::npos) << navtest::read_text(log);
}

}  // namespace
}  // namespace demotest
