// The GPS source screen in the program's window: from the main menu it
// shows the running replay's information page with the used satellites in
// the sky plot; button 4 stops the replay and shows its settings page, and
// again drops it for the provider list, whose arrow steps to the next one; back on the map the remembered
// replay runs again. The replay page picks its file through the file-open
// dialog and starts the replay at another speed; the serial receiver's page
// searches every port. Every tap goes through the X server to the window, at
// the places the screens' layouts give.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "e2e/demo_folder.h"
#include "e2e/window_run.h"
#include "framework/recording_graph_context.h"
#include "support/program_process.h"
#include "support/remote_control_client.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/device/AppShell.h"
#include "zozodi/device/SingleInstance.h"
#include "zozodi/locationscreens/CLocationProviderListDrawer.h"
#include "zozodi/locationscreens/CNMEAInfoDrawer.h"
#include "zozodi/locationscreens/GpsSerialSettingsPage.h"
#include "zozodi/locationscreens/NMEAfileSettingsPage.h"
#include "zozodi/settings/COpenFileDrawer.h"

namespace demotest {
namespace {

// The text after the last occurrence of `head` up to the end of its line.
std::string lastAfter(const fs::path& log, const std::string& head) {
    const std::string all = navtest::read_text(log);
    const size_t at = all.rfind(head);
    if (at == std::string::npos) return std::string();
    const size_t from = at + head.size();
    return all.substr(from, all.find('\n', from) - from);
}

double differingShare(const Picture& a, const Picture& b) {
    if (a.rgb.size() != b.rgb.size()) return 1.0;
    size_t n = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) n += channel_diff(a.rgb[i], b.rgb[i]) > 24;
    return double(n) / double(a.rgb.size());
}

// Pixels of pure green (within a few levels) inside a rectangle of pixels.
int greenPixels(const Picture& p, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x) n += channel_diff(p.at(x, y), 0x00FF00) <= 8;
    return n;
}

// The main menu's "T_ID_GPS" button: the fifth of the eight, filled in
// by columns into two columns of four rows, so the top of the second.
zozodi::CRectF menuGpsButton(float W, float H) {
    const float s = 0.02f * H, top = 0.09f * H, height = 0.88f * H - top;
    const zozodi::CRectF grid{4 * s, top + s, W - 8 * s, height - 2 * s};
    const float bw = (grid.width - s) * 0.5f, bh = (grid.height - 3 * s) / 4;
    return {grid.x + bw + s, grid.y, bw, bh};
}

