// The About dialog in the program's window: MENU, the menu bar's About, the
// licence page and back, back to the menu, to the map; then Ctrl+A on the
// map opens the dialog again, and its Back returns to the map. Taps and
// keys go through the X server to the window.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "e2e/demo_folder.h"
#include "e2e/window_pointer.h"
#include "support/command_run.h"
#include "support/program_process.h"
#include "support/remote_control_client.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/device/AppShell.h"

namespace demotest {
namespace {

// Cell `index` of a page's bar of four (the bottom 0.12 of the screen).
zozodi::CRectF barCell(float W, float H, int index) {
    return {W * 0.25f * float(index), H - 0.12f * H, W * 0.25f, 0.12f * H};
}

// Ctrl+A sent to the window, as the desktop's keyboard would.
bool ctrlA(const std::string& title) {
    const std::string command = "xdotool search --sync --onlyvisible --name '" + title +
                                "' keydown --window %1 Control_L key --window %1 a keyup --window %1 Control_L";
    return navtest::run_command(command).status == 0;
}

TEST(AboutDialogUnderXvfb, FromTheMenuThroughTheLicenceAndByCtrlA) {
    if (const std::string missing = windowTestMissing(); !missing.empty())
        GTEST_SKIP() << missing << " (ctest -R AboutDialog.UnderXvfb)";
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

    // MENU, About: the dialog's main page.
    ASSERT_TRUE(pointer.tapCentre(layout.menuButton()));
    ASSERT_TRUE(waitForLog(log, "activate(zozodi.root.mainmenu", 60s)) << navtest::read_text(log);
    ASSERT_TRUE(pointer.tapCentre(barCell(W, H, 2)));
    ASSERT_TRUE(waitForLog(log, "activate(zozodi.root.about", 60s)) << navtest::read_text(log);

    // Licence: the licence page; Back: the main page again.
    ASSERT_TRUE(pointer.tapCentre(barCell(W, H, 3)));
    ASSERT_TRUE(waitForLog(log, "next state zozodi.frame.state.about.license", 60s)) << navtest::read_text(log);
    ASSERT_TRUE(pointer.tapCentre(barCell(W, H, 0)));
    ASSERT_TRUE(waitForLog(log, "try enter zozodi.frame.state.about.main", 60s)) << navtest::read_text(log);

    // Back: the menu; To map: the map.
    const size_t menus = logCount(log, "activate(zozodi.root.mainmenu");
    const size_t leaves = logCount(log, "CBaseApp::leaveRoot(null) end");
    ASSERT_TRUE(pointer.tapCentre(barCell(W, H, 0)));
    ASSERT_TRUE(waitForLogCount(log, "CBaseApp::leaveRoot(null) end", leaves + 1, 60s)) << navtest::read_text(log);
    EXPECT_EQ(logCount(log, "activate(zozodi.root.mainmenu"), menus) << "the menu comes back, not anew";
    const size_t unwinds = logCount(log, "CBaseApp::unwindRoot(null) end");
    ASSERT_TRUE(pointer.tapCentre(barCell(W, H, 1)));
    ASSERT_TRUE(waitForLogCount(log, "CBaseApp::unwindRoot(null) end", unwinds + 1, 60s)) << navtest::read_text(log);

    // Ctrl+A on the map: the dialog again, no system box; Back: the map.
    const size_t abouts = logCount(log, "activate(zozodi.root.about");
    ASSERT_TRUE(ctrlA(zozodi::shellWindowTitle));
    ASSERT_TRUE(waitForLogCount(log, "activate(zozodi.root.about", abouts + 1, 60s)) << navtest::read_text(log);
    EXPECT_NE(navtest::read_text(log).find("the About dialog entered"), std::string::npos);
    const size_t backs = logCount(log, "CBaseApp::leaveRoot(null) end");
    ASSERT_TRUE(pointer.tapCentre(barCell(W, H, 0)));
    ASSERT_TRUE(waitForLogCount(log, "CBaseApp::leaveRoot(null) end", backs + 1, 60s)) << navtest::read_text(log);
    const std::string all = navtest::read_text(log);
    const size_t lastLeave = all.rfind("CBaseApp::leaveRoot(null) begin");
    ASSERT_NE(lastLeave, std::string::npos);
    EXPECT_NE(all.find("popStack() end(zozodi.root.navcore)", lastLeave), std::string::npos) << "back on the map";

    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(60s), 0) << navtest::read_text(dir.path() / "out.txt");
}

}  // namespace
}  // namespace demotest
