// The address search in the running program: the remote control opens it
// on the demo town, as the main menu will; in a real window, the driver
// types on its keyboard, visits the languages page and leaves by taps.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <json/writer.h>

#include <cstdlib>
#include <optional>
#include <thread>

#include "demo_folder.h"
#include "framework/recording_graph_context.h"
#include "support/program_process.h"
#include "support/remote_control_client.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "support/x_pointer.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/search/CAddrSrchInputDrawer.h"
#include "zozodi/search/CKeyboardDrawer.h"
#include "zozodi/search/CKeyboardLanguagesScreen.h"
#include "zozodi/search/KeyboardLayouts.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(AddressSearchE2e, ShowAppScreenMakesTheSearchTheCurrentScreen) {
    navtest::TempDir dir;
    const fs::path folder = demotest::copyDemoFolder(dir);
    const fs::path log = folder / "zozodi.log";
    const fs::path portFile = dir.path() / "port";
    navtest::ProgramProcess program(
        NAV_PROGRAM,
        {"--headless", "--appdir", folder.string(), "--port-file", portFile.string(), R"({"server": "127.0.0.1:0"})"},
        dir.path() / "out.txt");
    const int port = navtest::waitForPortFile(program, portFile, 60s);
    ASSERT_GT(port, 0) << navtest::read_text(dir.path() / "out.txt");
    ASSERT_TRUE(demotest::waitForLog(log, demotest::mapRootLine, 120s)) << navtest::read_text(log);

    const Json::Value reply =
        navtest::callCommand(port, "zozodi.api.app.showAppScreen", R"({"screenId": "search.input"})");
    EXPECT_EQ(reply["status"].asString(), "success") << reply;
    EXPECT_TRUE(demotest::waitForLog(log, "CBaseApp::activate(zozodi.root.address_search", 30s))
        << navtest::read_text(log);

    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(60s), 0) << navtest::read_text(dir.path() / "out.txt");
}

}  // namespace

namespace {

constexpr const char* kWindowTitle = "WAYFINDORIX 5";

// Where the search's pages and keys lie on the running program's screen,
// worked out here from the same layouts the program uses.
struct SearchScreen {
    explicit SearchScreen(float width, float height) : screen{0, 0, width, height}, layout(width, height) {
        layouts.load(zozodi::CString("/nonexistent-folder/default.layout"), 1);  // the built-in layouts
        keyboard = zozodi::CRefPtr<zozodi::CKeyboardDrawer>(new zozodi::CKeyboardDrawer(layouts, nullptr));
        input = zozodi::CRefPtr<zozodi::CAddrSrchInputDrawer>(new zozodi::CAddrSrchInputDrawer(layouts));
        input->layout(screen);
        languages = zozodi::CRefPtr<zozodi::CKeyboardLanguagesDrawer>(new zozodi::CKeyboardLanguagesDrawer(layouts));
        languages->layout(screen);
    }
    // The key of `ch` on the layout named `name`.
    zozodi::CRectF keyRectOf(const char* name, uint32_t ch) {
        layouts.selectByName(zozodi::CString(name));
        frametest::RecordingGraphContext gc;
        keyboard->draw(layout.keyboard(), gc);
        int32_t key = 0;
        for (const zozodi::CString& row : layouts.current()->rows)
            for (size_t i = 0; i < row.length(); ++i, ++key)
                if (row.charAt(i) == ch) return keyboard->keyRect(key);
        ADD_FAILURE() << "no key " << ch << " on " << name;
        return {};
    }
    zozodi::CPointF keyOf(const char* name, uint32_t ch) { return keyRectOf(name, ch).center(); }
    zozodi::CPointF barCell(int cell) { return input->itemBar().cellRect(cell).center(); }
    zozodi::CPointF languageButton(const char* name) {
        for (int32_t i = 0; i < layouts.count(); ++i)
            if (layouts.layout(i)->name == name) return languages->buttonRect(i).center();
        ADD_FAILURE() << "no layout " << name;
        return {};
    }

    zozodi::CRectF screen;
    zozodi::AppLayout layout;
    zozodi::KeyboardLayouts layouts;
    zozodi::CRefPtr<zozodi::CKeyboardDrawer> keyboard;
    zozodi::CRefPtr<zozodi::CAddrSrchInputDrawer> input;
    zozodi::CRefPtr<zozodi::CKeyboardLanguagesDrawer> languages;
};

// The window as the X server shows it, once two dumps in a row agree.
std::optional<demotest::Picture> stableDump(const fs::path& file) {
    const std::string command =
        std::string(std::getenv("NAV_XWD")) + " -silent -name '" + kWindowTitle + "' -out '" + file.string() + "'";
    std::optional<demotest::Picture> previous;
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (std::system(command.c_str()) != 0) continue;
        std::optional<demotest::Picture> shown = navtest::read_xwd(file.string());
        if (shown && previous && shown->rgb == previous->rgb) return shown;
        previous = shown;
        std::this_thread::sleep_for(200ms);
    }
    return std::nullopt;
}

