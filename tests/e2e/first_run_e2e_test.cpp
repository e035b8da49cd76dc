// The first start in a window: the demo folder (its wizard done) shows no
// wizard page; a folder whose main settings row, device data and position
// source are gone asks for the interface language, the screen size, the
// time zone, a position source and the connection kind, keeps the answers,
// and on the next start asks only for the position source that still does
// not run. Every tap goes through the X server to the window.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <string>

#include "e2e/demo_folder.h"
#include "e2e/window_run.h"
#include "graphics/support/surface_image.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/program_process.h"
#include "support/remote_control_client.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/device/AppShell.h"
#include "zozodi/device/SingleInstance.h"
#include "zozodi/framework/CDeviceInfo.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/MainSettings.h"

namespace demotest {
namespace {

// The first page is the initial state: it shows once its root is current.
const char* const languagePage = "try reenter zozodi.frame.state.loader.languages";
const char* const screenSizePage = "try enter zozodi.state.frame.wzd.diagset";
// The time-sync page's key names another class: the machine logs the key.
const char* const timeZonePage = "try enter zozodi.state.settings.voiceguidanceset";
const char* const locationPage = "try enter zozodi.state.frame.wzd.locationmanager";
const char* const connectionPage = "try enter zozodi.state.frame.wzd.inetconn";
const char* const everyPage[] = {languagePage, screenSizePage, timeZonePage, locationPage, connectionPage};

// The pages' bar buttons in fractions of the window: the left and right
// quarters of the bottom 0.12.
const float nextX = 0.875f, skipX = 0.125f, barY = 0.94f;

// The demo folder's developer.props with the wizard left on.
void keepTheWizard(const fs::path& folder) {
    std::ofstream(folder / "developer.props", std::ios::trunc)
        << R"({"Usage": "Developer props", "Enable logging": true, "Enable file log": true,
              "Enable console log": false, "Log flush period": 50})";
}

void forgetTheMainSettings(const fs::path& folder) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder / "settings.db").string().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "DELETE FROM MainSettings", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// No device data: no screen size, no connection kind, no position source.
void forgetTheDeviceData(const fs::path& folder) { fs::remove(folder / "demo.device"); }

// What the wizard stored (language -1 without a main settings row).
struct Stored {
    int language = -1;
    std::string connection;
    std::string timeZone;
    double dpiX = -1;
    double dpiY = -1;
};
Stored stored(const fs::path& folder) {
    navtest::AppDirectoryGuard guard;
    platform::set_app_directory(folder.string());
    zozodi::CProfile profile;
    profile.Init(zozodi::CPath("settings.db"));
    zozodi::MainSettings settings(profile);
    zozodi::CDeviceInfo device(profile);
    Stored s;
    s.dpiX = device.m_DpiX.get();
    s.dpiY = device.m_DpiY.get();
    if (!settings.existsInProfile()) return s;
    s.language = settings.getLanguage();
    s.connection = settings.getInetConnectionType().str();
    s.timeZone = settings.getTimeZoneName().str();
    return s;
}
int storedLanguage(const fs::path& folder) { return stored(folder).language; }

// Day colours whatever the hour: by default the scheme follows the sun at
// the machine's time, and a picture compared with a reference must not.
bool keepDayColours(const fs::path& folder) {
    navtest::AppDirectoryGuard guard;
    platform::set_app_directory(folder.string());
    zozodi::CProfile profile;
    profile.Init(zozodi::CPath("settings.db"));
    zozodi::MainSettings settings(profile);
    settings.setDayNightMode(zozodi::MainSettings::kDay);
    return profile.saveAll();
}

// Taps until the log shows `line`: a tap before the page's first paint
// finds no button yet, so a tap is repeated only after a long wait.
bool tapUntil(const WindowPointer& pointer, float fx, float fy, const fs::path& log, const std::string& line) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!pointer.tapPixel(int(800 * fx), int(480 * fy))) return false;
        if (waitForLog(log, line, 40s)) return true;
    }
    return false;
}

// The top `rows` of a picture.
graphtest::RgbaImage topRows(const Picture& picture, int rows) {
    graphtest::RgbaImage image;
    image.width = picture.width;
    image.height = rows;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t p = picture.at(x, y);
            image.rgba.insert(image.rgba.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255});
        }
    return image;
}

// The index of the English language in the string manager's order.
int englishIndex(const fs::path& folder) {
    navtest::AppDirectoryGuard guard;
    platform::set_app_directory(folder.string());
    zozodi::CStrResMgr texts;
    texts.init(zozodi::CPath("strres.db"));
    for (int i = 0; i < texts.count(); ++i)
        if (texts.localeId(i) == "en_US") return i;
    return -1;
}

