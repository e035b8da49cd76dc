// The GPS source screen in the program's window: from the main menu it
// shows the running replay's information page with the used satellites in
// the sky plot; button 4 stops the replay and shows its settings page, and
// again drops it for the provider list, whose arrow steps to the next one; back on the map the remembered
// replay runs again. Every tap goes through the X server to the window, at
// the places the screens' layouts give.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "e2e/demo_folder.h"
#include "e2e/window_pointer.h"
#include "framework/recording_graph_context.h"
#include "support/program_process.h"
#include "support/remote_control_client.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/device/AppShell.h"
#include "zozodi/device/SingleInstance.h"
#include "zozodi/locationscreens/CLocationProviderListDrawer.h"
#include "zozodi/locationscreens/CNMEAInfoDrawer.h"

namespace demotest {
namespace {

size_t logCount(const fs::path& log, const std::string& text) {
    const std::string all = navtest::read_text(log);
    size_t n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) ++n;
    return n;
}

bool waitForLogCount(const fs::path& log, const std::string& text, size_t count, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (logCount(log, text) >= count) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// The text after the last occurrence of `head` up to the end of its line.
std::string lastAfter(const fs::path& log, const std::string& head) {
    const std::string all = navtest::read_text(log);
    const size_t at = all.rfind(head);
    if (at == std::string::npos) return std::string();
    const size_t from = at + head.size();
    return all.substr(from, all.find('\n', from) - from);
}

std::optional<Picture> windowPicture(const fs::path& folder) {
    const std::string reply = zozodi::SingleInstance::send(folder.string(), "screenshot", 10000);
    if (reply.rfind("ok ", 0) != 0) return std::nullopt;
    return read_png(reply.substr(3));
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

zozodi::CRectF barCell(float W, float H, int index) {
    return {W * 0.25f * float(index), H - 0.12f * H, W * 0.25f, 0.12f * H};
}

// The main menu's "T_ID_GPS" button: the fifth of the six in two columns
// of three, on a grid between the title strip and the bar sized for three
// and a half rows and centred.
zozodi::CRectF menuGpsButton(float W, float H) {
    const float s = 0.02f * H;
    const float top = 0.09f * H, bar = H - 0.12f * H;
    const zozodi::CRectF grid{4 * s, top + s, W - 8 * s, bar - top - 2 * s};
    const float bw = (grid.width - s) * 0.5f;
    const float bh = (grid.height - 2.5f * s) / 3.5f;
    const float y0 = grid.y + 0.25f * bh;
    return {grid.x + bw + s, y0 + bh + s, bw, bh};
}

TEST(GpsScreensUnderXvfb, TheSourceScreenShowsTheReplayAndTheProviderList) {
    if (const std::string missing = windowTestMissing(); !missing.empty())
        GTEST_SKIP() << missing << " (ctest -R GpsScreens.UnderXvfb)";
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
    const float pxX = size["pixelWidth"].asFloat() / W, pxY = size["pixelHeight"].asFloat() / H;
    const zozodi::AppLayout layout(W, H);
    const zozodi::CRectF band{0, 0.09f * H, W, 0.79f * H};

    // MENU, then "T_ID_GPS": the replay's information page.
    ASSERT_TRUE(pointer.tapCentre(layout.menuButton()));
    ASSERT_TRUE(waitForLog(log, "activate(zozodi.root.mainmenu", 60s)) << navtest::read_text(log);
    ASSERT_TRUE(pointer.tapCentre(menuGpsButton(W, H)));
    ASSERT_TRUE(waitForLog(log, "page zozodi.drawer.nmeainfo", 60s)) << navtest::read_text(log);

    // The used satellites of the replay: green dots inside the rose.
    const zozodi::CRectF rose = zozodi::CNMEAInfoDrawer::computeLayout(band).roseSquare;
    const int x0 = int(rose.x * pxX), y0 = int(rose.y * pxY);
    const int x1 = int((rose.x + rose.width) * pxX), y1 = int((rose.y + rose.height) * pxY);
    int green = 0;
    for (int attempt = 0; attempt < 100 && green == 0; ++attempt) {
        std::this_thread::sleep_for(100ms);
        if (std::optional<Picture> shot = windowPicture(folder)) green = greenPixels(*shot, x0, y0, x1, y1);
    }
    EXPECT_GT(green, 0) << "no used satellite in the sky plot";

    // Button 4: the replay stops and its settings page shows; button 4
    // again drops the provider, and the list shows the first provider.
    ASSERT_TRUE(pointer.tapCentre(barCell(W, H, 3)));
    ASSERT_TRUE(waitForLog(log, "page zozodi.framedrawer.NMEAfileSettingsDrawer", 60s)) << navtest::read_text(log);
    const size_t stopsBefore = logCount(log, "page zozodi.drawer.LocationProviderListDrawer");
    ASSERT_TRUE(pointer.tapCentre(barCell(W, H, 3)));
    ASSERT_TRUE(waitForLogCount(log, "page zozodi.drawer.LocationProviderListDrawer", stopsBefore + 1, 60s))
        << navtest::read_text(log);
    ASSERT_TRUE(waitForLog(log, "CLocationProviderListFSM: shows ", 30s)) << navtest::read_text(log);
    const std::string first = lastAfter(log, "CLocationProviderListFSM: shows ");

    // The arrow: the next provider.
    zozodi::CLocationProviderListDrawer list;
    frametest::RecordingGraphContext gc;
    list.draw(band, gc);
    const size_t shows = logCount(log, "CLocationProviderListFSM: shows ");
    ASSERT_TRUE(pointer.tapCentre(list.arrowRect()));
    ASSERT_TRUE(waitForLogCount(log, "CLocationProviderListFSM: shows ", shows + 1, 30s)) << navtest::read_text(log);
    EXPECT_NE(lastAfter(log, "CLocationProviderListFSM: shows "), first);

    // "T_ID_TO_MAP": the map again, where the remembered replay runs.
    const size_t unwinds = logCount(log, "CBaseApp::unwindRoot(null) end");
    ASSERT_TRUE(pointer.tapCentre(barCell(W, H, 1)));
    ASSERT_TRUE(waitForLogCount(log, "CBaseApp::unwindRoot(null) end", unwinds + 1, 60s)) << navtest::read_text(log);
    // The first picture may still be the GPS screen's: the map has moved
    // when several successive pictures differ, not only the first pair.
    std::optional<Picture> previous = windowPicture(folder);
    ASSERT_TRUE(previous);
    int moves = 0;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (moves < 3 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(500ms);
        std::optional<Picture> now = windowPicture(folder);
        if (!now) continue;
        moves += differingShare(*previous, *now) > 0.02;
        previous = now;
    }
    EXPECT_GE(moves, 3) << "the map did not move within 10 s";

    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(60s), 0) << navtest::read_text(dir.path() / "out.txt");
}

}  // namespace
}  // namespace demotest
