// The address search in the running program: the remote control opens it
// on the demo town; in a real window, the driver opens it from the main
// menu, types on its keyboard, visits the languages page, finds a house,
// sees it on the map, routes to it and leaves by taps.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <json/reader.h>
#include <json/writer.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <optional>
#include <thread>

#include "demo_folder.h"
#include "framework/recording_graph_context.h"
#include "mapbuild/town_plan.h"
#include "navcore/geo_math.h"
#include "nmea_gen/lib/nmea_stream.h"
#include "support/program_process.h"
#include "support/remote_control_client.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "support/x_pointer.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/routescreens/CContextMenuDrawer.h"
#include "zozodi/routescreens/CRoutingContextMenuFSM.h"
#include "zozodi/routescreens/ContextMenus.h"
#include "zozodi/search/CAddrSrchAddressListDrawer.h"
#include "zozodi/search/CAddrSrchMapDrawer.h"
#include "zozodi/search/CAddrSrchInputDrawer.h"
#include "zozodi/search/CAddrSrchKeywordListDrawer.h"
#include "zozodi/search/CAddrSrchNotFoundDrawer.h"
#include "zozodi/search/CHouseNumberDrawers.h"
#include "zozodi/search/CKeyboardDrawer.h"
#include "zozodi/search/CKeyboardLanguagesScreen.h"
#include "zozodi/search/KeyboardLayouts.h"
#include "zozodi/settings/CListDrawer.h"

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
        onMap = zozodi::CRefPtr<zozodi::CAddrSrchMapDrawer>(new zozodi::CAddrSrchMapDrawer);
        onMap->layout(screen);
        addresses = zozodi::CRefPtr<zozodi::CAddrSrchAddressListDrawer>(new zozodi::CAddrSrchAddressListDrawer);
        addresses->layout(screen);
    }
    // The main menu's button of the search, on its first page.
    zozodi::CPointF searchMenuButton() {
        zozodi::CRefPtr<zozodi::CListDrawer> menu(new zozodi::CListDrawer);
        menu->setRange(1, 7);
        frametest::RecordingGraphContext gc;
        menu->draw(screen, gc);
        // The buttons follow the rows of the menu's table from the first of the page.
        for (size_t i = 0; i < menu->buttons().size(); ++i)
            if (menu->items().at(menu->first() + i).textId.str() == "T_ID_SEARCH")
                return menu->buttons()[i].getRect().center();
        ADD_FAILURE() << "no T_ID_SEARCH button on the main menu";
        return {};
    }
    // The routing menu's row of `textId` while there is no route.
    zozodi::CPointF routingMenuRow(const char* textId) {
        zozodi::CRefPtr<zozodi::CFrame> menu = zozodi::createRoutingContextMenu(layout.routingContextMenu());
        auto* machine = zozodi::queryAs<zozodi::CRoutingContextMenuFSM>(menu->getFSM().get());
        zozodi::CRefPtr<zozodi::CContextMenuDrawer> rows =
            zozodi::make_context_menu_rows(machine->menuRect(), {"T_ID_ROUTE_FROM", "T_ID_ROUTE_TO"});
        for (int32_t i = 0; i < rows->rowCount(); ++i)
            if (rows->row(i).text()->key.str() == textId) return rows->row(i).rect().center();
        ADD_FAILURE() << "no row " << textId;
        return {};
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
    zozodi::CRefPtr<zozodi::CAddrSrchMapDrawer> onMap;
    zozodi::CRefPtr<zozodi::CAddrSrchAddressListDrawer> addresses;
};

