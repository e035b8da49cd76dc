// The route screen in the program's window, by pointer events only: from
// the main menu to the route menu, two points picked on the demo town's map
// and routed from the vehicle, the route drawn in the colour the remote
// control gave it, then back to the map with the route guided and stored
// for the next start. The vehicle stands still at the start of the demo
// drive, so that guidance neither reroutes nor arrives while the test runs
// and the map opens on a known street.
#include <gtest/gtest.h>
#include <json/writer.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/demo_folder.h"
#include "e2e/route_window.h"
#include "e2e/window_run.h"
#include "navcore/geo_math.h"
#include "nmea_gen/lib/nmea_stream.h"
#include "support/command_run.h"
#include "support/program_process.h"
#include "support/remote_control_client.h"
#include "support/wait_for.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/device/AppShell.h"
#include "zozodi/device/SingleInstance.h"

namespace demotest {
namespace {

// The log's lines about routes, to tell why a route is missing.
std::string routeLines(const fs::path& log) {
    std::istringstream all(navtest::read_text(log));
    std::string out;
    for (std::string line; std::getline(all, line);)
        if (line.find("oute") != std::string::npos && line.find("CFSM::handle") == std::string::npos) out += line + "\n";
    return out;
}

// Whether the map has been drawn around the longitude `lon` (north up, the
// vehicle's column): the renderer logs each frame's centre.
bool mapDrawnAtLongitude(const fs::path& log, double lon) {
    std::istringstream all(navtest::read_text(log));
    for (std::string line; std::getline(all, line);) {
        if (line.find("Render_manager::render(): map bbox") == std::string::npos) continue;
        const size_t open = line.rfind('(');
        double centreLon = 0, centreLat = 0;
        if (open != std::string::npos && std::sscanf(line.c_str() + open, "(%lf %lf)", &centreLon, &centreLat) == 2 &&
            std::fabs(centreLon - lon) < 1e-4)
            return true;
    }
    return false;
}

// The route's stored points, as latitude and longitude.
std::vector<std::pair<double, double>> storedRoutePoints(const fs::path& folder, std::string& out) {
    const navtest::Command_run rows = navtest::run_command("sqlite3 -readonly '" + (folder / "settings.db").string() +
                                                           "' 'SELECT Field0, Field1 FROM RouteHintInfo ORDER BY id'");
    out = rows.out;
    std::vector<std::pair<double, double>> points;
    if (rows.status != 0) return points;
    std::istringstream lines(rows.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t bar = line.find('|');
        if (bar == std::string::npos) continue;
        points.emplace_back(std::strtod(line.c_str(), nullptr), std::strtod(line.c_str() + bar + 1, nullptr));
    }
    return points;
}

// Where the pages of the route screen put their buttons, for a screen of
// W x H millimetres.
struct RouteLayout {
    float W, H;
    zozodi::CRectF barCell(int index) const { return demotest::barCell(W, H, index); }
    zozodi::CRectF mainMenuRoute() const { return demotest::mainMenuRoute(W, H); }
    zozodi::CRectF menuButton(int row, int column) const { return demotest::routeMenuButton(W, H, row, column); }
    zozodi::CRectF routeMenuRouteTo() const { return menuButton(1, 0); }
    zozodi::CRectF addPointOnMap() const { return menuButton(0, 1); }
    zozodi::CRectF routeMenuPlan() const { return menuButton(1, 1); }
    // The map between the caption and the bar, at a fraction of its width on its middle row.
    zozodi::CRectF mapAt(float fraction) const { return {W * fraction, 0.09f * H + 0.79f * H / 2, 0, 0}; }
};

// The program on the demo town with the vehicle parked at the start of the
// demo drive, the route drawn in magenta, the route screen's menu shown.
struct RouteScreenRun {
    navtest::TempDir dir;
    fs::path folder;
    fs::path log;
    nmeagen::Geo_point parked;
    int port = 0;
    std::unique_ptr<navtest::ProgramProcess> program;
    std::unique_ptr<WindowPointer> pointer;
    float W = 0, H = 0, pxX = 0, pxY = 0;
    const std::string handled = "CFSM::handle(zozodi.event.route.";

    RouteLayout at() const { return {W, H}; }
    int mapTop() const { return int(0.09f * H * pxY); }
    int mapBottom() const { return int(0.88f * H * pxY); }
    int mapRight() const { return int(W * pxX); }

