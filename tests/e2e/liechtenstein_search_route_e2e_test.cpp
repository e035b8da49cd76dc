// A search result of the Liechtenstein map added to the route in the
// program's window, by taps only: the route screen's Route to, Search, a
// name typed on the keyboard, its result on the map and Use; the route
// from the parked vehicle to it is then drawn on the map screen.
#include <gtest/gtest.h>
#include <json/writer.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/demo_folder.h"
#include "e2e/route_window.h"
#include "e2e/window_run.h"
#include "framework/recording_graph_context.h"
#include "nmea_gen/lib/nmea_stream.h"
#include "support/command_run.h"
#include "support/program_process.h"
#include "support/remote_control_client.h"
#include "support/wait_for.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/device/AppShell.h"
#include "zozodi/search/CAddrSrchAddressListDrawer.h"
#include "zozodi/search/CAddrSrchInputDrawer.h"
#include "zozodi/search/CAddrSrchKeywordListDrawer.h"
#include "zozodi/search/CAddrSrchMapDrawer.h"
#include "zozodi/search/CKeyboardDrawer.h"
#include "zozodi/search/CKeyboardLanguagesScreen.h"
#include "zozodi/search/KeyboardLayouts.h"

namespace liechtenstein_window {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kOsmFile = std::string(NAV_OSM_DIR) + "/liechtenstein-2013-08-03.osm.pbf";
// In Balzers, on Landstrasse; the result is in Vaduz, some 8 km north.
const nmeagen::Geo_point kParked{.lon = 9.5031, .lat = 47.0664};
const char* const kQuery = "VADUZ";

// Where the pages of the screens this test taps put their parts, for a
// screen of W x H millimetres, from the layouts the program uses.
struct Screens {
    Screens(float width, float height) : W(width), H(height), screen{0, 0, width, height}, app(width, height) {
        layouts.load(zozodi::CString("/nonexistent-folder/default.layout"), 1);  // the built-in layouts
        keyboard = zozodi::CRefPtr<zozodi::CKeyboardDrawer>(new zozodi::CKeyboardDrawer(layouts, nullptr));
        input = zozodi::CRefPtr<zozodi::CAddrSrchInputDrawer>(new zozodi::CAddrSrchInputDrawer(layouts));
        input->layout(screen);
        languages = zozodi::CRefPtr<zozodi::CKeyboardLanguagesDrawer>(new zozodi::CKeyboardLanguagesDrawer(layouts));
        languages->layout(screen);
        keywords = zozodi::CRefPtr<zozodi::CAddrSrchKeywordListDrawer>(new zozodi::CAddrSrchKeywordListDrawer);
        keywords->layout(screen);
        addresses = zozodi::CRefPtr<zozodi::CAddrSrchAddressListDrawer>(new zozodi::CAddrSrchAddressListDrawer);
        addresses->layout(screen);
        onMap = zozodi::CRefPtr<zozodi::CAddrSrchMapDrawer>(new zozodi::CAddrSrchMapDrawer);
        onMap->layout(screen);
    }
    zozodi::CRectF mainMenuRoute() const { return demotest::mainMenuRoute(W, H); }
    zozodi::CRectF menuButton(int row, int column) const { return demotest::routeMenuButton(W, H, row, column); }
    zozodi::CRectF routeMenuRouteTo() const { return menuButton(1, 0); }
    zozodi::CRectF addPointSearch() const { return menuButton(0, 0); }
    zozodi::CRectF key(const char* layoutName, uint32_t ch) {
        layouts.selectByName(zozodi::CString(layoutName));
        frametest::RecordingGraphContext gc;
        keyboard->draw(app.keyboard(), gc);
        int32_t index = 0;
        for (const zozodi::CString& row : layouts.current()->rows)
            for (size_t i = 0; i < row.length(); ++i, ++index)
                if (row.charAt(i) == ch) return keyboard->keyRect(index);
        ADD_FAILURE() << "no key " << ch << " on " << layoutName;
        return {};
    }
    zozodi::CRectF languageButton(const char* name) const {
        for (int32_t i = 0; i < layouts.count(); ++i)
            if (layouts.layout(i)->name == name) return languages->buttonRect(i);
        ADD_FAILURE() << "no layout " << name;
        return {};
    }

