// The map screen as a driver uses it, in the program's SDL window under
// Xvfb with the pointer of the X server: the controls on the map take their
// taps before the map does, browsing keeps the vehicle marker moving, the
// route restore banner leaves the clock alone, and a portrait window stands
// upright (also as a reference picture). Skipped when run any other way (ctest -R MapScreen.UnderXvfb).
#include <gtest/gtest.h>

#include <json/writer.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "demo_folder.h"
#include "graphics/support/surface_image.h"
#include "nmea_gen/lib/nmea_stream.h"
#include "zozodi/mapscreen/NavModeLayout.h"
#include "support/jam_file_writer.h"
#include "support/program_process.h"
#include "support/remote_control_client.h"
#include "support/wait_for.h"
#include "support/screen_shapes.h"
#include "support/x_pointer.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/device/SingleInstance.h"
#include "zozodi/mapscreen/CMapMode2DDrawer.h"
#include "zozodi/mapscreen/CEmergingMenuDrawer.h"
#include "zozodi/mapscreen/CMapScalerDrawer.h"
#include "zozodi/routescreens/CRouteRestoreDrawer.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using demotest::Picture;

constexpr const char* kWindowTitle = "WAYFINDORIX 5";
constexpr const char* kBrowseEntry = "CFSM::handle(zozodi.event.toggleautoswitchmap)";
// The emerging menu says when it shows and when it hides.
constexpr const char* kMenuShown = "emerging menu shown";
constexpr const char* kMenuHidden = "emerging menu hidden";

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::optional<Picture> screenshot(const fs::path& folder) {
    const std::string reply = zozodi::SingleInstance::send(folder.string(), "screenshot", 20000);
    if (reply.rfind("ok ", 0) != 0) return std::nullopt;
    return navtest::read_png(reply.substr(3));
}

int64_t localNow() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return int64_t(t) + local.tm_gmtoff;
}

// The box of the pixels within a few levels of the heavy-traffic red in the
// top right quarter of the picture; empty (w = 0) without enough of them.
struct Box {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    size_t n = 0;
    int cx() const { return (x0 + x1) / 2; }
    int cy() const { return (y0 + y1) / 2; }
};
Box redLight(const Picture& p) {
    Box b{p.width, p.height, -1, -1, 0};
    for (int y = 0; y < p.height / 4; ++y)
        for (int x = p.width / 2; x < p.width; ++x)
            if (demotest::channel_diff(p.at(x, y), 0xE30000) <= 16) {
                b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
                ++b.n;
            }
    return b;
}

// The screen shape of `--screen` and its pixels per millimetre.
navtest::ScreenShape shapeOf(int w, int h) {
    for (const navtest::ScreenShape& s : navtest::accepted_screen_shapes())
        if (s.widthPx == w && s.heightPx == h) return s;
    ADD_FAILURE() << w << "x" << h << " is no accepted shape";
    return {};
}

// Where the vehicle marker (its black fill) lies on a browse view of the
// screen `shape`: the mean of the black pixels off the controls (the right
// column, the bottom row, the compass); false without enough of them.
bool browsedMarker(const Picture& p, const navtest::ScreenShape& shape, zozodi::CPointF& at) {
    const double px = p.width / shape.width;
    const zozodi::AppLayout layout(shape.width, shape.height);
    zozodi::CRefPtr<zozodi::CMapMode2DDrawer> browse(new zozodi::CMapMode2DDrawer());
    browse->layout(layout.screen());
    const zozodi::CRectF compass = browse->itemRect(zozodi::CMapMode2DDrawer::kCompass);
    const int right = int((shape.width - layout.wC - layout.m) * px), bottom = int(layout.yB * px);
    double sx = 0, sy = 0;
    size_t n = 0;
    for (int y = 0; y < std::min(bottom, p.height); ++y)
        for (int x = 0; x < std::min(right, p.width); ++x) {
            if (zozodi::CRectF::contains(compass, float(x / px), float(y / px))) continue;
            if (demotest::channel_diff(p.at(x, y), 0x000000) > 24) continue;
            sx += x, sy += y, ++n;
        }
    // The marker's fill is a triangle some millimetres across.
    if (double(n) < 4 * px * px) return false;
    at = {float(sx / n), float(sy / n)};
    return true;
}

