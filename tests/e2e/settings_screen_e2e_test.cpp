// The settings screen in the program's window: MENU, "Settings", a tap on
// the volume level, the route and traffic pages and back, the list of
// further pages and back, then To map. Taps go through the X server to the
// window at the places the pages' layouts give; the pages reached are read
// from the log, the volume from the stored settings afterwards.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "e2e/demo_folder.h"
#include "e2e/window_pointer.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/program_process.h"
#include "support/remote_control_client.h"
#include "support/wait_for.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/device/AppShell.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/MainSettings.h"

namespace demotest {
namespace {

size_t logCount(const fs::path& log, const std::string& text) {
    const std::string all = navtest::read_text(log);
    size_t n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) ++n;
    return n;
}

// The `count`th line holding `text`, then a paint after it: a tap before
// the page's first paint finds no button yet.
bool shownAfter(const fs::path& log, const std::string& text, size_t count) {
    return navtest::wait_for(
        [&] {
            const std::string all = navtest::read_text(log);
            size_t at = std::string::npos, n = 0;
            for (size_t p = all.find(text); p != std::string::npos; p = all.find(text, p + text.size())) {
                at = p;
                ++n;
            }
            return n >= count && all.find("CBaseApp::draw()", at) != std::string::npos;
        },
        90s);
}

// Taps and waits for the next `line` (one more than before the tap) with a
// paint after it.
bool tapTo(const WindowPointer& pointer, const zozodi::CRectF& r, const fs::path& log, const std::string& line) {
    const size_t before = logCount(log, line);
    return pointer.tapCentre(r) && shownAfter(log, line, before + 1);
}

zozodi::CRectF barCell(float W, float H, int index) {
    return {W * 0.25f * float(index), H - 0.12f * H, W * 0.25f, 0.12f * H};
}

// The main menu's "T_ID_SETTINGS": the sixth of its buttons, which fill two
// columns of four rows column by column.
zozodi::CRectF menuSettingsButton(float W, float H) {
    const float s = 0.02f * H, top = 0.09f * H, height = 0.88f * H - top;
    const zozodi::CRectF grid{4 * s, top + s, W - 8 * s, height - 2 * s};
    const float bw = (grid.width - s) * 0.5f, bh = (grid.height - 3 * s) / 4;
    return {grid.x + bw + s, grid.y + (bh + s), bw, bh};
}

// The settings main page: the volume level at the left, and to the right
// of the three levels the traffic, day/night, languages and route buttons.
struct MainPage {
    zozodi::CRectF volume, jams, languages, route;
    MainPage(float W, float H) {
        const float m = 0.02f * H, top = 0.09f * H + m, barTop = H - 0.12f * H;
        volume = {m, top, 0.2f * W, barTop - top - m};
        const float left = m + 3 * (volume.width + m);
        jams = {left, top, W - left - m, 0.25f * volume.height - 0.75f * m};
        languages = jams;
        languages.y += 2 * (jams.height + m);
        route = languages;
        route.y += jams.height + m;
    }
};

int storedVolume(const fs::path& folder) {
    navtest::AppDirectoryGuard guard;
    platform::set_app_directory(folder.string());
    zozodi::CProfile profile;
    profile.Init(zozodi::CPath("settings.db"));
    zozodi::MainSettings settings(profile);
    return settings.existsInProfile() ? settings.getVolume() : -1;
}

TEST(SettingsScreenUnderXvfb, MainPageItsPagesAndTheList) {
    if (const std::string missing = windowTestMissing(); !missing.empty())
        GTEST_SKIP() << missing << " (ctest -R SettingsScreen.UnderXvfb)";
    navtest::TempDir dir;
    const fs::path folder = copyDemoFolder(dir);
    const fs::path log = folder / "zozodi.log";
    const int volumeBefore = fs::exists(folder / "settings.db") ? storedVolume(folder) : -1;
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
    const MainPage page(W, H);
    const std::string mainPage = "try enter zozodi.frame.state.settings.main";

    ASSERT_TRUE(tapTo(pointer, layout.menuButton(), log, "activate(zozodi.root.mainmenu")) << navtest::read_text(log);
    ASSERT_TRUE(tapTo(pointer, menuSettingsButton(W, H), log, "activate(zozodi.root.settings.main"))
        << navtest::read_text(log);

    // The volume level at two thirds of its height: stored on release.
    ASSERT_TRUE(pointer.tapCentre({page.volume.x, page.volume.y + page.volume.height * 2 / 3, page.volume.width, 0}));

    ASSERT_TRUE(tapTo(pointer, page.route, log, "try enter zozodi.state.settings.route")) << navtest::read_text(log);
    ASSERT_TRUE(tapTo(pointer, barCell(W, H, 0), log, mainPage)) << navtest::read_text(log);
    ASSERT_TRUE(tapTo(pointer, page.jams, log, "try enter zozodi.frame.state.jamsettings.main"))
        << navtest::read_text(log);
    ASSERT_TRUE(tapTo(pointer, barCell(W, H, 0), log, mainPage)) << navtest::read_text(log);
    ASSERT_TRUE(tapTo(pointer, barCell(W, H, 3), log, "try enter zozodi.frame.state.settings.list"))
        << navtest::read_text(log);
    ASSERT_TRUE(tapTo(pointer, barCell(W, H, 0), log, mainPage)) << navtest::read_text(log);

    // To map: the screens are unwound to the map.
    ASSERT_TRUE(tapTo(pointer, barCell(W, H, 1), log, "CBaseApp::unwindRoot(null) end")) << navtest::read_text(log);

    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(60s), 0) << navtest::read_text(dir.path() / "out.txt");
    ASSERT_TRUE(fs::exists(folder / "settings.db"));
    const int volumeAfter = storedVolume(folder);
    EXPECT_NE(volumeAfter, -1);
    EXPECT_NE(volumeAfter, volumeBefore) << "the volume tap stored nothing";
}

}  // namespace
}  // namespace demotest