// The window as the X server shows it, once two dumps in a row nearly agree.
std::optional<demotest::Picture> stableDump(const fs::path& file) {
    const std::string command =
        std::string(std::getenv("NAV_XWD")) + " -silent -name '" + kWindowTitle + "' -out '" + file.string() + "'";
    std::optional<demotest::Picture> previous;
    const auto until = std::chrono::steady_clock::now() + navtest::patient(20s);
    while (std::chrono::steady_clock::now() < until) {
        if (std::system(command.c_str()) != 0) continue;
        std::optional<demotest::Picture> shown = navtest::read_xwd(file.string());
        if (shown && previous && shown->rgb.size() == previous->rgb.size()) {
            // Settled: the replayed drive and the clock still move a few
            // pixels between two dumps, a frame still being drawn many.
            size_t differ = 0;
            for (size_t i = 0; i < shown->rgb.size(); ++i) differ += shown->rgb[i] != previous->rgb[i];
            if (differ * 100 <= shown->rgb.size()) return shown;
        }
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

// One dump of the window, for pages that never stand still (the marker
// pulses).
std::optional<demotest::Picture> dumpOnce(const fs::path& file) {
    const std::string command =
        std::string(std::getenv("NAV_XWD")) + " -silent -name '" + kWindowTitle + "' -out '" + file.string() + "'";
    for (int attempt = 0; attempt < 20; ++attempt)
        if (std::system(command.c_str()) == 0)
            if (std::optional<demotest::Picture> shown = navtest::read_xwd(file.string())) return shown;
    return std::nullopt;
}

// The colour most pixels of the rectangle have (pixels), leaving out `hole`.
uint32_t commonColour(const demotest::Picture& p, int x0, int y0, int x1, int y1, int hx0, int hy0, int hx1, int hy1) {
    std::map<uint32_t, size_t> counts;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (x < hx0 || x >= hx1 || y < hy0 || y >= hy1) ++counts[p.at(x, y)];
    uint32_t best = 0;
    size_t most = 0;
    for (auto [colour, n] : counts)
        if (n > most) best = colour, most = n;
    return best;
}

double metresBetween(double lat1, double lon1, double lat2, double lon2) {
    constexpr double radians = M_PI / 180;
    const double dLat = (lat2 - lat1) * radians, dLon = (lon2 - lon1) * radians;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1 * radians) * std::cos(lat2 * radians) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * 6371000.0 * std::asin(std::sqrt(h));
}

// Whether a new unwind of the roots (`seenBefore` lines of it were in the
// log) left the map's root current and painted.
bool mapCurrentAfterUnwind(const fs::path& log, size_t seenBefore) {
    const std::string line = "CBaseApp::unwindRoot(";
    return navtest::wait_for(
        [&] {
            const std::string text = navtest::read_text(log);
            const size_t last = text.rfind(line);
            return countOf(text, line) >= seenBefore + 2 &&
                   text.find("m_Root is zozodi.root.navcore", last) != std::string::npos;
        },
        30s);
}

// The driver's way into the search in a real window: MENU and the main
// menu's search, then the keys, the bar and the languages page tapped, a
// house found and shown on the map, routed to from the routing menu, and a
// typed point left by To map.
TEST(AddressSearchUnderXvfb, FromTheMenuToAHouseOnTheMapAndARouteByTapsOnly) {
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

    // The house the driver will look for, as the geocoder finds it.
    const Json::Value found =
        navtest::callCommand(port, "zozodi.api.geocoding.findAddress", R"({"query": "Садовая 15"})");
    ASSERT_EQ(found["status"].asString(), "success") << found;
    ASSERT_TRUE(found["result"].isArray() && !found["result"].empty()) << found;
    const Json::Value& house = found["result"][0];
    ASSERT_TRUE(house["hasFullMatch"].asBool()) << found;
    const double houseLat = (house["bbox"]["lat1"].asDouble() + house["bbox"]["lat2"].asDouble()) / 2;
    const double houseLon = (house["bbox"]["lon1"].asDouble() + house["bbox"]["lon2"].asDouble()) / 2;
    auto routeActive = [&] {
        return navtest::callCommand(port, "zozodi.api.route.isActive", "{}")["result"].asBool();
    };

    // The colour most of the map's middle has, round the square where the
    // house's marker will stand.
    const int cx = pointer.xOf(at.screen.width / 2), cy = pointer.yOf(at.screen.height / 2);
    const int half = pointer.xOf(zozodi::CAddrSrchMapDrawer::kMarkerSide / 2);
    auto middleColour = [&](const demotest::Picture& p) {
        const int x0 = pointer.xOf(0.3f * at.screen.width), x1 = pointer.xOf(0.7f * at.screen.width);
        const int y0 = pointer.yOf(0.35f * at.screen.height), y1 = pointer.yOf(0.65f * at.screen.height);
        return commonColour(p, x0, y0, x1, y1, cx - half, cy - half, cx + half, cy + half);
    };

    // The map as the program starts, without any haze over it. The replayed
    // drive moves it, the more between two pictures the slower the build:
    // what has to settle is its colour.
    ASSERT_TRUE(paintedAfter(log, demotest::mapRootLine));
    std::optional<uint32_t> startColour;
    {
        std::optional<uint32_t> previous;
        const auto until = std::chrono::steady_clock::now() + navtest::patient(20s);
        while (!startColour && std::chrono::steady_clock::now() < until) {
            const std::optional<demotest::Picture> shown = dumpOnce(dir.path() / "map.xwd");
            ASSERT_TRUE(shown);
            const uint32_t colour = middleColour(*shown);
            if (previous == colour) startColour = colour;
            previous = colour;
            std::this_thread::sleep_for(200ms);
        }
    }
    ASSERT_TRUE(startColour) << "the map's colour never settled";

    // MENU, then the main menu's search.
    const zozodi::CPointF searchButton = at.searchMenuButton();
    auto openSearch = [&] {
        const char* const menuRoot = "activate(zozodi.root.mainmenu";
        const char* const searchRoot = "CBaseApp::activate(zozodi.root.address_search";
        const size_t menus = countOf(navtest::read_text(log), menuRoot);
        const size_t searches = countOf(navtest::read_text(log), searchRoot);
        tap(at.layout.menuButton().center());
        ASSERT_TRUE(navtest::wait_for([&] { return countOf(navtest::read_text(log), menuRoot) > menus; }, 60s))
            << navtest::read_text(log) << "\nthe program's output:\n" << navtest::read_text(dir.path() / "out.txt");
        ASSERT_TRUE(paintedAfter(log, menuRoot));
        tap(searchButton);
        ASSERT_TRUE(navtest::wait_for([&] { return countOf(navtest::read_text(log), searchRoot) > searches; }, 60s))
            << navtest::read_text(log);
        ASSERT_TRUE(paintedAfter(log, searchRoot));
    };
    ASSERT_NO_FATAL_FAILURE(openSearch());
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
    auto retype = [&](const char* layoutName, const std::string& text, bool coordinate, int deletes = 6) {
        at.keyRectOf(layoutName, ' ');
        const size_t emptied = countOf(navtest::read_text(log), keyboardLine(""));
        for (int i = 0; i < deletes; ++i) tap(at.keyArea(zozodi::CKeyboardDrawer::deleteKey));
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
        // Above the names: the first row is shaded, the second is not, the
        // third is again. The map shows through the rows, so a row's shade is
        // the mean brightness along a line across it.
        auto rowShade = [&](const demotest::Picture& p, int row) {
            const int y = pointer.yOf(list.y + (float(row) + 0.04f) * rowHeight);
            double sum = 0;
            int n = 0;
            for (int x = pointer.xOf(list.x + 0.05f * list.width); x < pointer.xOf(list.x + 0.75f * list.width); ++x, ++n) {
                const uint32_t c = p.at(x, y);
                sum += double((c >> 16) & 0xff) + double((c >> 8) & 0xff) + double(c & 0xff);
            }
            return n ? sum / (3 * n) : 0.0;
        };
        bool striped = false;
        for (int attempt = 0; attempt < 20 && !striped; ++attempt) {
            std::optional<demotest::Picture> shown = stableDump(dir.path() / "keywords.xwd");
            ASSERT_TRUE(shown);
            const double first = rowShade(*shown, 0), second = rowShade(*shown, 1), third = rowShade(*shown, 2);
            striped = first + 8 < second && third + 8 < second;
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
    ASSERT_TRUE(demotest::waitForLog(log, "CFSM::handle(zozodi.address_search.houses.on_map.event)", 30s))
        << navtest::read_text(log);

    // The house on the map: the point the page shows is the geocoder's house.
    const char* const showing = "address search: showing ";
    ASSERT_TRUE(demotest::waitForLog(log, showing, 30s)) << navtest::read_text(log);
    {
        const std::string all = navtest::read_text(log);
        double lat = 0, lon = 0, scale = 0;
        ASSERT_EQ(std::sscanf(all.c_str() + all.rfind(showing), "address search: showing %lf %lf at 1:%lf", &lat,
                              &lon, &scale),
                  3);
        EXPECT_LT(metresBetween(lat, lon, houseLat, houseLon), 30.0) << lat << " " << lon;
        EXPECT_EQ(scale, 7500);
    }
    // Once the frame is drawn the routing menu takes the marker's place.
    const char* const noRouteMenu = "try enter zozodi.state.basecm.noroutenogps";
    ASSERT_TRUE(demotest::waitForLog(log, noRouteMenu, 30s)) << navtest::read_text(log);
    ASSERT_TRUE(paintedAfter(log, noRouteMenu));
    {
        // The marker's blue marks round the middle of the map, which shows
        // the map's own colours again.
        size_t blue = 0;
        std::optional<demotest::Picture> shown;
        for (int attempt = 0; attempt < 20 && blue < 10; ++attempt) {
            shown = dumpOnce(dir.path() / "house.xwd");
            ASSERT_TRUE(shown);
            blue = 0;
            for (int y = cy - half; y <= cy + half; ++y)
                for (int x = cx - half; x <= cx + half; ++x) {
                    const uint32_t c = shown->at(x, y);
                    blue += (c & 0xff) >= 200 && ((c >> 8) & 0xff) <= 60 && ((c >> 16) & 0xff) <= 60;
                }
        }
        EXPECT_GE(blue, 10u) << "the marker's marks at the middle of the map";
        const uint32_t now = middleColour(*shown);
        EXPECT_LE(navtest::channel_diff(*startColour, now), 6)
            << std::hex << *startColour << " " << now << ": the haze is gone";
    }

    // Route to: a route from where the car is to the house, back on the map.
    EXPECT_FALSE(routeActive());
    size_t unwinds = countOf(navtest::read_text(log), "CBaseApp::unwindRoot(");
    tap(at.routingMenuRow("T_ID_ROUTE_TO"));
    EXPECT_TRUE(navtest::wait_for(routeActive, 30s));
    EXPECT_TRUE(mapCurrentAfterUnwind(log, unwinds)) << navtest::read_text(log);

    // Again from the menu, a typed point this time, left by To map.
    ASSERT_NO_FATAL_FAILURE(openSearch());
    chooseLayout("123", "KeyboardLayouts::select(0): 123");
    char point[64];
    std::snprintf(point, sizeof point, "%.5f %.5f", houseLat, houseLon);
    retype("123", point, true, 12);
    const size_t shownBefore = countOf(navtest::read_text(log), showing);
    tap(at.searchButton());
    ASSERT_TRUE(navtest::wait_for([&] { return countOf(navtest::read_text(log), showing) > shownBefore; }, 30s))
        << navtest::read_text(log);
    const char* const routeMenu = "try enter zozodi.state.basecm.routenogps";
    ASSERT_TRUE(demotest::waitForLog(log, routeMenu, 30s)) << navtest::read_text(log);
    ASSERT_TRUE(paintedAfter(log, routeMenu));
    unwinds = countOf(navtest::read_text(log), "CBaseApp::unwindRoot(");
    tap(at.onMap->bar().cellRect(zozodi::CAddrSrchMapDrawer::toMap).center());
    EXPECT_TRUE(mapCurrentAfterUnwind(log, unwinds)) << navtest::read_text(log);
    EXPECT_TRUE(routeActive());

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

namespace {

// A street of the demo town to park on: the nearest object whose name has a
// word with the first letter of the street's own name, since no area that
// holds it (town, region, district, park) has one, and no place of the town
// is nearer than the middle of its block. Four streets at least have a name
// with the letter, so that typing it lists names and starts no search by
// itself.
struct StreetToParkOn {
    std::string name;
    uint32_t letter = 0;  // upper case
    nmeagen::Geo_point at;
};

uint32_t streetInitial(const std::string& word) {
    zozodi::CString w(word.c_str());
    w.makeUpper();
    return w.length() ? w.charAt(0) : 0;
}

std::optional<StreetToParkOn> townStreetToParkOn() {
    const std::string plan = navtest::read_text(fs::path(NAV_SOURCE_DIR) / "resources/maps/demo-town.json");
    Json::Value json;
    std::istringstream in(plan);
    if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &json, nullptr)) return std::nullopt;
    std::vector<std::string> others = {json["town"]["name"].asString(), json["region"].asString(),
                                       json["country"].asString(), json["river"]["name"].asString()};
    for (const Json::Value& d : json["districts"]) others.push_back(d.asString());
    for (const Json::Value& p : json["parks"]) others.push_back(p["name"].asString());
    for (const Json::Value& p : json["pois"]) others.push_back(p["name"].asString());
    std::set<uint32_t> taken;
    for (const std::string& name : others) {
        std::istringstream words(name);
        for (std::string word; words >> word;) taken.insert(streetInitial(word));
    }
    // Streets are named by a kind and a stem ("улица Садовая"): the stem's
    // letter.
    auto stemOf = [](const std::string& name) { return name.substr(name.rfind(' ') + 1); };
    const mapbuild::Osm_extract town = mapbuild::read_town_plan(plan);
    std::map<uint32_t, int> streets;
    for (const mapbuild::Osm_road& road : town.roads) ++streets[streetInitial(stemOf(road.names.name))];
    for (const mapbuild::Osm_road& road : town.roads) {
        const uint32_t letter = streetInitial(stemOf(road.names.name));
        if (road.points.size() < 2 || taken.count(letter) || streets[letter] < 4) continue;
        const size_t i = road.points.size() / 2;
        const navcore::Geo_point a = navcore::map_point_to_geo(road.points[i - 1].x, road.points[i - 1].y);
        const navcore::Geo_point b = navcore::map_point_to_geo(road.points[i].x, road.points[i].y);
        StreetToParkOn street;
        street.name = road.names.name;
        street.letter = letter;
        street.at.lon = (a.lon + b.lon) / 2 * 180 / M_PI;
        street.at.lat = (a.lat + b.lat) / 2 * 180 / M_PI;
        return street;
    }
    return std::nullopt;
}

// Pixels of the rectangle (millimetres) that stand out from its most common
// colour: the ink of a caption or a frame, whatever the font.
size_t inkPixels(const demotest::Picture& p, const navtest::XPointer& pointer, const zozodi::CRectF& r) {
    const int x0 = pointer.xOf(r.x), x1 = pointer.xOf(r.x + r.width);
    const int y0 = pointer.yOf(r.y), y1 = pointer.yOf(r.y + r.height);
    const uint32_t common = commonColour(p, x0, y0, x1, y1, 0, 0, 0, 0);
    size_t n = 0;
    for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x) n += navtest::channel_diff(p.at(x, y), common) > 60;
    return n;
}

// Pixels of the rectangle (millimetres) in which two pictures differ: a page
// drawn over the same map as another.
size_t changedPixels(const demotest::Picture& a, const demotest::Picture& b, const navtest::XPointer& pointer,
                   const zozodi::CRectF& r) {
    if (a.width != b.width || a.height != b.height) return 0;
    size_t n = 0;
    for (int y = std::max(0, pointer.yOf(r.y)); y < std::min(a.height, pointer.yOf(r.y + r.height)); ++y)
        for (int x = std::max(0, pointer.xOf(r.x)); x < std::min(a.width, pointer.xOf(r.x + r.width)); ++x)
            n += navtest::channel_diff(a.at(x, y), b.at(x, y)) > 60;
    return n;
}

class AddressSearchNearestUnderXvfb : public testing::TestWithParam<const char*> {};

// The driver's way to the pages of the nearest objects, by taps on the
// window of each screen size: the keyword list's By distance lists the
// objects of the typed letter nearest the parked vehicle first, the street
// it stands on at the top; that street is shown on the map, and its Houses
// lists its house numbers.
TEST_P(AddressSearchNearestUnderXvfb, ByDistanceLeadsToTheNearestStreetOnTheMapAndItsHouses) {
    if (!std::getenv("NAV_XVFB_TEST")) GTEST_SKIP() << "runs under xvfb-run only (ctest -R AddressSearch.Nearest)";
    if (const std::string missing = navtest::XPointer::missing(); !missing.empty()) GTEST_SKIP() << missing;
    const std::optional<StreetToParkOn> street = townStreetToParkOn();
    ASSERT_TRUE(street) << "no street of the demo town to park on";
    navtest::TempDir dir;
    const fs::path folder = demotest::copyDemoFolder(dir);
    {
        std::vector<nmeagen::Sample> samples(3600);
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i].unix_time = nmeagen::Options{}.start_unix_time + int64_t(i);
            samples[i].at = street->at;
        }
        std::ofstream(folder / "parked.nm", std::ios::binary | std::ios::trunc) << nmeagen::write_stream(samples, {});
        std::ofstream(folder / "demo.device", std::ios::trunc)
            << R"({"Usage": "The demo with a parked vehicle", "Location Provider": "zozodi.locationprovider.NMEAfile",
                  "NMEA file": "parked.nm"})";
    }
    const fs::path log = folder / "zozodi.log";
    const fs::path portFile = dir.path() / "port";
    navtest::ProgramProcess program(NAV_PROGRAM,
                                    {"--appdir", folder.string(), "--screen", GetParam(), "--port-file",
                                     portFile.string(), R"({"server": "127.0.0.1:0"})"},
                                    dir.path() / "out.txt");
    const int port = navtest::waitForPortFile(program, portFile, 60s);
    ASSERT_GT(port, 0) << navtest::read_text(dir.path() / "out.txt");
    ASSERT_TRUE(demotest::waitForLog(log, demotest::mapRootLine, 120s)) << navtest::read_text(log);
    // The vehicle stands on the street: the position the nearest objects
    // are measured from.
    ASSERT_TRUE(navtest::wait_for(
        [&] {
            const Json::Value reply = navtest::callCommand(port, "zozodi.api.geocoding.currentStreet", "{}");
            return reply["result"]["formattedAddress"].asString().find(street->name) != std::string::npos;
        },
        60s))
        << street->name;

    const Json::Value size = navtest::callCommand(port, "zozodi.api.app.getScreenDimensions", "{}");
    ASSERT_EQ(size["status"].asString(), "success") << size;
    const Json::Value& dims = size["result"];
    SearchScreen at(dims["width"].asFloat(), dims["height"].asFloat());
    navtest::XPointer pointer(kWindowTitle);
    pointer.setScale(dims["width"].asDouble(), dims["height"].asDouble(), dims["pixelWidth"].asInt(),
                     dims["pixelHeight"].asInt());
    auto tap = [&](zozodi::CPointF p) { ASSERT_TRUE(pointer.tapMm(p.x, p.y)) << pointer.lastOutput(); };
    auto entries = [&](const char* what) { return countOf(navtest::read_text(log), what); };
    auto newEntry = [&](const char* what, size_t before) {
        return navtest::wait_for([&] { return entries(what) > before; }, 30s) && paintedAfter(log, what);
    };
    // A picture once `ink` finds what the page draws (the window may still
    // show the page before).
    auto shownWith = [&](const char* name, auto ink) {
        std::optional<demotest::Picture> shown;
        for (int attempt = 0; attempt < 20; ++attempt) {
            shown = stableDump(dir.path() / name);
            if (shown && ink(*shown)) break;
        }
        return shown;
    };

    const Json::Value reply =
        navtest::callCommand(port, "zozodi.api.app.showAppScreen", R"({"screenId": "search.input"})");
    ASSERT_EQ(reply["status"].asString(), "success") << reply;
    ASSERT_TRUE(demotest::waitForLog(log, "CBaseApp::activate(zozodi.root.address_search", 30s));
    ASSERT_TRUE(paintedAfter(log, "CBaseApp::activate(zozodi.root.address_search"));
    const std::string letter = zozodi::CString(char32_t(street->letter)).str();
    ASSERT_TRUE(typeKey([&] { tap(at.keyOf("Ru", street->letter)); }, log, letter, false)) << navtest::read_text(log);

    // The names of the letter, and By distance in the bar's fourth cell
    // (the third stays blank).
    const char* const keywordPage = "try enter zozodi.frame.state.addrsrch.result.found";
    tap(at.searchButton());
    ASSERT_TRUE(newEntry(keywordPage, 0)) << navtest::read_text(log);
    const zozodi::CRectF blankCell = at.keywords->itemBar().cellRect(2);
    const zozodi::CRectF nearestCell = at.keywords->itemBar().cellRect(3);
    std::optional<demotest::Picture> keywords =
        shownWith("keywords.xwd", [&](const demotest::Picture& p) { return inkPixels(p, pointer, nearestCell) > 40; });
    ASSERT_TRUE(keywords);
    EXPECT_GT(inkPixels(*keywords, pointer, nearestCell), 40u) << "By distance on the keyword list's bar";
    EXPECT_GT(inkPixels(*keywords, pointer, nearestCell), 4 * inkPixels(*keywords, pointer, blankCell) + 20)
        << "the fourth cell drawn like a button beside the blank third";

    // By distance: the same names nearest first, with By name in its place.
    const char* const nearestPage = "try enter zozodi.frame.state.addrsrch.result.nn_found";
    tap(nearestCell.center());
    ASSERT_TRUE(newEntry(nearestPage, 0)) << navtest::read_text(log);
    ASSERT_TRUE(demotest::waitForLog(log, "CAddrSrchNNKeywordFound: filled", 30s)) << navtest::read_text(log);
    ASSERT_TRUE(paintedAfter(log, "CAddrSrchNNKeywordFound: filled"));
    const zozodi::CRectF firstRow = at.addresses->resultList().pageRowRect(0);
    std::optional<demotest::Picture> nearest =
        shownWith("nearest.xwd", [&](const demotest::Picture& p) { return inkPixels(p, pointer, firstRow) > 40; });
    ASSERT_TRUE(nearest);
    EXPECT_GT(inkPixels(*nearest, pointer, firstRow), 40u) << "the nearest object's row";
    // Its rows and its fourth cell are not the keyword list's, over the
    // same map.
    EXPECT_GT(changedPixels(*nearest, *keywords, pointer, firstRow), 40u) << "the nearest object's row";
    const zozodi::CRectF byName = at.addresses->itemBar().cellRect(3);
    EXPECT_GT(inkPixels(*nearest, pointer, byName), 40u) << "By name on the bar";
    EXPECT_GT(changedPixels(*nearest, *keywords, pointer, byName), 20u) << "By name in the place of By distance";

    // The first row, the street the vehicle stands on, on the map with its
    // Houses button.
    const char* const onMapPage = "try enter zozodi.addrsrch_map.browse";
    const size_t maps = entries(onMapPage);
    tap(firstRow.center());
    ASSERT_TRUE(newEntry(onMapPage, maps)) << navtest::read_text(log);
    ASSERT_TRUE(demotest::waitForLog(log, "address search: showing ", 30s)) << navtest::read_text(log);
    {
        const std::string all = navtest::read_text(log);
        double lat = 0, lon = 0;
        ASSERT_EQ(std::sscanf(all.c_str() + all.rfind("address search: showing "), "address search: showing %lf %lf",
                              &lat, &lon),
                  2);
        EXPECT_LT(metresBetween(lat, lon, street->at.lat, street->at.lon), 500.0) << street->name;
    }
    // The Houses button stands at the strip's right end: the street is no
    // distance away from the vehicle on it, so no distance stands there.
    const zozodi::CRectF button = at.onMap->stripButtonRect();
    const zozodi::CRectF info = at.onMap->infoRect();
    const zozodi::CPointF houses{info.x + 0.98f * info.width - 0.5f * button.width, button.y + 0.5f * button.height};
    const zozodi::CRectF buttonAt{houses.x - 0.3f * button.width, button.y, 0.6f * button.width, button.height};
    std::optional<demotest::Picture> onMap =
        shownWith("map.xwd", [&](const demotest::Picture& p) { return inkPixels(p, pointer, buttonAt) > 40; });
    ASSERT_TRUE(onMap);
    EXPECT_GT(inkPixels(*onMap, pointer, buttonAt), 40u) << "the Houses button";

    // Houses: the street's numbers in the grid.
    const char* const housesPage = "try enter zozodi.address_search.frame.state.houses.list";
    tap(houses);
    ASSERT_TRUE(newEntry(housesPage, 0)) << navtest::read_text(log);
    const zozodi::CRectF firstHouse = at.houses->cellRect(0);
    std::optional<demotest::Picture> numbers =
        shownWith("houses.xwd", [&](const demotest::Picture& p) { return inkPixels(p, pointer, firstHouse) > 20; });
    ASSERT_TRUE(numbers);
    EXPECT_GT(inkPixels(*numbers, pointer, firstHouse), 20u) << "the first house number";
    EXPECT_GT(changedPixels(*numbers, *onMap, pointer, firstHouse), 20u) << "the first house number over the map";

    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(60s), 0) << navtest::read_text(dir.path() / "out.txt");
}

INSTANTIATE_TEST_SUITE_P(ScreenSizes, AddressSearchNearestUnderXvfb, testing::Values("800x480", "480x800", "1280x720"));

}  // namespace