TEST(FirstRunUnderXvfb, TheWizardAsksForWhatTheDeviceLacksAndKeepsTheAnswers) {
    if (const std::string missing = windowTestMissing(); !missing.empty())
        GTEST_SKIP() << missing << " (ctest -R FirstRun.UnderXvfb)";
    const std::vector<std::string> window = {"--screen", "800x480"};

    // The demo as it is, wizard on: it was answered already.
    {
        navtest::TempDir dir;
        const fs::path folder = copyDemoFolder(dir);
        keepTheWizard(folder);
        std::vector<std::string> args = {"--appdir", folder.string()};
        args.insert(args.end(), window.begin(), window.end());
        navtest::ProgramProcess program(NAV_PROGRAM, args, dir.path() / "out.txt");
        ASSERT_TRUE(waitForLog(folder / "zozodi.log", mapRootLine, 120s)) << navtest::read_text(folder / "zozodi.log");
        const std::string text = navtest::read_text(folder / "zozodi.log");
        for (const char* page : everyPage) EXPECT_EQ(text.find(page), std::string::npos) << page;
        program.signal(SIGTERM);
        EXPECT_EQ(program.wait(60s), 0);
    }

    // A first run with the demo town still remembered.
    navtest::TempDir dir;
    const fs::path folder = copyDemoFolder(dir);
    keepTheWizard(folder);
    forgetTheMainSettings(folder);
    forgetTheDeviceData(folder);
    const int english = englishIndex(folder);
    ASSERT_GE(english, 0);
    const fs::path log = folder / "zozodi.log";
    std::vector<std::string> args = {"--appdir", folder.string()};
    args.insert(args.end(), window.begin(), window.end());
    {
        navtest::ProgramProcess program(NAV_PROGRAM, args, dir.path() / "out.txt");
        ASSERT_TRUE(waitForLog(log, languagePage, 120s)) << navtest::read_text(log);
        // The language page in fractions of the 800 x 480 window: the
        // selector is 0.7 of the width from 0.15, 0.126 of the height from
        // 0.395; its right arrow is its right third.
        WindowPointer pointer(zozodi::shellWindowTitle);
        // The new profile's selector stands on the first language; the
        // window takes the taps in order.
        for (int step = 0; step < english; ++step)
            ASSERT_TRUE(pointer.tapPixel(int(800 * (0.85 - 0.7 / 6)), int(480 * (0.395 + 0.063))));
        ASSERT_TRUE(tapUntil(pointer, nextX, barY, log, screenSizePage)) << navtest::read_text(log);
        // Next keeps the size shown, the time-zone page the entry shown, the
        // connection page "no connection"; the location page has no source
        // to go on with, so Skip.
        ASSERT_TRUE(tapUntil(pointer, nextX, barY, log, timeZonePage)) << navtest::read_text(log);
        ASSERT_TRUE(tapUntil(pointer, nextX, barY, log, locationPage)) << navtest::read_text(log);
        ASSERT_TRUE(tapUntil(pointer, skipX, barY, log, connectionPage)) << navtest::read_text(log);
        EXPECT_EQ(navtest::read_text(log).find(mapRootLine), std::string::npos);
        ASSERT_TRUE(tapUntil(pointer, nextX, barY, log, mapRootLine)) << navtest::read_text(log);
        const Stored answers = stored(folder);
        EXPECT_EQ(answers.language, english);
        EXPECT_EQ(answers.connection, "None");
        EXPECT_FALSE(answers.timeZone.empty());
        EXPECT_GT(answers.dpiX, 0);
        EXPECT_GT(answers.dpiY, 0);
        program.signal(SIGTERM);
        EXPECT_EQ(program.wait(60s), 0);
    }
    fs::rename(log, folder / "first.log");

    // The next start: still no source runs, so only its page; then the
    // main menu in the chosen language.
    ASSERT_TRUE(keepDayColours(folder));
    const int port = navtest::freeLoopbackPort();
    args.push_back("{\"server\": \"127.0.0.1:" + std::to_string(port) + "\"}");
    {
        navtest::ProgramProcess program(NAV_PROGRAM, args, dir.path() / "out2.txt");
        ASSERT_TRUE(waitForLog(log, locationPage, 120s)) << navtest::read_text(log);
        WindowPointer pixels(zozodi::shellWindowTitle);
        ASSERT_TRUE(tapUntil(pixels, skipX, barY, log, mapRootLine)) << navtest::read_text(log);
        const std::string text = navtest::read_text(log);
        for (const char* page : {languagePage, screenSizePage, timeZonePage, connectionPage})
            EXPECT_EQ(text.find(page), std::string::npos) << "asked once: " << page;

        WindowPointer pointer(port, zozodi::shellWindowTitle);
        ASSERT_TRUE(pointer.ready());
        const Json::Value size = navtest::callCommand(port, "zozodi.api.app.getScreenDimensions")["result"];
        const zozodi::AppLayout layout(size["width"].asFloat(), size["height"].asFloat());
        const std::optional<Picture> map = windowPicture(folder);
        ASSERT_TRUE(map);
        const int titleRows = int(0.09f * float(map->height));
        ASSERT_TRUE(pointer.tapCentre(layout.menuButton()));
        ASSERT_TRUE(waitForLog(log, "activate(zozodi.root.mainmenu", 60s)) << navtest::read_text(log);
        // The menu's title strip is opaque: once drawn it shows as the
        // reference does, whatever part of the map lies beneath. (The map
        // screen's own top bar is much like it: how far the two differ
        // depends on where the drive has taken the map.)
        std::optional<testing::AssertionResult> shown;
        const auto until = std::chrono::steady_clock::now() + navtest::patient(60s);
        while (!(shown && *shown) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(200ms);
            const std::optional<Picture> menu = windowPicture(folder);
            if (menu) shown = graphtest::matchesReference("first_run_menu_title", topRows(*menu, titleRows));
        }
        ASSERT_TRUE(shown) << "no picture of the menu";
        EXPECT_TRUE(*shown);
        program.signal(SIGTERM);
        EXPECT_EQ(program.wait(60s), 0);
    }
    EXPECT_EQ(storedLanguage(folder), english);
}

}  // namespace
}  // namespace demotest