// Pure black pixels (a widget's frame, icon or text) in the rectangle `r`
// (millimetres) of the screen `shape`.
size_t blackIn(const Picture& p, const navtest::ScreenShape& shape, const zozodi::CRectF& r) {
    const double px = p.width / shape.width;
    size_t n = 0;
    for (int y = std::max(0, int(r.y * px)); y < std::min(p.height, int((r.y + r.height) * px)); ++y)
        for (int x = std::max(0, int(r.x * px)); x < std::min(p.width, int((r.x + r.width) * px)); ++x)
            n += demotest::channel_diff(p.at(x, y), 0x000000) <= 24 ? 1 : 0;
    return n;
}

// The demo drive's sample the replay gave last, by the time of the last
// RMC sentence in the log (one sample a second from 12:00:00); -1 before any.
int lastSample(const std::string& log, size_t samples) {
    const size_t at = log.rfind("GPRMC,");
    if (at == std::string::npos || samples == 0) return -1;
    const std::string hhmmss = log.substr(at + 6, 6);
    const int t = std::stoi(hhmmss.substr(0, 2)) * 3600 + std::stoi(hhmmss.substr(2, 2)) * 60 + std::stoi(hhmmss.substr(4, 2));
    return int((t - 12 * 3600) % int(samples));
}

class MapScreenUnderXvfb : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("NAV_XVFB_TEST")) GTEST_SKIP() << "runs under xvfb-run only (ctest -R MapScreen.UnderXvfb)";
        if (const std::string missing = navtest::XPointer::missing(); !missing.empty()) GTEST_SKIP() << missing;
        folder = demotest::copyDemoFolder(dir);
        log = folder / "zozodi.log";
    }
    // Starts the program in its window on the demo folder, the remote
    // control on `port`.
    void start(const std::string& screen = "800x480") {
        program = std::make_unique<navtest::ProgramProcess>(
            NAV_PROGRAM, std::vector<std::string>{"--appdir", folder.string(), "--screen", screen},
            dir.path() / "out.txt");
        ASSERT_TRUE(demotest::waitForLog(log, demotest::mapRootLine, 120s)) << navtest::read_text(log);
        ASSERT_EQ(navtest::waitUntilStarted(port, 60s).rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    }
    void TearDown() override {
        if (!program) return;
        program->signal(SIGTERM);
        EXPECT_EQ(program->wait(60s), 0) << navtest::read_text(dir.path() / "out.txt");
        EXPECT_EQ(navtest::read_text(dir.path() / "out.txt").find("runtime error"), std::string::npos);
    }
    std::string logText() const { return navtest::read_text(log); }
    void stop() {
        program->signal(SIGTERM);
        EXPECT_EQ(program->wait(60s), 0) << navtest::read_text(dir.path() / "out.txt");
        program.reset();
    }
    bool routeActive() {
        const Json::Value r = navtest::callCommand(port, "zozodi.api.route.isActive");
        EXPECT_EQ(r["status"].asString(), "success") << r.toStyledString();
        return r["result"].asBool();
    }
    // A route from the vehicle to the demo drive's point `ahead` seconds on.
    void routeAhead(int ahead) {
        const nmeagen::Drive drive =
            nmeagen::read_drive(navtest::read_text(fs::path(NAV_SOURCE_DIR) / "resources/maps/demo-town.json"));
        const std::vector<nmeagen::Sample> samples = nmeagen::sample_drive(drive, 40);
        int now = -1;
        ASSERT_TRUE(navtest::wait_for([&] { return (now = lastSample(logText(), samples.size())) >= 0; }, 60s));
        const nmeagen::Geo_point to = samples[size_t(now + ahead) % samples.size()].at;
        Json::Value create(Json::objectValue);
        create["fromCurrentLocation"] = true;
        Json::Value point(Json::objectValue);
        point["lat"] = to.lat;
        point["lon"] = to.lon;
        create["points"].append(point);
        Json::StreamWriterBuilder writer;
        const Json::Value r = navtest::callCommand(port, "zozodi.api.route.create", Json::writeString(writer, create));
        ASSERT_EQ(r["status"].asString(), "success") << r.toStyledString();
        ASSERT_TRUE(navtest::wait_for([&] { return routeActive(); }, 60s));
    }
    // The demo's device settings with the remote control and `extra`
    // members (each starting with a comma).
    void writeDevice(const std::string& extra = "") {
        dir.write("demo/demo.device",
                  "{\"Usage\": \"The demo in a window\", \"Location Provider\": "
                  "\"zozodi.locationprovider.NMEAfile\", \"NMEA file\": \"demo.nm\", \"server\": \"127.0.0.1:" +
                      std::to_string(port) + "\"" + extra + "}");
    }

    navtest::TempDir dir;
    fs::path folder, log;
    int port = navtest::freeLoopbackPort();
    std::unique_ptr<navtest::ProgramProcess> program;
    navtest::XPointer pointer{kWindowTitle};

    // On a program started with a route to restore, at a screen of w x h
    // pixels: the banner's Yes, then the emerging menu's buttons.
    void tapsStayOffTheMap(int w, int h);
};

