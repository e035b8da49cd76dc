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
#include "zozodi/search/CAddrSrchKeywordListDrawer.h"
#include "zozodi/search/CAddrSrchNotFoundDrawer.h"
#include "zozodi/search/CHouseNumberDrawers.h"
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
        keywords = zozodi::CRefPtr<zozodi::CAddrSrchKeywordListDrawer>(new zozodi::CAddrSrchKeywordListDrawer);
        keywords->layout(screen);
        notFound = zozodi::CRefPtr<zozodi::CAddrSrchNotFoundDrawer>(new zozodi::CAddrSrchNotFoundDrawer);
        notFound->layout(screen);
        houses = zozodi::CRefPtr<zozodi::CHouseListDrawer>(new zozodi::CHouseListDrawer);
        houses->layout(screen);
        houseInput = zozodi::CRefPtr<zozodi::CHouseInputDrawer>(new zozodi::CHouseInputDrawer);
        houseInput->layout(screen);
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
    template <class Drawer>
    zozodi::CPointF barCellOf(Drawer& drawer, int cell) {
        return drawer.itemBar().cellRect(cell).center();
    }
    zozodi::CPointF searchButton() { return input->part(zozodi::CAddrSrchInputDrawer::searchButton).center(); }
    zozodi::CPointF keyArea(int32_t area) {
        frametest::RecordingGraphContext gc;
        keyboard->draw(layout.keyboard(), gc);
        return keyboard->area(area).center();
    }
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
    zozodi::CRefPtr<zozodi::CAddrSrchKeywordListDrawer> keywords;
    zozodi::CRefPtr<zozodi::CAddrSrchNotFoundDrawer> notFound;
    zozodi::CRefPtr<zozodi::CHouseListDrawer> houses;
    zozodi::CRefPtr<zozodi::CHouseInputDrawer> houseInput;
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

// Whether the window was painted after the last line of the log that holds
// `milestone`: the page it names is laid out and its taps land.
bool paintedAfter(const fs::path& log, const std::string& milestone) {
    return navtest::wait_for(
        [&] {
            const std::string text = navtest::read_text(log);
            const size_t at = text.rfind(milestone);
            return at != std::string::npos && text.find("CBaseApp::draw()", at) != std::string::npos;
        },
        30s);
}

// Whether the query page has taken the text typed so far: its line for
// `text` is in the log and, unless the text may still be a coordinate (the
// keys then stay as they are), the keyboard's keys were set after it. A key
// tapped before that could find its key still off.
// `seenBefore`: how many such lines the log held before the key.
std::string keyboardLine(const std::string& text) { return "CAddressSearchInputState::updateKeyboard(" + text + ")"; }
bool keysFollow(const fs::path& log, const std::string& text, bool coordinate, size_t seenBefore = 0,
                std::chrono::seconds limit = 30s) {
    const std::string line = keyboardLine(text);
    return navtest::wait_for(
        [&] {
            const std::string all = navtest::read_text(log);
            const size_t at = all.rfind(line);
            return at != std::string::npos && countOf(all, line) > seenBefore &&
                   (coordinate ||
                    all.find("CFSM::handle(zozodi.keyboard.active_buttons.event) end", at) != std::string::npos);
        },
        limit);
}