// The entries the file-open dialog listed last, in the order it lists them.
std::vector<std::string> lastListing(const fs::path& log) {
    const std::string all = navtest::read_text(log);
    const std::string head = "COpenFileFSM::getFileList -> ";
    std::vector<std::string> entries;
    size_t at = all.rfind("COpenFileFSM::getFileList path = ");
    if (at == std::string::npos) return entries;
    for (at = all.find(head, at); at != std::string::npos; at = all.find(head, at)) {
        at += head.size();
        entries.push_back(all.substr(at, all.find('\n', at) - at));
    }
    return entries;
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(GpsScreensUnderXvfb, TheSourceScreenShowsTheReplayAndTheProviderList) {
    if (const std::string missing = windowTestMissing(); !missing.empty())
        GTEST_SKIP() << missing << " (ctest -R GpsScreens.UnderXvfb)";
    WindowRun run;
    ASSERT_NO_FATAL_FAILURE(run.start());
    const float W = run.W, H = run.H;
    const float pxX = run.pxX, pxY = run.pxY;
    const zozodi::AppLayout layout(W, H);
    const zozodi::CRectF band{0, 0.09f * H, W, 0.79f * H};

    // MENU, then "T_ID_GPS": the replay's information page.
    ASSERT_TRUE(run.pointer->tapCentre(layout.menuButton()));
    ASSERT_TRUE(waitForLog(run.log, "activate(zozodi.root.mainmenu", 60s)) << navtest::read_text(run.log);
    ASSERT_TRUE(run.pointer->tapCentre(menuGpsButton(W, H)));
    ASSERT_TRUE(waitForLog(run.log, "page zozodi.drawer.nmeainfo", 60s)) << navtest::read_text(run.log);

    // The used satellites of the replay: green dots inside the rose.
    const zozodi::CRectF rose = zozodi::CNMEAInfoDrawer::computeLayout(band).roseSquare;
    const int x0 = int(rose.x * pxX), y0 = int(rose.y * pxY);
    const int x1 = int((rose.x + rose.width) * pxX), y1 = int((rose.y + rose.height) * pxY);
    int green = 0;
    for (int attempt = 0; attempt < 100 && green == 0; ++attempt) {
        std::this_thread::sleep_for(100ms);
        if (std::optional<Picture> shot = windowPicture(run.folder)) green = greenPixels(*shot, x0, y0, x1, y1);
    }
    EXPECT_GT(green, 0) << "no used satellite in the sky plot";

    // Button 4: the replay stops and its settings page shows; button 4
    // again drops the provider, and the list shows the first provider.
    ASSERT_TRUE(run.pointer->tapCentre(barCell(W, H, 3)));
    ASSERT_TRUE(waitForLog(run.log, "page zozodi.framedrawer.NMEAfileSettingsDrawer", 60s))
        << navtest::read_text(run.log);
    const size_t stopsBefore = logCount(run.log, "page zozodi.drawer.LocationProviderListDrawer");
    ASSERT_TRUE(run.pointer->tapCentre(barCell(W, H, 3)));
    ASSERT_TRUE(waitForLogCount(run.log, "page zozodi.drawer.LocationProviderListDrawer", stopsBefore + 1, 60s))
        << navtest::read_text(run.log);
    ASSERT_TRUE(waitForLog(run.log, "CLocationProviderListFSM: shows ", 30s)) << navtest::read_text(run.log);
    const std::string first = lastAfter(run.log, "CLocationProviderListFSM: shows ");

    // The arrow: the next provider.
    zozodi::CLocationProviderListDrawer list;
    frametest::RecordingGraphContext gc;
    list.draw(band, gc);
    const size_t shows = logCount(run.log, "CLocationProviderListFSM: shows ");
    ASSERT_TRUE(run.pointer->tapCentre(list.arrowRect()));
    ASSERT_TRUE(waitForLogCount(run.log, "CLocationProviderListFSM: shows ", shows + 1, 30s))
        << navtest::read_text(run.log);
    EXPECT_NE(lastAfter(run.log, "CLocationProviderListFSM: shows "), first);

    // "T_ID_TO_MAP": the map again, where the remembered replay runs.
    const size_t unwinds = logCount(run.log, "CBaseApp::unwindRoot(null) end");
    ASSERT_TRUE(run.pointer->tapCentre(barCell(W, H, 1)));
    ASSERT_TRUE(waitForLogCount(run.log, "CBaseApp::unwindRoot(null) end", unwinds + 1, 60s))
        << navtest::read_text(run.log);
    // The first picture may still be the GPS screen's: the map has moved
    // when several successive pictures differ, not only the first pair.
    std::optional<Picture> previous = windowPicture(run.folder);
    ASSERT_TRUE(previous);
    int moves = 0;
    const auto until = std::chrono::steady_clock::now() + navtest::patient(10s);
    while (moves < 3 && std::chrono::steady_clock::now() < until) {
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

TEST(GpsScreensUnderXvfb, TheReplayPageAndTheSerialPage) {
    if (const std::string missing = windowTestMissing(); !missing.empty())
        GTEST_SKIP() << missing << " (ctest -R GpsPages.UnderXvfb)";
    WindowRun run;
    ASSERT_NO_FATAL_FAILURE(run.start());
    const float W = run.W, H = run.H;
    const zozodi::AppLayout layout(W, H);
    const zozodi::CRectF band{0, 0.09f * H, W, 0.79f * H};
    frametest::RecordingGraphContext gc;

    // MENU, "T_ID_GPS", button 4 ("T_ID_SETTINGS"): the replay page.
    ASSERT_TRUE(run.pointer->tapCentre(layout.menuButton()));
    ASSERT_TRUE(waitForLog(run.log, "activate(zozodi.root.mainmenu", 60s)) << navtest::read_text(run.log);
    ASSERT_TRUE(run.pointer->tapCentre(menuGpsButton(W, H)));
    ASSERT_TRUE(waitForLog(run.log, "page zozodi.drawer.nmeainfo", 60s)) << navtest::read_text(run.log);
    ASSERT_TRUE(run.pointer->tapCentre(barCell(W, H, 3)));
    ASSERT_TRUE(waitForLog(run.log, "CNMEAfileSettingsFSM: shows the replay page", 60s)) << navtest::read_text(run.log);
    zozodi::CNMEAfileSettingsDrawer replayPage;
    replayPage.draw(band, gc);
    const zozodi::CRectF browse = replayPage.hitRect(zozodi::CNMEAfileSettingsDrawer::browseButton);

    // Browse: the file-open dialog; its Back returns to the page without
    // an answer.
    const char* const dialogShown = "activate(zozodi.file_open.root";
    const char* const listShown = "next state zozodi.frame.state.filefound";
    ASSERT_TRUE(run.pointer->tapCentre(browse));
    ASSERT_TRUE(waitForLogCount(run.log, dialogShown, 1, 60s)) << navtest::read_text(run.log);
    ASSERT_TRUE(waitForLogCount(run.log, listShown, 1, 60s)) << navtest::read_text(run.log);
    const float Wf = W, Hf = H;
    zozodi::COpenFileDrawer dialog;
    dialog.setFileList(std::vector<zozodi::CString>(zozodi::COpenFileDrawer::kItemsPerPage, zozodi::CString("x")));
    dialog.draw({0, 0, Wf, Hf}, gc);
    const size_t backs = logCount(run.log, "CBaseApp::leaveRoot(null) end");
    ASSERT_TRUE(run.pointer->tapCentre(dialog.buttonCell(zozodi::COpenFileDrawer::slotBack)));
    ASSERT_TRUE(waitForLogCount(run.log, "CBaseApp::leaveRoot(null) end", backs + 1, 60s))
        << navtest::read_text(run.log);
    EXPECT_EQ(logCount(run.log, "CNMEAfileSettingsFSM: takes the file"), 0u);

    // Browse again and pick the demo drive: the page takes it.
    ASSERT_TRUE(run.pointer->tapCentre(browse));
    ASSERT_TRUE(waitForLogCount(run.log, dialogShown, 2, 60s)) << navtest::read_text(run.log);
    ASSERT_TRUE(waitForLogCount(run.log, listShown, 2, 60s)) << navtest::read_text(run.log);
    const std::vector<std::string> listed = lastListing(run.log);
    const auto drive = std::find_if(listed.begin(), listed.end(), [](const std::string& e) { return endsWith(e, "demo.nm"); });
    ASSERT_NE(drive, listed.end()) << navtest::read_text(run.log);
    for (const std::string& entry : listed) EXPECT_TRUE(!endsWith(entry, ".props")) << entry << ": not a replay file";
    const int32_t index = int32_t(drive - listed.begin());
    ASSERT_LT(index, zozodi::COpenFileDrawer::kItemsPerPage) << "the demo drive is not on the first page";
    ASSERT_TRUE(run.pointer->tapCentre(dialog.tileRect(index)));
    ASSERT_TRUE(waitForLog(run.log, "CNMEAfileSettingsFSM: takes the file", 60s)) << navtest::read_text(run.log);
    EXPECT_TRUE(endsWith(lastAfter(run.log, "CNMEAfileSettingsFSM: takes the file "), "demo.nm"));

    // The "2" speed button, then connect: the replay of the demo drive at
    // twice its speed, and the information page.
    const size_t infos = logCount(run.log, "page zozodi.drawer.nmeainfo");
    ASSERT_TRUE(run.pointer->tapCentre(replayPage.hitRect(5)));
    ASSERT_TRUE(run.pointer->tapCentre(replayPage.hitRect(zozodi::CNMEAfileSettingsDrawer::connectButton)));
    ASSERT_TRUE(waitForLog(run.log, "CNMEAfileSettingsFSM: connects ", 60s)) << navtest::read_text(run.log);
    EXPECT_TRUE(endsWith(lastAfter(run.log, "CNMEAfileSettingsFSM: connects "), "demo.nm at 2"))
        << lastAfter(run.log, "CNMEAfileSettingsFSM: connects ");
    ASSERT_TRUE(waitForLogCount(run.log, "page zozodi.drawer.nmeainfo", infos + 1, 60s)) << navtest::read_text(run.log);

    // Button 4 twice: the replay stops, then the provider list.
    const size_t pages = logCount(run.log, "CNMEAfileSettingsFSM: shows the replay page");
    ASSERT_TRUE(run.pointer->tapCentre(barCell(W, H, 3)));
    ASSERT_TRUE(waitForLogCount(run.log, "CNMEAfileSettingsFSM: shows the replay page", pages + 1, 60s))
        << navtest::read_text(run.log);
    const size_t lists = logCount(run.log, "page zozodi.drawer.LocationProviderListDrawer");
    ASSERT_TRUE(run.pointer->tapCentre(barCell(W, H, 3)));
    ASSERT_TRUE(waitForLogCount(run.log, "page zozodi.drawer.LocationProviderListDrawer", lists + 1, 60s))
        << navtest::read_text(run.log);

    // The arrow until the serial receiver shows, then Connect: its page.
    zozodi::CLocationProviderListDrawer list;
    list.draw(band, gc);
    const auto serialShown = [&] {
        const std::string shown = lastAfter(run.log, "CLocationProviderListFSM: shows ");
        return shown.find("(zozodi.locationprovider.NMEAcomm)") != std::string::npos;
    };
    for (int step = 0; step < 8 && !serialShown(); ++step) {
        const size_t shows = logCount(run.log, "CLocationProviderListFSM: shows ");
        ASSERT_TRUE(run.pointer->tapCentre(list.arrowRect()));
        ASSERT_TRUE(waitForLogCount(run.log, "CLocationProviderListFSM: shows ", shows + 1, 30s))
            << navtest::read_text(run.log);
    }
    ASSERT_TRUE(serialShown()) << navtest::read_text(run.log);
    ASSERT_TRUE(run.pointer->tapCentre(list.connectRect()));
    ASSERT_TRUE(waitForLog(run.log, "CGPSSettingsState: shows the serial port page", 60s))
        << navtest::read_text(run.log);

    // "T_ID_GPS_AUTODETECT": every port at every rate; without a receiver
    // on this machine the search ends in not found and the page is back.
    zozodi::CGPSPortInfoDrawer portPage;
    portPage.draw(band, gc);
    ASSERT_TRUE(run.pointer->tapCentre(portPage.buttonRect));
    ASSERT_TRUE(waitForLog(run.log, "looks at every port at every rate", 60s)) << navtest::read_text(run.log);
    // Each port present is probed at five rates for five seconds each.
    ASSERT_TRUE(waitForLog(run.log, "CFindGPSPortState: search 1 found", 300s)) << navtest::read_text(run.log);
    EXPECT_EQ(lastAfter(run.log, "CFindGPSPortState: search 1 found"), " no receiver")
        << "a receiver answered on this machine";
    ASSERT_TRUE(waitForLog(run.log, "PortNotFound) try enter zozodi.state.frame.gpssettings", 60s))
        << navtest::read_text(run.log);

    // "T_ID_TO_MAP": the map screen.
    const size_t unwinds = logCount(run.log, "CBaseApp::unwindRoot(null) end");
    ASSERT_TRUE(run.pointer->tapCentre(barCell(W, H, 1)));
    ASSERT_TRUE(waitForLogCount(run.log, "CBaseApp::unwindRoot(null) end", unwinds + 1, 60s))
        << navtest::read_text(run.log);
    const std::string all = navtest::read_text(run.log);
    EXPECT_NE(all.find("popStack() end(zozodi.root.navcore)", all.rfind("CBaseApp::unwindRoot(null) begin")),
              std::string::npos)
        << "back on the map";

    run.program->signal(SIGTERM);
    EXPECT_EQ(run.program->wait(60s), 0) << navtest::read_text(run.dir.path() / "out.txt");
}

}  // namespace
}  // namespace demotest