// The traffic light in the map's top right corner is a control: a tap on
// it expands its panel, a tap on the panel opens the traffic settings, and
// neither starts browsing the map under them. The data come from a file, as
// the remote control loads them: the light shows without the service's
// worker running.
TEST_F(MapScreenUnderXvfb, ATapOnTheTrafficLightOpensItsPanelNotTheMap) {
    navtest::JamFileWriter w;
    w.time = uint32_t(localNow());
    w.color = 3;
    w.points = 5;
    w.keyV6(42, true, 5, 3);
    dir.write("demo/traffic/now.gz", navtest::gzipBytes(w.bytes()));
    writeDevice();
    start();

    const Json::Value loaded = navtest::callCommand(port, "zozodi.api.traffic.updateFromFile", R"({"path": "now.gz"})");
    ASSERT_EQ(loaded["status"].asString(), "success") << loaded.toStyledString();
    Box light;
    ASSERT_TRUE(navtest::wait_for(
        [&] {
            const std::optional<Picture> shot = screenshot(folder);
            light = shot ? redLight(*shot) : Box{};
            return light.n >= 200;
        },
        60s))
        << "the light never showed in the data's red";

    const size_t browsing = countOf(logText(), kBrowseEntry);
    // Two taps: the first expands the panel over the light, the second,
    // on the expanded panel, opens the settings.
    ASSERT_TRUE(pointer.tap(light.cx(), light.cy())) << pointer.lastOutput();
    ASSERT_TRUE(pointer.tap(light.cx(), light.cy())) << pointer.lastOutput();
    EXPECT_TRUE(demotest::waitForLog(log, "enterRoot(zozodi.root.jam_settings", 30s))
        << "the taps on the light and its panel did not open the traffic settings";
    EXPECT_EQ(countOf(logText(), kBrowseEntry), browsing) << "a tap on the light started browsing the map";
    // The settings page shows the traffic the panel showed: its own light,
    // at the left of its status row, in the data's red (not the grey of no
    // data, as when the service that loaded the file does not run).
    size_t pageRed = 0;
    EXPECT_TRUE(navtest::wait_for(
        [&] {
            const std::optional<Picture> shot = screenshot(folder);
            pageRed = 0;
            if (shot)
                for (int y = 0; y < shot->height / 2; ++y)
                    for (int x = 0; x < shot->width / 2; ++x)
                        pageRed += demotest::channel_diff(shot->at(x, y), 0xE30000) <= 16 ? 1 : 0;
            return pageRed >= 200;
        },
        30s))
        << "the traffic settings page's light is not the data's red (" << pageRed << " red pixels)";
}

// A drag on the map starts browse mode: the view stops following the
// drive, the vehicle marker does not. Before, the marker stood where the
// drag left it for as long as browsing lasted.
TEST_F(MapScreenUnderXvfb, WhileBrowsingTheVehicleMarkerMovesOn) {
    writeDevice();
    start();
    const navtest::ScreenShape shape = shapeOf(800, 480);
    // The drive under way: the marker at its anchor.
    ASSERT_TRUE(navtest::wait_for([&] { return countOf(logText(), "REN -- CRenderThreadProc::doRender(leave)") >= 2; }, 60s));

    const size_t browsing = countOf(logText(), kBrowseEntry);
    ASSERT_TRUE(pointer.press(300, 120)) << pointer.lastOutput();
    ASSERT_TRUE(pointer.move(330, 125)) << pointer.lastOutput();
    ASSERT_TRUE(pointer.move(360, 130)) << pointer.lastOutput();
    ASSERT_TRUE(pointer.release(360, 130)) << pointer.lastOutput();
    ASSERT_TRUE(navtest::wait_for([&] { return countOf(logText(), kBrowseEntry) > browsing; }, 30s))
        << "the drag did not start browsing";

    zozodi::CPointF first{-1, -1}, at{-1, -1};
    ASSERT_TRUE(navtest::wait_for(
        [&] {
            const std::optional<Picture> shot = screenshot(folder);
            return shot && browsedMarker(*shot, shape, first);
        },
        30s))
        << "no vehicle marker on the browsed map";
    // A fix a second at town speed: a millimetre within a few seconds.
    const double mm = 800 / shape.width;
    EXPECT_TRUE(navtest::wait_for(
        [&] {
            const std::optional<Picture> shot = screenshot(folder);
            return shot && browsedMarker(*shot, shape, at) && std::hypot(at.x - first.x, at.y - first.y) > mm;
        },
        30s))
        << "the marker stayed at " << first.x << ", " << first.y << " (last seen at " << at.x << ", " << at.y << ")";
    EXPECT_NE(logText().find("try enter zozodi.state.autoswitchbrose2d"), std::string::npos);
}

