// The main menu in the program's window: the MENU button on the map opens
// it, its bar's Back returns to the map, Quit shows the quit dialog, whose
// No returns to the menu and whose Yes ends the program cleanly. Every tap
// goes through the X server to the window, at the places the layouts give.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "e2e/demo_folder.h"
#include "e2e/window_run.h"
#include "support/program_process.h"
#include "support/remote_control_client.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/device/AppShell.h"
#include "zozodi/device/SingleInstance.h"

namespace demotest {
namespace {

size_t differingPixels(const Picture& a, const Picture& b) {
    if (a.rgb.size() != b.rgb.size()) return a.rgb.size() + b.rgb.size();
    size_t n = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) n += channel_diff(a.rgb[i], b.rgb[i]) > 24 ? 1 : 0;
    return n;
}

TEST(MainMenuUnderXvfb, MenuBackQuitNoAndYes) {
    if (const std::string missing = windowTestMissing(); !missing.empty())
        GTEST_SKIP() << missing << " (ctest -R MainMenu.UnderXvfb)";
    WindowRun run;
    ASSERT_NO_FATAL_FAILURE(run.start());
    const float W = run.W, H = run.H;
    const zozodi::AppLayout layout(W, H);
    const std::optional<Picture> map = windowPicture(run.folder);
    ASSERT_TRUE(map);

    // Each tap waits for the screen it leads to: a tap made before that
    // screen is current lands on the one before it. A line of its own for
    // each screen, counted before the tap: "activate(x" is also found in
    // "deactivate(x" and in both the begin and the end line.
    const std::string menuShown = "CBaseApp::activate(zozodi.root.mainmenu,null) end";
    const std::string quitShown = "CBaseApp::activate(zozodi.root.quit,null) end";
    auto tapThenWait = [&](const zozodi::CRectF& at, const std::string& line) {
        const size_t before = logCount(run.log, line);
        return run.pointer->tapCentre(at) && waitForLogCount(run.log, line, before + 1, 60s);
    };

    // MENU: the menu is current and the window shows it.
    ASSERT_TRUE(tapThenWait(layout.menuButton(), menuShown)) << navtest::read_text(run.log);
    std::optional<Picture> menu;
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::this_thread::sleep_for(100ms);
        menu = windowPicture(run.folder);
        if (menu && differingPixels(*map, *menu) > map->rgb.size() / 10) break;
    }
    ASSERT_TRUE(menu);
    EXPECT_GT(differingPixels(*map, *menu), map->rgb.size() / 10) << "the window shows something else than the map";

    // Back on the top level returns to the map.
    EXPECT_TRUE(tapThenWait(barCell(W, H, 0), "CBaseApp::unwindRoot(null) end")) << navtest::read_text(run.log);

    // MENU, Quit: the quit dialog; No: the menu again.
    ASSERT_TRUE(tapThenWait(layout.menuButton(), menuShown)) << navtest::read_text(run.log);
    ASSERT_TRUE(tapThenWait(barCell(W, H, 3), quitShown)) << navtest::read_text(run.log);
    // The question box is the middle half of the screen; No sits under its
    // right quarter and Yes under its left, at three quarters of its height.
    const float boxX = 0.25f * W, boxY = 0.25f * H, boxW = 0.5f * W, boxH = 0.5f * H;
    const zozodi::CRectF no{boxX + 0.75f * boxW, boxY + 0.75f * boxH, 0, 0};
    const zozodi::CRectF yes{boxX + 0.25f * boxW, boxY + 0.75f * boxH, 0, 0};
    EXPECT_TRUE(tapThenWait(no, "CBaseApp::leaveRoot(null) end")) << navtest::read_text(run.log);

    // Quit, then Yes: the program ends cleanly and saves the settings, and
    // the menu's Trip computer beneath Yes never opens.
    ASSERT_TRUE(tapThenWait(barCell(W, H, 3), quitShown)) << navtest::read_text(run.log);
    ASSERT_TRUE(run.pointer->tapCentre(yes));
    EXPECT_EQ(run.program->wait(60s), 0) << navtest::read_text(run.dir.path() / "out.txt");
    EXPECT_NE(navtest::read_text(run.log).find("settings saved"), std::string::npos) << navtest::read_text(run.log);
    EXPECT_EQ(navtest::read_text(run.log).find("activate(zozodi.root.trip_computer"), std::string::npos)
        << navtest::read_text(run.log);
}

}  // namespace
}  // namespace demotest
