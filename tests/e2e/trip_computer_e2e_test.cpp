// The trip computer in the program's window: MENU, then "Trip computer";
// while the demo drive replays, the speed and trip panels change; Reset
// logs the reset and changes the trip panel at once; To map shows the map
// again, which follows the drive. Taps go through the X server to the
// window, at the places the screens' layouts give.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "e2e/demo_folder.h"
#include "e2e/window_run.h"
#include "support/program_process.h"
#include "support/remote_control_client.h"
#include "support/wait_for.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/device/AppShell.h"
#include "zozodi/device/SingleInstance.h"
#include "zozodi/locationscreens/CRouteInfoDrawer.h"

namespace demotest {
namespace {

double differingShare(const Picture& a, const Picture& b) {
    if (a.rgb.size() != b.rgb.size()) return 1.0;
    size_t n = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) n += channel_diff(a.rgb[i], b.rgb[i]) > 24;
    return double(n) / double(a.rgb.size());
}

// Pixels that differ between two pictures inside a rectangle of millimetres.
int differingPixels(const Picture& a, const Picture& b, const zozodi::CRectF& r, float pxX, float pxY) {
    if (a.width != b.width || a.height != b.height) return -1;
    int n = 0;
    for (int y = std::max(0, int(r.y * pxY)); y < std::min(a.height, int((r.y + r.height) * pxY)); ++y)
        for (int x = std::max(0, int(r.x * pxX)); x < std::min(a.width, int((r.x + r.width) * pxX)); ++x)
            n += channel_diff(a.at(x, y), b.at(x, y)) > 24;
    return n;
}

// The main menu's "T_ID_TRIP_COMPUTER": the third of its buttons, which
// fill two columns of four rows column by column.
zozodi::CRectF menuTripButton(float W, float H) {
    const float s = 0.02f * H, top = 0.09f * H, height = 0.88f * H - top;
    const zozodi::CRectF grid{4 * s, top + s, W - 8 * s, height - 2 * s};
    const float bw = (grid.width - s) * 0.5f, bh = (grid.height - 3 * s) / 4;
    return {grid.x, grid.y + 2 * (bh + s), bw, bh};
}

TEST(TripComputerUnderXvfb, DriveResetAndBackToTheMap) {
    if (const std::string missing = windowTestMissing(); !missing.empty())
        GTEST_SKIP() << missing << " (ctest -R TripComputer.UnderXvfb)";
    WindowRun run;
    ASSERT_NO_FATAL_FAILURE(run.start());
    const float W = run.W, H = run.H;
    const float pxX = run.pxX, pxY = run.pxY;
    const zozodi::AppLayout layout(W, H);

    // MENU, then "T_ID_TRIP_COMPUTER".
    ASSERT_TRUE(run.pointer->tapCentre(layout.menuButton()));
    ASSERT_TRUE(waitForLog(run.log, "activate(zozodi.root.mainmenu", 60s)) << navtest::read_text(run.log);
    ASSERT_TRUE(run.pointer->tapCentre(menuTripButton(W, H)));
    ASSERT_TRUE(waitForLog(run.log, "CRouteInfoState: shown, route mode ", 60s)) << navtest::read_text(run.log);
    const bool routeMode =
        navtest::read_text(run.log).find("CRouteInfoState: shown, route mode 1") != std::string::npos;
    const auto page = zozodi::CRouteInfoDrawer::computeLayout({0, 0, W, H}, H, routeMode);

    // The replayed drive moves: the speed and trip panels change.
    std::optional<Picture> first;
    ASSERT_TRUE(navtest::wait_for([&] { return (first = windowPicture(run.folder)).has_value(); }, 20s));
    int speedChanges = 0, tripChanges = 0;
    const auto until = std::chrono::steady_clock::now() + navtest::patient(30s);
    while ((speedChanges <= 0 || tripChanges <= 0) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(3s);
        std::optional<Picture> later = windowPicture(run.folder);
        if (!later) continue;
        speedChanges = differingPixels(*first, *later, page.speed, pxX, pxY);
        tripChanges = differingPixels(*first, *later, page.trip, pxX, pxY);
    }
    EXPECT_GT(speedChanges, 0) << "the speed panel did not change";
    EXPECT_GT(tripChanges, 0) << "the trip panel did not change";

    // Reset: logged, and the trip values change at once.
    std::optional<Picture> before = windowPicture(run.folder);
    ASSERT_TRUE(before);
    const size_t resets = logCount(run.log, "CRouteInfoState: trip reset");
    ASSERT_TRUE(run.pointer->tapCentre(barCell(W, H, 2)));
    ASSERT_TRUE(waitForLogCount(run.log, "CRouteInfoState: trip reset", resets + 1, 60s))
        << navtest::read_text(run.log);
    int resetChanges = 0;
    navtest::wait_for(
        [&] {
            std::optional<Picture> now = windowPicture(run.folder);
            resetChanges = now ? differingPixels(*before, *now, page.tripInner, pxX, pxY) : 0;
            return resetChanges > 0;
        },
        10s);
    EXPECT_GT(resetChanges, 0) << "the trip values did not change after the reset";

    // "T_ID_TO_MAP": the map again, following the drive.
    const size_t unwinds = logCount(run.log, "CBaseApp::unwindRoot(null) end");
    ASSERT_TRUE(run.pointer->tapCentre(barCell(W, H, 1)));
    ASSERT_TRUE(waitForLogCount(run.log, "CBaseApp::unwindRoot(null) end", unwinds + 1, 60s))
        << navtest::read_text(run.log);
    std::optional<Picture> previous = windowPicture(run.folder);
    ASSERT_TRUE(previous);
    int moves = 0;
    const auto mapUntil = std::chrono::steady_clock::now() + navtest::patient(10s);
    while (moves < 3 && std::chrono::steady_clock::now() < mapUntil) {
        std::this_thread::sleep_for(500ms);
        std::optional<Picture> now = windowPicture(run.folder);
        if (!now) continue;
        moves += differingShare(*previous, *now) > 0.02;
        previous = now;
    }
    EXPECT_GE(moves, 3) << "the map did not move within 10 s";

    run.program->signal(SIGTERM);
    EXPECT_EQ(run.program->wait(60s), 0) << navtest::read_text(run.dir.path() / "out.txt");
}

}  // namespace
}  // namespace demotest