// Arrival takes the guidance off the screen: once the route is gone the
// manoeuvre widget in the top left corner is empty. Before, the finish
// icon and its distance stayed for half a minute and more.
TEST_F(MapScreenUnderXvfb, AfterArrivalTheManoeuvreWidgetIsEmpty) {
    writeDevice();
    start();
    const navtest::ScreenShape shape = shapeOf(800, 480);
    const zozodi::CRectF manoeuvre =
        zozodi::NavModeLayout::compute({0, 0, shape.width, shape.height}, 0.01f * shape.height)
            .items[zozodi::NavModeLayout::kNextManeuver];
    routeAhead(30);
    // Under guidance the widget shows the finish.
    EXPECT_TRUE(navtest::wait_for(
        [&] {
            const std::optional<Picture> shot = screenshot(folder);
            return shot && blackIn(*shot, shape, manoeuvre) > 50;
        },
        30s))
        << "no manoeuvre shown on the way";
    ASSERT_TRUE(navtest::wait_for([&] { return !routeActive(); }, 120s)) << "never arrived";
    EXPECT_TRUE(navtest::wait_for(
        [&] {
            const std::optional<Picture> shot = screenshot(folder);
            return shot && blackIn(*shot, shape, manoeuvre) == 0;
        },
        10s))
        << "the manoeuvre widget still shows after arrival";
}

// The route restore banner offered at the start leaves the clock free: a
// tap on the clock does not answer it, and the offer restores the route
// when its time is up. Before, the banner's "No" lay over the clock.
TEST_F(MapScreenUnderXvfb, ATapOnTheClockDoesNotAnswerTheRouteRestoreBanner) {
    writeDevice();
    start();
    routeAhead(300);
    stop();

    start();
    EXPECT_FALSE(routeActive());
    const navtest::ScreenShape shape = shapeOf(800, 480);
    const zozodi::AppLayout layout(shape.width, shape.height);
    const zozodi::CRectF banner = layout.routeRestoreBanner(), clock = layout.clockPanel();
    EXPECT_LE(banner.x + banner.width, clock.x) << "the banner reaches the clock";
    pointer.setScale(shape.width, shape.height, shape.widthPx, shape.heightPx);
    ASSERT_TRUE(pointer.tapMm(clock.x + clock.width / 2, clock.y + clock.height / 2)) << pointer.lastOutput();
    // Unanswered, the offer restores the route after its 20 s.
    EXPECT_TRUE(navtest::wait_for([&] { return routeActive(); }, 60s)) << "the tap on the clock refused the route";
}

// A tap belongs to what is drawn under it: "Yes" on the route restore
// banner restores the route and nothing else, and the buttons of the menu
// that emerges from the clock take their taps, early and late, without the
// map beneath them hearing of it (a tap that reaches the map opens browsing
// with its cursor and context menu).
TEST_F(MapScreenUnderXvfb, TapsOnTheBannerAndTheEmergingMenuStayOffTheMap) {
    writeDevice();
    for (const auto& [w, h] : {std::pair{800, 480}, std::pair{480, 800}, std::pair{1280, 720}}) {
        const std::string screen = std::to_string(w) + "x" + std::to_string(h);
        SCOPED_TRACE(screen);
        start(screen);
        routeAhead(300);
        stop();
        start(screen);
        tapsStayOffTheMap(w, h);
        stop();
    }
}