    float W, H;
    zozodi::CRectF screen;
    zozodi::AppLayout app;
    zozodi::KeyboardLayouts layouts;
    zozodi::CRefPtr<zozodi::CKeyboardDrawer> keyboard;
    zozodi::CRefPtr<zozodi::CAddrSrchInputDrawer> input;
    zozodi::CRefPtr<zozodi::CKeyboardLanguagesDrawer> languages;
    zozodi::CRefPtr<zozodi::CAddrSrchKeywordListDrawer> keywords;
    zozodi::CRefPtr<zozodi::CAddrSrchAddressListDrawer> addresses;
    zozodi::CRefPtr<zozodi::CAddrSrchMapDrawer> onMap;
};

TEST(LiechtensteinSearchRouteUnderXvfb, AResultFoundByNameJoinsTheRouteAndTheRouteIsDrawn) {
    if (const std::string missing = demotest::windowTestMissing(); !missing.empty())
        GTEST_SKIP() << missing << " (ctest -R LiechtensteinSearchRoute.UnderXvfb)";
    if (!fs::exists(kOsmFile)) GTEST_SKIP() << "OpenStreetMap extract " << kOsmFile << " is absent";
    demotest::WindowRun run;
    const fs::path& log = run.log;
    // In the place of the demo town's map, which the folder remembers: the
    // program opens it at start.
    const std::string map = (run.folder / "maps" / "demo-town.ndb").string();
    const navtest::Command_run built = navtest::run_command(std::string(MAPGEN_PATH) + " '" + kOsmFile + "' '" + map + "'");
    ASSERT_EQ(built.status, 0) << built.out;
    demotest::parkVehicleAt(run.folder, kParked, "A vehicle parked in Liechtenstein");
    ASSERT_NO_FATAL_FAILURE(run.start());
    const auto command = [&](const char* name, const Json::Value& args) {
        const Json::Value answer = navtest::callCommand(run.port, name, Json::writeString(Json::StreamWriterBuilder(), args));
        EXPECT_EQ(answer["status"].asString(), "success") << name << ": " << answer;
        return answer["result"];
    };
    // The route in magenta, by day and by night.
    for (const char* scheme : {"day", "night"}) {
        const Json::Value args = demotest::magentaRouteStyles(scheme);
        command("zozodi.api.map.updateLayerStyles", args);
    }

    Screens at(run.W, run.H);
    demotest::WindowPointer& pointer = *run.pointer;
    const auto tap = [&](const zozodi::CRectF& r) { ASSERT_TRUE(pointer.tapCentre(r)); };
    const auto waitFor = [&](const std::string& line, size_t count) {
        ASSERT_TRUE(demotest::waitForLogCount(log, line, count, 60s)) << line << "\n" << navtest::read_text(log);
    };
    const auto next = [&](const std::string& line) { return demotest::logCount(log, line) + 1; };

    // MENU, Route, Route to, Search: the query page.
    tap(at.app.menuButton());
    waitFor("activate(zozodi.root.mainmenu", 1);
    tap(at.mainMenuRoute());
    waitFor("activate(zozodi.root.route", 1);
    const std::string handled = "CFSM::handle(zozodi.event.route.";
    tap(at.routeMenuRouteTo());
    waitFor(handled + "addpoint) end", 1);
    const std::string inputPage = "try enter zozodi.frame.state.addrsrch.input";
    const std::string searchRoot = "CBaseApp::activate(zozodi.root.address_search";
    size_t count = next(searchRoot);
    tap(at.addPointSearch());
    waitFor(searchRoot, count);
    waitFor("m_Root is zozodi.root.address_search", 1);

    // The Latin letters, then the name typed key by key.
    const std::string languagesPage = "try enter zozodi.frame.state.keyboard.languages";
    count = next(languagesPage);
    tap(at.input->itemBar().cellRect(zozodi::CAddrSrchInputDrawer::itemLanguages));
    waitFor(languagesPage, count);
    count = next(inputPage);
    tap(at.languageButton("En"));
    waitFor(inputPage, count);
    std::string typed;
    for (const char* c = kQuery; *c; ++c) {
        typed += *c;
        const std::string line = "CAddressSearchInputState::updateKeyboard(" + typed + ")";
        count = next(line);
        tap(at.key("En", uint32_t(*c)));
        waitFor(line, count);
    }
    tap(at.input->part(zozodi::CAddrSrchInputDrawer::searchButton));

    // The first name found, its first place, on the map: Use.
    const std::string keywordPage = "try enter zozodi.frame.state.addrsrch.result.found";
    waitFor(keywordPage, 1);
    tap(at.keywords->resultList().rowRect(0));
    const std::string showing = "address search: showing ";
    if (!demotest::waitForLogCount(log, showing, 1, 20s)) {
        // A name of several places lists them first.
        const zozodi::CRectF list = at.addresses->area(zozodi::CAddrSrchAddressListDrawer::list);
        tap({list.x, list.y, list.width, list.height / 8});
        waitFor(showing, 1);
    }
    const std::string shownPoint = navtest::read_text(log);
    double lat = 0, lon = 0;
    ASSERT_EQ(std::sscanf(shownPoint.c_str() + shownPoint.rfind(showing) + showing.size(), "%lf %lf", &lat, &lon), 2);
    std::this_thread::sleep_for(2s);
    const size_t routed = next("CRouterMain::route() add point");
    tap(at.onMap->bar().cellRect(zozodi::CAddrSrchMapDrawer::tips));
    waitFor("CRouterMain::route() add point", routed + 1);
    ASSERT_TRUE(navtest::wait_for(
        [&] { return navtest::callCommand(run.port, "zozodi.api.route.isActive")["result"].asBool(); }, 60s))
        << navtest::read_text(log);

    // Back on the route menu: On the map shows the route in magenta.
    // The route runs to the point the result's page showed.
    {
        const std::string all = navtest::read_text(log);
        const std::string line = "CRouterMain::route() add point (";
        double finishLat = 0, finishLon = 0;
        ASSERT_EQ(std::sscanf(all.c_str() + all.rfind(line) + line.size(), "%lf,%lf", &finishLat, &finishLon), 2);
        EXPECT_NEAR(finishLat, lat, 1e-4);
        EXPECT_NEAR(finishLon, lon, 1e-4);
    }
    // Back on the route menu, To map: the map follows the vehicle at the
    // route's start, the route drawn in magenta from there.
    waitFor("CFSM::handle(zozodi.event.settings.back) end", 1);
    tap(demotest::barCell(run.W, run.H, 1));
    waitFor("CBaseApp::unwindRoot(null) end", 1);
    size_t magenta = 0;
    const bool drawn = navtest::wait_for(
        [&] {
            const std::optional<demotest::Picture> now = demotest::windowPicture(run.folder);
            magenta = now ? demotest::routeMagentaPixels(*now, 0, 0, now->width, now->height) : 0;
            if (magenta > 200) return true;
            std::this_thread::sleep_for(200ms);
            return false;
        },
        60s);
    EXPECT_TRUE(drawn) << "magenta pixels " << magenta << "\n" << navtest::read_text(log);

    run.program->signal(SIGTERM);
    EXPECT_EQ(run.program->wait(60s), 0) << run.output();
}

}  // namespace
}  // namespace liechtenstein_window