    void start() {
        folder = copyDemoFolder(dir);
        // At the first corner of the demo drive, on an east-west street.
        parked = nmeagen::read_drive(navtest::read_text(fs::path(NAV_SOURCE_DIR) / "resources/maps/demo-town.json"))
                     .polyline.front();
        parkVehicleAt(folder, parked, "The demo with a parked vehicle");
        log = folder / "zozodi.log";
        port = navtest::freeLoopbackPort();
        const std::string server = "{\"server\": \"127.0.0.1:" + std::to_string(port) + "\"}";
        program = std::make_unique<navtest::ProgramProcess>(
            NAV_PROGRAM, std::vector<std::string>{"--appdir", folder.string(), "--screen", "800x480", server},
            dir.path() / "out.txt");
        ASSERT_TRUE(waitForLog(log, mapRootLine, 120s)) << navtest::read_text(log);
        // The map follows the vehicle before the route screen takes it over.
        const bool followed = navtest::wait_for(
            [&] {
                if (mapDrawnAtLongitude(log, parked.lon)) return true;
                std::this_thread::sleep_for(100ms);
                return false;
            },
            60s);
        ASSERT_TRUE(followed) << navtest::read_text(log);
        pointer = std::make_unique<WindowPointer>(port, zozodi::shellWindowTitle);
        ASSERT_TRUE(pointer->ready());
        const Json::Value size = navtest::callCommand(port, "zozodi.api.app.getScreenDimensions")["result"];
        W = size["width"].asFloat();
        H = size["height"].asFloat();
        pxX = size["pixelWidth"].asFloat() / W;
        pxY = size["pixelHeight"].asFloat() / H;

        // The route in magenta, by day and by night, the part already driven
        // too.
        for (const char* scheme : {"day", "night"}) {
            const Json::Value args = demotest::magentaRouteStyles(scheme);
            const Json::Value answer = navtest::callCommand(port, "zozodi.api.map.updateLayerStyles",
                                                            Json::writeString(Json::StreamWriterBuilder(), args));
            ASSERT_FALSE(answer.isMember("error")) << answer;
        }

        // MENU, Route: the route menu.
        const zozodi::AppLayout layout(W, H);
        ASSERT_TRUE(pointer->tapCentre(layout.menuButton()));
        ASSERT_TRUE(waitForLog(log, "activate(zozodi.root.mainmenu", 60s)) << navtest::read_text(log);
        ASSERT_TRUE(pointer->tapCentre(at().mainMenuRoute()));
        ASSERT_TRUE(waitForLog(log, "activate(zozodi.root.route", 60s)) << navtest::read_text(log);
    }

    // Route to here, On the map: the map to pick a point on. The map opens
    // centred on the vehicle. A quarter of the way across on the middle row,
    // on the vehicle's street to the west: Route to here. The map is then
    // centred on that point: Back, On the map, and again a quarter of the
    // way across, farther west on the same street (the town's streets lie
    // 120 m apart, the half map's width is about twice that): Route to
    // here. The route runs west from the vehicle through both points.
    // `mapShown` gets a picture of the map before the first point.
    void pickTwoPointsWest(std::optional<Picture>& mapShown) {
        ASSERT_TRUE(pointer->tapCentre(at().routeMenuRouteTo()));
        ASSERT_TRUE(waitForLogCount(log, handled + "addpoint) end", 1, 60s)) << navtest::read_text(log);
        // The map logs "map shown" after every render it waited for (also
        // after a tap recentred it): each page is awaited by a new line.
        const std::string shownLine = "CRouteMainState: map shown";
        size_t shown = logCount(log, shownLine);
        ASSERT_TRUE(pointer->tapCentre(at().addPointOnMap()));
        ASSERT_TRUE(waitForLogCount(log, shownLine, shown + 1, 60s)) << navtest::read_text(log);
        mapShown = windowPicture(folder);
        ASSERT_TRUE(mapShown);
        ASSERT_TRUE(pointer->tapCentre(at().mapAt(0.25f)));
        ASSERT_TRUE(pointer->tapCentre(at().barCell(3)));
        ASSERT_TRUE(waitForLogCount(log, handled + "coordinate.new) end", 1, 60s)) << navtest::read_text(log);
        ASSERT_TRUE(pointer->tapCentre(at().barCell(0)));
        ASSERT_TRUE(waitForLogCount(log, handled + "addpoint) end", 2, 60s)) << navtest::read_text(log);
        shown = logCount(log, shownLine);
        ASSERT_TRUE(pointer->tapCentre(at().addPointOnMap()));
        ASSERT_TRUE(waitForLogCount(log, shownLine, shown + 1, 60s)) << navtest::read_text(log);
        ASSERT_TRUE(pointer->tapCentre(at().mapAt(0.25f)));
        ASSERT_TRUE(pointer->tapCentre(at().barCell(3)));
        ASSERT_TRUE(waitForLogCount(log, handled + "coordinate.new) end", 2, 60s)) << navtest::read_text(log);
    }