void MapScreenUnderXvfb::tapsStayOffTheMap(int w, int h) {
    EXPECT_FALSE(routeActive());
    // The program takes a screen without a density of its own for one of a
    // 4.3-inch diagonal.
    const double mmPerPixel = 4.3 * 25.4 / std::hypot(double(w), double(h));
    const navtest::ScreenShape shape{w, h, float(w * mmPerPixel), float(h * mmPerPixel), ""};
    const zozodi::AppLayout layout(shape.width, shape.height);
    pointer.setScale(shape.width, shape.height, shape.widthPx, shape.heightPx);
    auto tapCentre = [&](const zozodi::CRectF& r) { return pointer.tapMm(r.x + r.width / 2, r.y + r.height / 2); };
    const size_t browsing = countOf(logText(), kBrowseEntry);

    zozodi::CRefPtr<zozodi::CRouteRestoreDrawer> banner(new zozodi::CRouteRestoreDrawer());
    banner->layout(layout.routeRestoreBanner());
    ASSERT_TRUE(tapCentre(banner->yesRect())) << pointer.lastOutput();
    EXPECT_TRUE(navtest::wait_for([&] { return routeActive(); }, 30s)) << "Yes did not restore the route";

    // The clock opens the menu; its buttons are tapped at once and a few
    // seconds after it opened. A tap on a button closes the menu (3D, sound)
    // or keeps it open (the strategy).
    zozodi::CRefPtr<zozodi::CEmergingMenuDrawer> menu(new zozodi::CEmergingMenuDrawer());
    menu->layoutButtons(layout.emergingMenu());
    const size_t opened = countOf(logText(), kMenuShown), hidden = countOf(logText(), kMenuHidden);
    const struct {
        int button;
        std::chrono::milliseconds after;
    } taps[] = {{zozodi::CEmergingMenuDrawer::kStrategy, 0ms},
                {zozodi::CEmergingMenuDrawer::kViewMode, 2000ms},
                {zozodi::CEmergingMenuDrawer::kSound, 0ms},
                {zozodi::CEmergingMenuDrawer::kViewMode, 0ms},
                {zozodi::CEmergingMenuDrawer::kSound, 2500ms}};
    size_t n = 0;
    for (const auto& tap : taps) {
        SCOPED_TRACE("button " + std::to_string(tap.button) + " after " + std::to_string(tap.after.count()) + " ms");
        ASSERT_TRUE(tapCentre(layout.clockPanel())) << pointer.lastOutput();
        ASSERT_TRUE(navtest::wait_for([&] { return countOf(logText(), kMenuShown) > opened + n; }, 30s))
            << "the clock did not open the menu";
        ++n;
        std::this_thread::sleep_for(tap.after);
        ASSERT_TRUE(tapCentre(menu->buttonRect(tap.button))) << pointer.lastOutput();
        // The menu closes after a tap on 3D or sound; after one on the
        // strategy it closes when its time is up.
        std::this_thread::sleep_for(1s);
        EXPECT_EQ(countOf(logText(), kBrowseEntry), browsing) << "the tap reached the map";
        ASSERT_TRUE(navtest::wait_for([&] { return countOf(logText(), kMenuHidden) >= hidden + n; }, 30s));
    }
    EXPECT_EQ(countOf(logText(), kBrowseEntry), browsing) << "a tap reached the map";
}

