// The settings screen in the program's window: MENU, "Settings", a tap on
// the volume level, the route and traffic pages and back, every entry of
// the list of further pages opened and left again, English chosen on the
// languages page, then To map, and the screen shown again by the remote
// control. Taps go through the X server to the window at the places the
// pages' layouts give; the pages reached are read from the log, the volume
// and the language from the stored settings afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <string>
#include <vector>

#include "e2e/demo_folder.h"
#include "e2e/window_run.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/program_process.h"
#include "support/remote_control_client.h"
#include "support/wait_for.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/device/AppShell.h"
#include "zozodi/device/CDeviceConfig.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/MainSettings.h"

namespace demotest {
namespace {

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

// Taps and waits for a paint after it: for taps that change a page without
// a state change of their own (the list's paging).
bool tapToPaint(const WindowPointer& pointer, const zozodi::CRectF& r, const fs::path& log) {
    return tapTo(pointer, r, log, "CBaseApp::draw()");
}

// The root of the last paint in the log.
std::string lastPaintedRoot(const fs::path& log) {
    const std::string all = navtest::read_text(log), mark = "m_Root is ";
    const size_t at = all.rfind(mark);
    if (at == std::string::npos) return {};
    const size_t from = at + mark.size();
    return all.substr(from, all.find_first_of("\r\n", from) - from);
}

// The list of further pages: two columns of as many rows as fit at 0.24 of
// the screen's height each, paged by the arrows at the right.
struct ListPage {
    zozodi::CRectF grid, down;
    float m = 0, cellWidth = 0, cellHeight = 0;
    uint32_t rows = 1;
    ListPage(float W, float H) {
        m = 0.01f * H;
        const float top = 0.09f * H, barTop = H - 0.12f * H, side = 0.14f * W;
        grid = {m, top + m, W - (side + m), barTop - top - 2 * m};
        rows = std::max(1u, uint32_t(std::floor(grid.height / (0.24f * H))));
        cellWidth = grid.width / 2 - m;
        cellHeight = grid.height / float(rows) - m;
        down = {W - side, barTop - side, side, side};
    }
    uint32_t perPage() const { return 2 * rows; }
    zozodi::CRectF cell(uint32_t index) const {
        const uint32_t p = index % perPage();
        return {grid.x + float(p % 2) * (cellWidth + m), grid.y + float(p / 2) * (cellHeight + m), cellWidth,
                cellHeight};
    }
};

// A row of the languages page: four rows in the middle half of the width.
zozodi::CRectF languageRow(float W, float H, int row) {
    const float m = 0.01f * H, top = 0.09f * H, barTop = 0.88f * H;
    const zozodi::CRectF list{0.25f * W, top + m, 0.5f * W, barTop - top - 0.75f * m};
    const float height = list.height * 0.25f - m;
    return {list.x, list.y + float(row) * (height + m), list.width, height};
}

// The line of a page's state entered on its event.
std::string entered(const std::string& event, const std::string& state) {
    return "handle(" + event + ") try enter " + state;
}

struct Stored {
    int volume = -1, language = -1;
};

Stored storedSettings(const fs::path& folder) {
    navtest::AppDirectoryGuard guard;
    platform::set_app_directory(folder.string());
    zozodi::CProfile profile;
    profile.Init(zozodi::CPath("settings.db"));
    zozodi::MainSettings settings(profile);
    if (!settings.existsInProfile()) return {};
    return {settings.getVolume(), settings.getLanguage()};
}

// Another language than English at the start, so that the choice on the
// languages page changes what is stored.
bool storeLanguage(const fs::path& folder, int index) {
    navtest::AppDirectoryGuard guard;
    platform::set_app_directory(folder.string());
    zozodi::CProfile profile;
    profile.Init(zozodi::CPath("settings.db"));
    zozodi::MainSettings settings(profile);
    settings.setLanguage(index);
    return profile.saveAll();
}

// The languages of the program's folder, in the order of its languages page.
std::vector<std::string> languageLocales(const fs::path& folder) {
    navtest::AppDirectoryGuard guard;
    platform::set_app_directory(folder.string());
    zozodi::CStrResMgr texts;
    texts.init(zozodi::CPath("strres.db"));
    std::vector<std::string> locales;
    for (int i = 0; i < texts.count(); ++i) locales.push_back(texts.localeId(i).str());
    return locales;
}

// The device page is listed only while the device database lists devices.
bool demoListsDevices(const fs::path& folder) {
    navtest::AppDirectoryGuard guard;
    platform::set_app_directory(folder.string());
    zozodi::CDeviceConfig config;
    config.loadDeviceDb(zozodi::CPath(platform::app_directory_device().c_str()));
    return config.getDeviceNames().size() > 0;
}

// One entry of the list of further pages: the log line of what it opens,
// how it is left again and what it leaves in the log then.
struct ListEntry {
    const char* label;
    std::string opened;
    bool ownScreen;  // a screen of its own, left by leaving its root
};

TEST(SettingsScreenUnderXvfb, EveryPageFromTheMainPageAndTheList) {
    if (const std::string missing = windowTestMissing(); !missing.empty())
        GTEST_SKIP() << missing << " (ctest -R SettingsScreen.UnderXvfb)";
    WindowRun run;
    const std::vector<std::string> locales = languageLocales(run.folder);
    const auto english = std::find(locales.begin(), locales.end(), "en_US");
    const auto other = std::find_if(locales.begin(), locales.end(), [](const std::string& l) { return l != "en_US"; });
    ASSERT_TRUE(english != locales.end() && other != locales.end()) << "two languages needed, English among them";
    const int englishRow = int(english - locales.begin());
    ASSERT_LT(englishRow, 4) << "English on the languages page's first page of four rows";
    ASSERT_TRUE(storeLanguage(run.folder, int(other - locales.begin())));
    const int volumeBefore = storedSettings(run.folder).volume;

    const std::string pageState = "zozodi.state.settings.";
    std::vector<ListEntry> entries = {
        {"T_ID_AUTO_SCALE", "activate(zozodi.root.autoscale,", true},
        {"T_ID_SCREEN_SIZE", entered("zozodi.event.screensizeopen", "zozodi.state.frame.wzd.diagset"), false},
        {"T_ID_GPS_TIME_SYNC", entered("zozodi.event.settings.gpstimesync", pageState + "voiceguidanceset"), false},
        {"T_ID_ROUTE_COLOR", entered("zozodi.event.settings.routecolor", pageState + "routecolor"), false},
        {"T_ID_MAP_ICON_SET_SETTINGS", entered("zozodi.event.settings.mapiconset", pageState + "mapiconset"), false},
        {"T_ID_VOICE_GUIDANCE_SET_SETTINGS",
         entered("zozodi.event.settings.voiceguidanceset", pageState + "voiceguidanceset"), false},
        {"T_ID_CONNECTION_SETTING", entered("zozodi.event.inetconnopen", "zozodi.state.frame.wzd.inetconn"), false},
        // The reset page asks the apply page for the confirmation at once.
        {"T_ID_RESET_SETTINGS", entered("zozodi.event.settings.apply", "zozodi.frame.state.settings.apply"), false},
        {"T_ID_ONLINE", "activate(zozodi.root.menu_sub_list,", true},
    };
    if (demoListsDevices(run.folder))
        entries.insert(entries.begin() + 2,
                       {"T_ID_DEVICE_SELECTION",
                        entered("zozodi.event.selectdeviceopen", "zozodi.frame.state.loader.languages"), false});

    ASSERT_NO_FATAL_FAILURE(run.start());
    const float W = run.W, H = run.H;
    const zozodi::AppLayout layout(W, H);
    const MainPage page(W, H);
    const ListPage list(W, H);
    const zozodi::CRectF back = barCell(W, H, 0);
    const std::string mainPage = "try enter zozodi.frame.state.settings.main";
    const std::string listPage = "try enter zozodi.frame.state.settings.list";
    const std::string backToList = entered("zozodi.event.settings.back", "zozodi.frame.state.settings.list");
    const std::string rootLeft = "CBaseApp::leaveRoot(null) end";

    ASSERT_TRUE(tapTo(*run.pointer, layout.menuButton(), run.log, "activate(zozodi.root.mainmenu"))
        << navtest::read_text(run.log);
    ASSERT_TRUE(tapTo(*run.pointer, menuSettingsButton(W, H), run.log, "activate(zozodi.root.settings.main"))
        << navtest::read_text(run.log);

    // The volume level at two thirds of its height: stored on release.
    ASSERT_TRUE(
        run.pointer->tapCentre({page.volume.x, page.volume.y + page.volume.height * 2 / 3, page.volume.width, 0}));

    ASSERT_TRUE(tapTo(*run.pointer, page.route, run.log, "try enter zozodi.state.settings.route"))
        << navtest::read_text(run.log);
    ASSERT_TRUE(tapTo(*run.pointer, back, run.log, mainPage)) << navtest::read_text(run.log);
    ASSERT_TRUE(tapTo(*run.pointer, page.jams, run.log, "try enter zozodi.frame.state.jamsettings.main"))
        << navtest::read_text(run.log);
    ASSERT_TRUE(tapTo(*run.pointer, back, run.log, mainPage)) << navtest::read_text(run.log);
    ASSERT_TRUE(tapTo(*run.pointer, barCell(W, H, 3), run.log, listPage)) << navtest::read_text(run.log);

    // Every entry in turn, each left by its Back (Cancel on the apply page)
    // onto the list again; the list keeps its page while an entry is open.
    ASSERT_GT(entries.size(), list.perPage()) << "the walk expects the list to page";
    uint32_t shownPage = 0;
    for (uint32_t i = 0; i < entries.size(); ++i) {
        const ListEntry& entry = entries[i];
        SCOPED_TRACE(entry.label);
        for (; shownPage < i / list.perPage(); ++shownPage)
            ASSERT_TRUE(tapToPaint(*run.pointer, list.down, run.log)) << navtest::read_text(run.log);
        ASSERT_TRUE(tapTo(*run.pointer, list.cell(i), run.log, entry.opened)) << navtest::read_text(run.log);
        if (std::string(entry.label) == "T_ID_ONLINE") {
            // The sub-menu's one entry, the traffic page, and back to its list.
            ASSERT_TRUE(tapTo(*run.pointer, list.cell(0), run.log,
                              entered("zozodi.event.settings.jams", "zozodi.frame.state.jamsettings.main")))
                << navtest::read_text(run.log);
            ASSERT_TRUE(tapTo(*run.pointer, back, run.log, backToList)) << navtest::read_text(run.log);
        }
        // Leaving a screen of its own resumes the settings screen below it,
        // still on its list.
        ASSERT_TRUE(tapTo(*run.pointer, back, run.log, entry.ownScreen ? rootLeft : backToList))
            << navtest::read_text(run.log);
        EXPECT_EQ(lastPaintedRoot(run.log), "zozodi.root.settings.main");
    }

    ASSERT_TRUE(tapTo(*run.pointer, back, run.log, mainPage)) << navtest::read_text(run.log);

    // English on the languages page: back on the main page.
    ASSERT_TRUE(tapTo(*run.pointer, page.languages, run.log, "try enter zozodi.frame.state.settings.languages"))
        << navtest::read_text(run.log);
    ASSERT_TRUE(tapTo(*run.pointer, languageRow(W, H, englishRow), run.log,
                      entered("zozodi.event.settings.languages", "zozodi.frame.state.settings.main")))
        << navtest::read_text(run.log);

    // To map: the screens are unwound to the map.
    ASSERT_TRUE(tapTo(*run.pointer, barCell(W, H, 1), run.log, "CBaseApp::unwindRoot(null) end"))
        << navtest::read_text(run.log);

    // The remote control's way in: the settings screen over the map again.
    const std::string settingsEntered = "CBaseApp::activate(zozodi.root.settings.main";
    const size_t activations = logCount(run.log, settingsEntered);
    const Json::Value reply =
        navtest::callCommand(run.port, "zozodi.api.app.showAppScreen", R"({"screenId": "settings.main"})");
    EXPECT_EQ(reply["status"].asString(), "success") << reply.toStyledString();
    EXPECT_TRUE(shownAfter(run.log, settingsEntered, activations + 1)) << navtest::read_text(run.log);
    EXPECT_EQ(lastPaintedRoot(run.log), "zozodi.root.settings.main");

    run.program->signal(SIGTERM);
    EXPECT_EQ(run.program->wait(60s), 0) << navtest::read_text(run.dir.path() / "out.txt");
    // The reset was cancelled: the settings are still there, with the
    // volume and the language chosen on the screen.
    ASSERT_TRUE(fs::exists(run.folder / "settings.db"));
    const Stored after = storedSettings(run.folder);
    EXPECT_NE(after.volume, -1);
    EXPECT_NE(after.volume, volumeBefore) << "the volume tap stored nothing";
    EXPECT_EQ(after.language, englishRow);
}

}  // namespace
}  // namespace demotest