size_t countOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The driver's way into the search in a real window: opened by the remote
// control, then the keys, the bar and the languages page tapped.
TEST(AddressSearchUnderXvfb, TypingTheLanguagesPageAndBackByTapsOnly) {
    if (!std::getenv("NAV_XVFB_TEST")) GTEST_SKIP() << "runs under xvfb-run only (ctest -R AddressSearch.UnderXvfb)";
    if (const std::string missing = navtest::XPointer::missing(); !missing.empty()) GTEST_SKIP() << missing;
    navtest::TempDir dir;
    const fs::path folder = demotest::copyDemoFolder(dir);
    const fs::path log = folder / "zozodi.log";
    const fs::path portFile = dir.path() / "port";
    navtest::ProgramProcess program(NAV_PROGRAM,
                                    {"--appdir", folder.string(), "--screen", "800x480", "--port-file",
                                     portFile.string(), R"({"server": "127.0.0.1:0"})"},
                                    dir.path() / "out.txt");
    const int port = navtest::waitForPortFile(program, portFile, 60s);
    ASSERT_GT(port, 0) << navtest::read_text(dir.path() / "out.txt");
    ASSERT_TRUE(demotest::waitForLog(log, demotest::mapRootLine, 120s)) << navtest::read_text(log);

    const Json::Value size = navtest::callCommand(port, "zozodi.api.app.getScreenDimensions", "{}");
    ASSERT_EQ(size["status"].asString(), "success") << size;
    const Json::Value& dims = size["result"];
    SearchScreen at(dims["width"].asFloat(), dims["height"].asFloat());
    navtest::XPointer pointer(kWindowTitle);
    pointer.setScale(dims["width"].asDouble(), dims["height"].asDouble(), dims["pixelWidth"].asInt(),
                     dims["pixelHeight"].asInt());
    auto tap = [&](zozodi::CPointF p) { ASSERT_TRUE(pointer.tapMm(p.x, p.y)) << pointer.lastOutput(); };
    auto sample = [&](const demotest::Picture& picture, const zozodi::CRectF& key) {
        // Inside the key, clear of its edge and of its letter.
        return picture.at(pointer.xOf(key.x + 0.5f * key.width), pointer.yOf(key.y + 0.12f * key.height));
    };

    const Json::Value reply =
        navtest::callCommand(port, "zozodi.api.app.showAppScreen", R"({"screenId": "search.input"})");
    ASSERT_EQ(reply["status"].asString(), "success") << reply;
    ASSERT_TRUE(demotest::waitForLog(log, "CBaseApp::activate(zozodi.root.address_search", 30s))
        << navtest::read_text(log);
    // "О" follows "САД" in the town's names ("Садовая"); "Й" follows it in none.
    const uint32_t allowed = 0x041E, refused = 0x0419;
    const zozodi::CRectF allowedKey = at.keyRectOf("Ru", allowed), refusedKey = at.keyRectOf("Ru", refused);
    std::optional<demotest::Picture> before = stableDump(dir.path() / "before.xwd");
    ASSERT_TRUE(before);

    for (uint32_t ch : {0x0421u, 0x0410u, 0x0414u}) tap(at.keyOf("Ru", ch));
    ASSERT_TRUE(demotest::waitForLog(log, "CAddressSearchInputState::updateKeyboard(САД)", 30s))
        << navtest::read_text(log);
    std::optional<demotest::Picture> typed;
    for (int attempt = 0; attempt < 20; ++attempt) {
        typed = stableDump(dir.path() / "typed.xwd");
        ASSERT_TRUE(typed);
        if (sample(*typed, refusedKey) != sample(*before, refusedKey)) break;
    }
    EXPECT_NE(sample(*typed, refusedKey), sample(*before, refusedKey)) << "the refused key in the disabled colours";
    EXPECT_EQ(sample(*typed, allowedKey), sample(*before, allowedKey)) << "the allowed key in the enabled colours";

    // The languages page, and back with the English keys.
    tap(at.barCell(zozodi::CAddrSrchInputDrawer::itemLanguages));
    ASSERT_TRUE(demotest::waitForLog(log, "try enter zozodi.frame.state.keyboard.languages", 30s))
        << navtest::read_text(log);
    const size_t inputEntries = countOf(navtest::read_text(log), "try enter zozodi.frame.state.addrsrch.input");
    tap(at.languageButton("En"));
    ASSERT_TRUE(demotest::waitForLog(log, "KeyboardLayouts::select(2): En", 30s)) << navtest::read_text(log);
    EXPECT_TRUE(navtest::wait_for(
        [&] { return countOf(navtest::read_text(log), "try enter zozodi.frame.state.addrsrch.input") > inputEntries; },
        30s));

    // Back leaves the search: the map, stacked under it, is the screen again.
    tap(at.barCell(zozodi::CAddrSrchInputDrawer::itemBack));
    EXPECT_TRUE(navtest::wait_for(
        [&] {
            const std::string text = navtest::read_text(log);
            const size_t left = text.rfind("CBaseApp::leaveRoot(null) end");
            return left != std::string::npos && text.find("m_Root is zozodi.root.navcore", left) != std::string::npos;
        },
        30s));

    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(60s), 0) << navtest::read_text(dir.path() / "out.txt");
}

}  // namespace