// A portrait window stands upright, laid out for its shape: the 3D view's
// sky lies along the top edge, the clock shows its time in the top right
// corner and the zoom-in button its plus where the portrait layout puts
// them. Before, the whole screen came out lying on its side.
TEST_F(MapScreenUnderXvfb, APortraitWindowIsUpright) {
    writeDevice();
    start("480x800");
    const navtest::ScreenShape shape = shapeOf(480, 800);
    const zozodi::AppLayout layout(shape.width, shape.height);
    zozodi::CRefPtr<zozodi::CMapScalerDrawer> scaler(new zozodi::CMapScalerDrawer(true));
    zozodi::CRectF scalerRect = layout.mapScaler();
    scaler->layout(scalerRect, shape.height);
    const zozodi::CRectF zoomIn = scaler->partRect(zozodi::CMapScalerDrawer::kZoomIn);
    // A strip across the top left of the clock's column, a tenth high.
    const zozodi::CRectF sky{0, 0, shape.width - layout.wC - 2 * layout.m, 0.1f * shape.height};
    std::optional<Picture> shot;
    auto uniform = [&](const Picture& p, const zozodi::CRectF& r) {
        const double px = p.width / shape.width;
        const uint32_t first = p.at(0, 0);
        for (int y = 0; y < int((r.y + r.height) * px); ++y)
            for (int x = 0; x < int((r.x + r.width) * px); ++x)
                if (demotest::channel_diff(p.at(x, y), first) > 8) return false;
        return true;
    };
    // The first drawn map (the drive's first fixes turn it to the heading).
    const bool drawn = navtest::wait_for(
        [&] {
            shot = screenshot(folder);
            return shot && shot->width == 480 && shot->height == 800 && blackIn(*shot, shape, layout.clockPanel()) > 50 &&
                   blackIn(*shot, shape, zoomIn) > 50 && uniform(*shot, sky);
        },
        60s);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(drawn) << "clock " << blackIn(*shot, shape, layout.clockPanel()) << ", plus "
                       << blackIn(*shot, shape, zoomIn) << ", sky uniform " << uniform(*shot, sky);
}

// The portrait window as a picture: the vehicle stands still at a point of
// the demo drive on a June morning (the day colours by the fix's time), and
// the screen, its clock's face left out (it shows the machine's time), must
// match the reference once the map is drawn for the fix. A screen lying on
// its side, or a layout that is not the portrait one, never does.
TEST_F(MapScreenUnderXvfb, APortraitWindowMatchesItsReferencePicture) {
    const nmeagen::Drive drive =
        nmeagen::read_drive(navtest::read_text(fs::path(NAV_SOURCE_DIR) / "resources/maps/demo-town.json"));
    nmeagen::Sample still = nmeagen::sample_drive(drive, 40).at(20);
    still.speed_mps = 0;
    std::vector<nmeagen::Sample> standing(900, still);
    for (size_t i = 0; i < standing.size(); ++i) standing[i].unix_time = int64_t(i);
    nmeagen::Options options;
    options.start_unix_time = nmeagen::parse_start_time("2026-06-22T08:00:00");
    dir.write("demo/demo.nm", nmeagen::write_stream(standing, options));
    writeDevice();
    start("480x800");
    const navtest::ScreenShape shape = shapeOf(480, 800);
    const zozodi::CRectF clock = zozodi::AppLayout(shape.width, shape.height).clockPanel();
    auto picture = [&](const Picture& p) {
        graphtest::RgbaImage image{p.width, p.height, std::vector<uint8_t>(size_t(p.width) * p.height * 4)};
        const double px = p.width / shape.width;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const bool onClock = zozodi::CRectF::contains(clock, float((x + 0.5) / px), float((y + 0.5) / px));
                const uint32_t c = onClock ? 0x808080 : p.at(x, y);
                uint8_t* o = &image.rgba[(size_t(y) * p.width + x) * 4];
                o[0] = uint8_t(c >> 16), o[1] = uint8_t(c >> 8), o[2] = uint8_t(c), o[3] = 255;
            }
        return image;
    };
    const fs::path reference = fs::path(NAV_SOURCE_DIR) / "tests/e2e/reference/portrait_480x800.png";
    const std::optional<Picture> expected = navtest::read_png(reference.string());
    const char* update = std::getenv("NAV_UPDATE_REFERENCE");
    const bool rewriting = update && *update == '1';
    ASSERT_TRUE(expected || rewriting) << "no reference " << reference;
    // The map is drawn again for the first fixes (position, heading, day
    // colours): the picture is taken once two in a row are the same and,
    // unless the reference is being rewritten, it matches.
    std::optional<graphtest::RgbaImage> last, shot;
    const bool steady = navtest::wait_for(
        [&] {
            std::this_thread::sleep_for(500ms);
            const std::optional<Picture> p = screenshot(folder);
            if (!p || p->width != 480 || p->height != 800) return false;
            last = std::move(shot);
            shot = picture(*p);
            if (!last || graphtest::countDiffering(*last, *shot, 0) != 0) return false;
            return rewriting || graphtest::countDiffering(picture(*expected), *shot, 24) <= shot->rgba.size() / 4 / 500;
        },
        120s);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(steady) << "the window never showed a steady picture like the reference";
    EXPECT_TRUE(graphtest::matchesReference("portrait_480x800", *shot));
}

}  // namespace
