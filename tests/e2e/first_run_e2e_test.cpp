// The first start in a window: the demo folder (its wizard done) shows no
// wizard page; a folder whose main settings row is gone and whose device
// data names no connection kind asks for the interface language first, then
// for the connection kind, keeps both, and asks no more on the next start.
// Every tap goes through the X server to the window.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <string>

#include "e2e/demo_folder.h"
#include "e2e/window_pointer.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/program_process.h"
#include "zozodi/device/AppShell.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/MainSettings.h"

namespace demotest {
namespace {

// The first page is the initial state: it shows once its root is current.
const char* const languagePage = "try reenter zozodi.frame.state.loader.languages";
const char* const connectionPage = "try enter zozodi.state.frame.wzd.inetconn";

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

// The demo's device data without its connection kind (its screen size
// kept, so that the wizard asks for no density).
void forgetTheConnectionKind(const fs::path& folder) {
    std::ofstream(folder / "demo.device", std::ios::trunc)
        << R"({"Usage": "The demo without a connection kind",
              "Location Provider": "zozodi.locationprovider.NMEAfile", "NMEA file": "demo.nm",
              "Screen Size": 4.3})";
}

// The stored interface language (-1 without a main settings row) and
// connection kind.
struct Stored {
    int language = -1;
    std::string connection;
};
Stored stored(const fs::path& folder) {
    navtest::AppDirectoryGuard guard;
    platform::set_app_directory(folder.string());
    zozodi::CProfile profile;
    profile.Init(zozodi::CPath("settings.db"));
    zozodi::MainSettings settings(profile);
    if (!settings.existsInProfile()) return {};
    return {settings.getLanguage(), settings.getInetConnectionType().str()};
}
int storedLanguage(const fs::path& folder) { return stored(folder).language; }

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

TEST(FirstRunUnderXvfb, TheLanguageIsAskedOnceAndKept) {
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
        EXPECT_EQ(navtest::read_text(folder / "zozodi.log").find(languagePage), std::string::npos);
        EXPECT_EQ(navtest::read_text(folder / "zozodi.log").find(connectionPage), std::string::npos);
        program.signal(SIGTERM);
        EXPECT_EQ(program.wait(60s), 0);
    }

    // A first run with the demo town still remembered.
    navtest::TempDir dir;
    const fs::path folder = copyDemoFolder(dir);
    keepTheWizard(folder);
    forgetTheMainSettings(folder);
    forgetTheConnectionKind(folder);
    const int english = englishIndex(folder);
    ASSERT_GE(english, 0);
    const fs::path log = folder / "zozodi.log";
    std::vector<std::string> args = {"--appdir", folder.string()};
    args.insert(args.end(), window.begin(), window.end());
    {
        navtest::ProgramProcess program(NAV_PROGRAM, args, dir.path() / "out.txt");
        ASSERT_TRUE(waitForLog(log, languagePage, 120s)) << navtest::read_text(log);
        // The page in fractions of the 800 x 480 window: the selector is
        // 0.7 of the width from 0.15, 0.126 of the height from 0.395; its
        // right arrow is its right third. Next is the bar's right quarter.
        WindowPointer pointer(zozodi::shellWindowTitle);
        // The new profile's selector stands on the first language; the
        // window takes the taps in order.
        for (int step = 0; step < english; ++step)
            ASSERT_TRUE(pointer.tapPixel(int(800 * (0.85 - 0.7 / 6)), int(480 * (0.395 + 0.063))));
        ASSERT_TRUE(pointer.tapPixel(int(800 * 0.875), int(480 * 0.94)));
        // The connection page stands on "no connection", its Next shown at
        // once in the same place.
        ASSERT_TRUE(waitForLog(log, connectionPage, 120s)) << navtest::read_text(log);
        EXPECT_EQ(navtest::read_text(log).find(mapRootLine), std::string::npos);
        // A tap before the page's first paint finds no button yet: tap again
        // only after a long wait for the map.
        bool onTheMap = false;
        for (int attempt = 0; attempt < 3 && !onTheMap; ++attempt) {
            ASSERT_TRUE(pointer.tapPixel(int(800 * 0.875), int(480 * 0.94)));
            onTheMap = waitForLog(log, mapRootLine, 40s);
        }
        ASSERT_TRUE(onTheMap) << navtest::read_text(log);
        EXPECT_EQ(storedLanguage(folder), english);
        EXPECT_EQ(stored(folder).connection, "None");
        program.signal(SIGTERM);
        EXPECT_EQ(program.wait(60s), 0);
    }
    fs::rename(log, folder / "first.log");
    {
        navtest::ProgramProcess program(NAV_PROGRAM, args, dir.path() / "out2.txt");
        ASSERT_TRUE(waitForLog(log, mapRootLine, 120s)) << navtest::read_text(log);
        EXPECT_EQ(navtest::read_text(log).find(languagePage), std::string::npos) << "asked once";
        EXPECT_EQ(navtest::read_text(log).find(connectionPage), std::string::npos) << "asked once";
        program.signal(SIGTERM);
        EXPECT_EQ(program.wait(60s), 0);
    }
    EXPECT_EQ(storedLanguage(folder), english);
}

}  // namespace
}  // namespace demotest
