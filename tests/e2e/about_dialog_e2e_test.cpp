// The About dialog in the program's window: MENU, the menu bar's About, the
// licence page and back, back to the menu, to the map; then Ctrl+A on the
// map opens the dialog again, and its Back returns to the map. Taps and
// keys go through the X server to the window.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "e2e/demo_folder.h"
#include "e2e/window_run.h"
#include "support/command_run.h"
#include "support/program_process.h"
#include "support/remote_control_client.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/device/AppShell.h"

namespace demotest {
namespace {

// Ctrl+A sent to the window, as the desktop's keyboard would.
bool ctrlA(const std::string& title) {
    const std::string command = "xdotool search --sync --onlyvisible --name '" + title +
                                "' keydown --window %1 Control_L key --window %1 a keyup --window %1 Control_L";
    return navtest::run_command(command).status == 0;
}

TEST(AboutDialogUnderXvfb, FromTheMenuThroughTheLicenceAndByCtrlA) {
    if (const std::string missing = windowTestMissing(); !missing.empty())
        GTEST_SKIP() << missing << " (ctest -R AboutDialog.UnderXvfb)";
    WindowRun run;
    ASSERT_NO_FATAL_FAILURE(run.start());
    const float W = run.W, H = run.H;
    const zozodi::AppLayout layout(W, H);

    // MENU, About: the dialog's main page.
    ASSERT_TRUE(run.pointer->tapCentre(layout.menuButton()));
    ASSERT_TRUE(waitForLog(run.log, "activate(zozodi.root.mainmenu", 60s)) << navtest::read_text(run.log);
    ASSERT_TRUE(run.pointer->tapCentre(barCell(W, H, 2)));
    ASSERT_TRUE(waitForLog(run.log, "activate(zozodi.root.about", 60s)) << navtest::read_text(run.log);

    // Licence: the licence page; Back: the main page again.
    ASSERT_TRUE(run.pointer->tapCentre(barCell(W, H, 3)));
    ASSERT_TRUE(waitForLog(run.log, "next state zozodi.frame.state.about.license", 60s)) << navtest::read_text(run.log);
    ASSERT_TRUE(run.pointer->tapCentre(barCell(W, H, 0)));
    ASSERT_TRUE(waitForLog(run.log, "try enter zozodi.frame.state.about.main", 60s)) << navtest::read_text(run.log);

    // Back: the menu; To map: the map.
    const size_t menus = logCount(run.log, "activate(zozodi.root.mainmenu");
    const size_t leaves = logCount(run.log, "CBaseApp::leaveRoot(null) end");
    ASSERT_TRUE(run.pointer->tapCentre(barCell(W, H, 0)));
    ASSERT_TRUE(waitForLogCount(run.log, "CBaseApp::leaveRoot(null) end", leaves + 1, 60s))
        << navtest::read_text(run.log);
    EXPECT_EQ(logCount(run.log, "activate(zozodi.root.mainmenu"), menus) << "the menu comes back, not anew";
    const size_t unwinds = logCount(run.log, "CBaseApp::unwindRoot(null) end");
    ASSERT_TRUE(run.pointer->tapCentre(barCell(W, H, 1)));
    ASSERT_TRUE(waitForLogCount(run.log, "CBaseApp::unwindRoot(null) end", unwinds + 1, 60s))
        << navtest::read_text(run.log);

    // Ctrl+A on the map: the dialog again, no system box; Back: the map.
    const size_t abouts = logCount(run.log, "activate(zozodi.root.about");
    ASSERT_TRUE(ctrlA(zozodi::shellWindowTitle));
    ASSERT_TRUE(waitForLogCount(run.log, "activate(zozodi.root.about", abouts + 1, 60s)) << navtest::read_text(run.log);
    EXPECT_NE(navtest::read_text(run.log).find("the About dialog entered"), std::string::npos);
    const size_t backs = logCount(run.log, "CBaseApp::leaveRoot(null) end");
    ASSERT_TRUE(run.pointer->tapCentre(barCell(W, H, 0)));
    ASSERT_TRUE(waitForLogCount(run.log, "CBaseApp::leaveRoot(null) end", backs + 1, 60s))
        << navtest::read_text(run.log);
    const std::string all = navtest::read_text(run.log);
    const size_t lastLeave = all.rfind("CBaseApp::leaveRoot(null) begin");
    ASSERT_NE(lastLeave, std::string::npos);
    EXPECT_NE(all.find("popStack() end(zozodi.root.navcore)", lastLeave), std::string::npos) << "back on the map";

    run.program->signal(SIGTERM);
    EXPECT_EQ(run.program->wait(60s), 0) << navtest::read_text(run.dir.path() / "out.txt");
}

}  // namespace
}  // namespace demotest