    void stop() {
        program->signal(SIGTERM);
        EXPECT_EQ(program->wait(60s), 0) << navtest::read_text(dir.path() / "out.txt");
    }
};

TEST(RouteScreensUnderXvfb, APlanOfTwoTappedPointsIsRouted) {
    if (const std::string missing = windowTestMissing(); !missing.empty())
        GTEST_SKIP() << missing << " (ctest -R RouteScreens.UnderXvfb)";
    RouteScreenRun run;
    ASSERT_NO_FATAL_FAILURE(run.start());
    std::optional<Picture> before;
    ASSERT_NO_FATAL_FAILURE(run.pickTwoPointsWest(before));
    const size_t magentaBefore = routeMagentaPixels(*before, 0, run.mapTop(), run.mapRight(), run.mapBottom());

    // The route appears in the map area once the map is drawn again.
    size_t magentaAfter = 0;
    const bool drawn = navtest::wait_for(
        [&] {
            const std::optional<Picture> now = windowPicture(run.folder);
            magentaAfter = now ? routeMagentaPixels(*now, 0, run.mapTop(), run.mapRight(), run.mapBottom()) : 0;
            if (magentaAfter > magentaBefore + 50) return true;
            std::this_thread::sleep_for(200ms);
            return false;
        },
        60s);
    EXPECT_TRUE(drawn) << "magenta before " << magentaBefore << ", after " << magentaAfter << "\n"
                       << routeLines(run.log);

    // To map: the route is guided.
    ASSERT_TRUE(run.pointer->tapCentre(run.at().barCell(1)));
    ASSERT_TRUE(waitForLogCount(run.log, "CBaseApp::unwindRoot(null) end", 1, 60s)) << navtest::read_text(run.log);
    EXPECT_TRUE(navtest::callCommand(run.port, "zozodi.api.route.isActive")["result"].asBool());
    const Json::Value vertices = navtest::callCommand(run.port, "zozodi.api.route.vertices")["result"];
    ASSERT_TRUE(vertices.isArray()) << vertices;
    EXPECT_GE(vertices.size(), 2u);

    run.stop();
    // The two points, each farther west on the vehicle's street (within a
    // few metres north or south of it): the map's points make the plan as
    // they are, without the vehicle's place before them.
    std::string rows;
    const std::vector<std::pair<double, double>> stored = storedRoutePoints(run.folder, rows);
    ASSERT_EQ(stored.size(), 2u) << rows << routeLines(run.log);
    double east = run.parked.lon;
    for (const auto& [lat, lon] : stored) {
        EXPECT_NEAR(lat, run.parked.lat, 2e-4) << rows;
        EXPECT_LT(lon, east - 5e-4) << rows;
        east = lon;
    }
}

// Whether two pictures differ inside a rectangle of window pixels.
bool differsIn(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
    for (int y = std::max(0, y0); y < std::min({a.height, b.height, y1}); ++y)
        for (int x = std::max(0, x0); x < std::min({a.width, b.width, x1}); ++x)
            if (a.at(x, y) != b.at(x, y)) return true;
    return false;
}

// Within `metres` of a position of the demo drive.
bool onTheDemoDrive(double lat, double lon, double metres) {
    const nmeagen::Drive drive =
        nmeagen::read_drive(navtest::read_text(fs::path(NAV_SOURCE_DIR) / "resources/maps/demo-town.json"));
    const navcore::Map_point at = navcore::geo_to_map_point(lon * 0.017453292519943295, lat * 0.017453292519943295);
    for (const nmeagen::Sample& s : nmeagen::sample_drive(drive, 50)) {
        const navcore::Map_point p =
            navcore::geo_to_map_point(s.at.lon * 0.017453292519943295, s.at.lat * 0.017453292519943295);
        if (navcore::map_point_distance(at.x, at.y, p.x, p.y) < metres) return true;
    }
    return false;
}

// The plan tab beside the route screen's map: the two tapped points listed,
// the row "F" centres the map on the last point, and the coordinate source
// page on the tab adds the vehicle's replayed position as a third point.
TEST(RouteScreensUnderXvfb, ThePlanTabListsThePointsAndAddsThePosition) {
    if (const std::string missing = windowTestMissing(); !missing.empty())
        GTEST_SKIP() << missing << " (ctest -R RouteScreens.UnderXvfb)";
    RouteScreenRun run;
    ASSERT_NO_FATAL_FAILURE(run.start());
    std::optional<Picture> mapShown;
    ASSERT_NO_FATAL_FAILURE(run.pickTwoPointsWest(mapShown));
    const fs::path& log = run.log;
    WindowPointer& pointer = *run.pointer;
    const float W = run.W, H = run.H;

    // Back twice to the route menu, then Route plan: the map with the tab.
    ASSERT_TRUE(pointer.tapCentre(run.at().barCell(0)));
    ASSERT_TRUE(waitForLogCount(log, run.handled + "addpoint) end", 3, 60s)) << navtest::read_text(log);
    ASSERT_TRUE(pointer.tapCentre(run.at().barCell(0)));
    ASSERT_TRUE(waitForLogCount(log, "CFSM::handle(zozodi.event.settings.back) end", 1, 60s)) << navtest::read_text(log);
    const size_t shows = logCount(log, run.handled + "tab.show) end");
    ASSERT_TRUE(pointer.tapCentre(run.at().routeMenuPlan()));
    ASSERT_TRUE(waitForLogCount(log, run.handled + "tab.show) end", shows + 1, 60s)) << navtest::read_text(log);

    // The tab's rectangle and its pages below the strip of tab buttons.
    const zozodi::CRectF tab{0.6f * W, 0.09f * H, 0.4f * W, 0.79f * H};
    const zozodi::CRectF page{tab.x, tab.y + 0.1f * tab.height, tab.width, 0.9f * tab.height};
    const auto px = [&](float mm, float perMm) { return int(mm * perMm); };
    bool tabShown = false;
    navtest::wait_for(
        [&] {
            const std::optional<Picture> now = windowPicture(run.folder);
            tabShown = now && differsIn(*now, *mapShown, px(page.x, run.pxX), px(page.y, run.pxY),
                                        px(page.x + page.width, run.pxX), px(page.y + page.height, run.pxY));
            if (tabShown) return true;
            std::this_thread::sleep_for(200ms);
            return false;
        },
        60s);
    ASSERT_TRUE(tabShown);

    // The row "F" (the second of two): the map is centred on the plan's
    // last point (each point picked on the map was centred before).
    std::string rows;
    const std::string centredLine = "CRouteMainState: map centred on";
    const size_t centredBefore = logCount(log, centredLine);
    const zozodi::CRectF rowF{page.x, page.y + page.height / 4, 0.7f * page.width, page.height / 4};
    ASSERT_TRUE(pointer.tapCentre(rowF));
    ASSERT_TRUE(waitForLogCount(log, centredLine, centredBefore + 1, 60s)) << navtest::read_text(log);
    const std::string all = navtest::read_text(log);
    double centreLat = 0, centreLon = 0;
    ASSERT_EQ(std::sscanf(all.c_str() + all.rfind(centredLine), "CRouteMainState: map centred on %lf %lf", &centreLat,
                          &centreLon),
              2);

    // The strip's Route to, then GPS position on the coordinate source page
    // (the third of its four entries): the replayed position joins the plan.
    ASSERT_TRUE(pointer.tapCentre({tab.x + tab.width / 3, tab.y, tab.width / 3, 0.1f * tab.height}));
    ASSERT_TRUE(waitForLogCount(log, run.handled + "tab.source) end", 1, 60s)) << navtest::read_text(log);
    const float margin = 0.01f * page.height, entry = (page.height - 2 * margin) * 0.25f - margin;
    ASSERT_TRUE(pointer.tapCentre({page.x + margin, page.y + margin + 2 * (entry + margin), page.width - 2 * margin, entry}));
    ASSERT_TRUE(waitForLogCount(log, run.handled + "coordinate.new) end", 3, 60s)) << navtest::read_text(log);

    // The plan of three points is routed and stored. Its finish is where the
    // car is, so the car soon arrives and the route goes (with the stored
    // plan): the rows are checked as the program stored them, not at exit.
    std::vector<std::pair<double, double>> stored;
    const bool three = navtest::wait_for(
        [&] {
            stored = storedRoutePoints(run.folder, rows);
            if (stored.size() == 3) return true;
            std::this_thread::sleep_for(200ms);
            return false;
        },
        60s);
    ASSERT_TRUE(three) << rows << routeLines(log);
    EXPECT_NEAR(centreLat, stored[1].first, 1e-5) << rows;
    EXPECT_NEAR(centreLon, stored[1].second, 1e-5) << rows;
    EXPECT_TRUE(onTheDemoDrive(stored[2].first, stored[2].second, 30.0)) << rows;

    // To map.
    ASSERT_TRUE(pointer.tapCentre(run.at().barCell(1)));
    ASSERT_TRUE(waitForLogCount(log, "CBaseApp::unwindRoot(null) end", 1, 60s)) << navtest::read_text(log);
    run.stop();
}

// The last point the routing controller routed through, from its log.
bool lastRoutedPoint(const fs::path& log, double& lat, double& lon) {
    const std::string all = navtest::read_text(log);
    const std::string line = "CRouterMain::route() add point (";
    const size_t at = all.rfind(line);
    return at != std::string::npos && std::sscanf(all.c_str() + at + line.size(), "%lf,%lf", &lat, &lon) == 2;
}

// Picking a point on the map, the route tab is not asked for: its strip is
// neither drawn over the map's top right nor takes a tap there, which
// places the cursor as anywhere else on the map.
TEST(RouteScreensUnderXvfb, TheTabStripLeavesThePickedMapAlone) {
    if (const std::string missing = windowTestMissing(); !missing.empty())
        GTEST_SKIP() << missing << " (ctest -R RouteScreens.UnderXvfb)";
    RouteScreenRun run;
    ASSERT_NO_FATAL_FAILURE(run.start());
    const fs::path& log = run.log;
    WindowPointer& pointer = *run.pointer;
    const float W = run.W, H = run.H;

    // Route to, On the map: a first point west of the vehicle.
    ASSERT_TRUE(pointer.tapCentre(run.at().routeMenuRouteTo()));
    ASSERT_TRUE(waitForLogCount(log, run.handled + "addpoint) end", 1, 60s)) << navtest::read_text(log);
    const std::string shownLine = "CRouteMainState: map shown";
    const size_t shown = logCount(log, shownLine);
    ASSERT_TRUE(pointer.tapCentre(run.at().addPointOnMap()));
    ASSERT_TRUE(waitForLogCount(log, shownLine, shown + 1, 60s)) << navtest::read_text(log);
    ASSERT_TRUE(pointer.tapCentre(run.at().mapAt(0.25f)));
    ASSERT_TRUE(pointer.tapCentre(run.at().barCell(3)));
    ASSERT_TRUE(waitForLogCount(log, run.handled + "coordinate.new) end", 1, 60s)) << navtest::read_text(log);

    // Where the strip's middle tab lies while the tab is shown.
    const zozodi::CRectF tab{0.6f * W, 0.09f * H, 0.4f * W, 0.79f * H};
    const zozodi::CRectF sourceTab{tab.x + tab.width / 3, tab.y, tab.width / 3, 0.1f * tab.height};
    ASSERT_TRUE(pointer.tapCentre(sourceTab));
    ASSERT_TRUE(pointer.tapCentre(run.at().barCell(3)));
    ASSERT_TRUE(waitForLogCount(log, run.handled + "coordinate.new) end", 2, 60s)) << navtest::read_text(log);

    EXPECT_EQ(logCount(log, run.handled + "tab.source) end"), 0u) << "the coordinate source page over the map";
    // The second point lies where the tap was: north-east of the vehicle,
    // which the map is centred on.
    double lat = 0, lon = 0;
    ASSERT_TRUE(navtest::wait_for([&] { return lastRoutedPoint(log, lat, lon); }, 60s)) << routeLines(log);
    EXPECT_GT(lat, run.parked.lat + 1e-4) << routeLines(log);
    EXPECT_GT(lon, run.parked.lon + 1e-4) << routeLines(log);
    run.stop();
}

}  // namespace
}  // namespace demotest