// Taps a key until the page has taken it: under load the window may lose a
// tap that comes while the keyboard is still setting its keys (each miss
// types nothing, so a second tap types the key once).
template <class Tap>
bool typeKey(Tap tap, const fs::path& log, const std::string& text, bool coordinate) {
    const size_t seen = countOf(navtest::read_text(log), keyboardLine(text));
    for (int attempt = 0; attempt < 3; ++attempt) {
        tap();
        if (keysFollow(log, text, coordinate, seen, 5s)) return true;
    }
    return false;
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
    ASSERT_TRUE(paintedAfter(log, "CBaseApp::activate(zozodi.root.address_search"));
    // "О" follows "САД" in the town's names ("Садовая"); "Й" follows it in none.
    const uint32_t allowed = 0x041E, refused = 0x0419;
    const zozodi::CRectF allowedKey = at.keyRectOf("Ru", allowed), refusedKey = at.keyRectOf("Ru", refused);
    std::optional<demotest::Picture> before = stableDump(dir.path() / "before.xwd");
    ASSERT_TRUE(before);

    const std::pair<uint32_t, const char*> keys[] = {{0x0421u, "С"}, {0x0410u, "СА"}, {0x0414u, "САД"}};
    for (auto [ch, text] : keys)
        ASSERT_TRUE(typeKey([&, ch = ch] { tap(at.keyOf("Ru", ch)); }, log, text, false)) << navtest::read_text(log);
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
    ASSERT_TRUE(paintedAfter(log, "try enter zozodi.frame.state.keyboard.languages"));
    const size_t inputEntries = countOf(navtest::read_text(log), "try enter zozodi.frame.state.addrsrch.input");
    tap(at.languageButton("En"));
    ASSERT_TRUE(demotest::waitForLog(log, "KeyboardLayouts::select(2): En", 30s)) << navtest::read_text(log);
    EXPECT_TRUE(navtest::wait_for(
        [&] { return countOf(navtest::read_text(log), "try enter zozodi.frame.state.addrsrch.input") > inputEntries; },
        30s));
    ASSERT_TRUE(paintedAfter(log, "try enter zozodi.frame.state.addrsrch.input"));

    auto entries = [&](const char* what) { return countOf(navtest::read_text(log), what); };
    // A new entry of a page, painted.
    auto newEntry = [&](const char* what, size_t before) {
        return navtest::wait_for([&] { return entries(what) > before; }, 30s) && paintedAfter(log, what);
    };
    const char* const inputPage = "try enter zozodi.frame.state.addrsrch.input";
    auto chooseLayout = [&](const char* name, const char* selected) {
        const size_t pages = entries("try enter zozodi.frame.state.keyboard.languages");
        tap(at.barCell(zozodi::CAddrSrchInputDrawer::itemLanguages));
        ASSERT_TRUE(newEntry("try enter zozodi.frame.state.keyboard.languages", pages));
        const size_t before = entries(inputPage);
        tap(at.languageButton(name));
        ASSERT_TRUE(demotest::waitForLog(log, selected, 30s)) << navtest::read_text(log);
        ASSERT_TRUE(newEntry(inputPage, before));
    };
    // The text deleted, then typed key by key as the keys allow.
    auto retype = [&](const char* layoutName, const std::string& text, bool coordinate) {
        at.keyRectOf(layoutName, ' ');
        const size_t emptied = countOf(navtest::read_text(log), keyboardLine(""));
        for (int i = 0; i < 6; ++i) tap(at.keyArea(zozodi::CKeyboardDrawer::deleteKey));
        ASSERT_TRUE(keysFollow(log, "", false, emptied)) << navtest::read_text(log);
        const zozodi::CString all(text.c_str());
        for (size_t i = 0; i < all.length(); ++i) {
            const uint32_t ch = all.charAt(i);
            const zozodi::CPointF key =
                ch == ' ' ? at.keyArea(zozodi::CKeyboardDrawer::spaceKey) : at.keyOf(layoutName, ch);
            ASSERT_TRUE(typeKey([&] { tap(key); }, log, all.substr(0, i + 1).str(), coordinate))
                << navtest::read_text(log);
        }
    };

    // A text that is neither a coordinate in range nor a name: the
    // not-found page, whose Back returns to the query.
    chooseLayout("123", "KeyboardLayouts::select(0): 123");
    retype("123", "99 99", true);
    tap(at.searchButton());
    ASSERT_TRUE(newEntry("try enter zozodi.frame.state.addrsrch.result.notfound", 0)) << navtest::read_text(log);
    size_t mark = entries(inputPage);
    tap(at.notFound->itemBar().cellRect(0).center());
    EXPECT_TRUE(newEntry(inputPage, mark));

    // A street's name: the keyword list, drawn row by row; its Back returns
    // to the query; a row tapped reaches the address list.
    chooseLayout("Ru", "KeyboardLayouts::select(1): Ru");
    retype("Ru", "САДОВ", false);
    tap(at.searchButton());
    ASSERT_TRUE(newEntry("try enter zozodi.frame.state.addrsrch.result.found", 0)) << navtest::read_text(log);
    {
        const zozodi::CRectF list = at.keywords->area(zozodi::CAddrSrchKeywordListDrawer::list);
        const float rowHeight = at.keywords->resultList().rowHeight();
        // Above the names: the first row is shaded, the second is not.
        auto rowSample = [&](const demotest::Picture& p, int row) {
            return p.at(pointer.xOf(list.x + 0.5f * list.width),
                        pointer.yOf(list.y + (float(row) + 0.04f) * rowHeight));
        };
        bool striped = false;
        for (int attempt = 0; attempt < 20 && !striped; ++attempt) {
            std::optional<demotest::Picture> shown = stableDump(dir.path() / "keywords.xwd");
            ASSERT_TRUE(shown);
            striped = rowSample(*shown, 0) != rowSample(*shown, 1) && rowSample(*shown, 0) != rowSample(*shown, 2);
        }
        EXPECT_TRUE(striped) << "the keyword rows in the window";
    }
    mark = entries(inputPage);
    tap(at.barCellOf(*at.keywords, 0));
    EXPECT_TRUE(newEntry(inputPage, mark));

    // The street with the first digit of a house number: its keyword row
    // leads through the address list (its one street, chosen by itself) to
    // the list of the houses that number begins.
    for (const char* text : {"САДОВА", "САДОВАЯ"})
        ASSERT_TRUE(typeKey([&, text] { tap(at.keyOf("Ru", zozodi::CString(text).charAt(zozodi::CString(text).length() - 1))); },
                            log, text, false))
            << navtest::read_text(log);
    chooseLayout("123", "KeyboardLayouts::select(0): 123");
    at.keyRectOf("123", ' ');
    ASSERT_TRUE(typeKey([&] { tap(at.keyArea(zozodi::CKeyboardDrawer::spaceKey)); }, log, "САДОВАЯ ", false));
    ASSERT_TRUE(typeKey([&] { tap(at.keyOf("123", '1')); }, log, "САДОВАЯ 1", false)) << navtest::read_text(log);
    mark = entries("try enter zozodi.frame.state.addrsrch.result.found");
    tap(at.searchButton());
    ASSERT_TRUE(newEntry("try enter zozodi.frame.state.addrsrch.result.found", mark));
    const char* const houseList = "try enter zozodi.address_search.frame.state.houses.list";
    tap(at.keywords->resultList().rowRect(0).center());
    EXPECT_TRUE(demotest::waitForLog(log, "try enter zozodi.frame.state.addrsrch.found", 30s)) << navtest::read_text(log);
    EXPECT_TRUE(demotest::waitForLog(log, "CAddrSrchAddressFound: filled", 30s)) << navtest::read_text(log);
    ASSERT_TRUE(newEntry(houseList, 0)) << navtest::read_text(log);

    // A keypad digit narrows the list: "1" becomes "10".
    tap(at.houses->keyRect(10).center());
    EXPECT_TRUE(demotest::waitForLog(log, "CHierarchyMan::Search(10)", 30s)) << navtest::read_text(log);
    // The bar's Keyboard: the input page, with the "123" keyboard.
    const char* const houseInput = "try enter zozodi.address_search.frame.state.houses.input";
    tap(at.barCellOf(*at.houses, zozodi::CHouseListDrawer::cellKeyboard));
    ASSERT_TRUE(newEntry(houseInput, 0)) << navtest::read_text(log);
    at.keyRectOf("123", ' ');
    auto houseNumber = [&](const char* number) {
        for (int i = 0; i < 3; ++i) tap(at.keyArea(zozodi::CKeyboardDrawer::deleteKey));
        for (const char* c = number; *c; ++c) tap(at.keyOf("123", uint32_t(*c)));
        const size_t searches = entries((std::string("CHierarchyMan::Search(") + number + ")").c_str());
        tap(at.houseInput->region(zozodi::CHouseInputDrawer::searchButton).center());
        return navtest::wait_for(
            [&] { return entries((std::string("CHierarchyMan::Search(") + number + ")").c_str()) > searches; }, 30s);
    };
    // A number the street lacks: not found; its Back keeps the number.
    ASSERT_TRUE(houseNumber("99")) << navtest::read_text(log);
    ASSERT_TRUE(newEntry("try enter zozodi.addrsrch_result.houses.notfound", 0)) << navtest::read_text(log);
    mark = entries(houseInput);
    tap(at.notFound->itemBar().cellRect(0).center());
    ASSERT_TRUE(newEntry(houseInput, mark)) << navtest::read_text(log);
    // A number it has: that house on the map.
    ASSERT_TRUE(houseNumber("15")) << navtest::read_text(log);
    EXPECT_TRUE(demotest::waitForLog(log, "CFSM::handle(zozodi.address_search.houses.on_map.event)", 30s))
        << navtest::read_text(log);
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(60s), 0) << navtest::read_text(dir.path() / "out.txt");
}

// Back on the query page leaves the search: the map, stacked under it, is
// the screen again.
TEST(AddressSearchUnderXvfb, BackOnTheQueryPageLeavesTheSearch) {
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
    const Json::Value reply =
        navtest::callCommand(port, "zozodi.api.app.showAppScreen", R"({"screenId": "search.input"})");
    ASSERT_EQ(reply["status"].asString(), "success") << reply;
    ASSERT_TRUE(demotest::waitForLog(log, "CBaseApp::activate(zozodi.root.address_search", 30s));
    ASSERT_TRUE(paintedAfter(log, "CBaseApp::activate(zozodi.root.address_search"));
    auto tap = [&](zozodi::CPointF p) { ASSERT_TRUE(pointer.tapMm(p.x, p.y)) << pointer.lastOutput(); };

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
