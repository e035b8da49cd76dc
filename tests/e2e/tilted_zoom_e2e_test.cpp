// The 3D view of a tall window zoomed out over a route across Liechtenstein:
// at a scale bar of 5 km the map and the route ahead of the vehicle are
// drawn. Before, the window's top rows, which lie beyond the horizon,
// bounded the test of which map paths are in view: the map stayed blank,
// the route was not drawn and only its three flags stood over the vehicle.
#include <gtest/gtest.h>
#include <json/writer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "e2e/demo_folder.h"
#include "e2e/route_window.h"
#include "e2e/window_run.h"
#include "nmea_gen/lib/nmea_stream.h"
#include "support/command_run.h"
#include "support/program_process.h"
#include "support/remote_control_client.h"
#include "support/wait_for.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/mapscreen/CMapScalerDrawer.h"

namespace tilted_zoom_window {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kOsmFile = std::string(NAV_OSM_DIR) + "/liechtenstein-2013-08-03.osm.pbf";
// On Landstrasse in Balzers, heading for Vaduz and Ruggell, 25 km north.
const nmeagen::Geo_point kBalzers{.lon = 9.5031, .lat = 47.0664};

Json::Value point(double lat, double lon) {
    Json::Value p(Json::objectValue);
    p["lat"] = lat;
    p["lon"] = lon;
    return p;
}

// Pixels of the map around the vehicle: those that differ from the sky,
// whose colour the map's background shares, in a strip across the view
// between the sky and the speed's panel (on a blank map only the vehicle
// and the flags' poles).
size_t mapPixels(const demotest::Picture& p) {
    const uint32_t sky = p.at(p.width / 2, p.height / 5);
    auto channel = [](uint32_t c, int shift) { return int(c >> shift) & 0xFF; };
    size_t n = 0;
    for (int y = p.height * 21 / 40; y < p.height * 29 / 40; ++y)
        for (int x = p.width * 7 / 24; x < p.width * 37 / 48; ++x) {
            const uint32_t c = p.at(x, y);
            for (int shift : {16, 8, 0})
                if (std::abs(channel(c, shift) - channel(sky, shift)) > 8) {
                    ++n;
                    break;
                }
        }
    return n;
}

TEST(TiltedZoomUnderXvfb, APortrait3DViewZoomedOutDrawsTheMapAndTheRouteAhead) {
    if (const std::string missing = demotest::windowTestMissing(); !missing.empty())
        GTEST_SKIP() << missing << " (ctest -R TiltedZoom.UnderXvfb)";
    if (!fs::exists(kOsmFile)) GTEST_SKIP() << "OpenStreetMap extract " << kOsmFile << " is absent";
    demotest::WindowRun run;
    run.screen = "480x800";
    // In the place of the demo town's map, which the folder opens at start.
    const std::string map = (run.folder / "maps" / "demo-town.ndb").string();
    const navtest::Command_run built = navtest::run_command(std::string(MAPGEN_PATH) + " '" + kOsmFile + "' '" + map + "'");
    ASSERT_EQ(built.status, 0) << built.out;
    demotest::parkVehicleAt(run.folder, kBalzers, "A vehicle parked in Liechtenstein");
    ASSERT_NO_FATAL_FAILURE(run.start());
    const auto call = [&](const char* name, const Json::Value& args) {
        return navtest::callCommand(run.port, name, Json::writeString(Json::StreamWriterBuilder(), args));
    };
    // The route in magenta, both parts, by day and by night.
    for (const char* scheme : {"day", "night"}) {
        const Json::Value args = demotest::magentaRouteStyles(scheme);
        EXPECT_EQ(call("zozodi.api.map.updateLayerStyles", args)["status"].asString(), "success");
    }
    // Balzers, Vaduz, Ruggell: three flags. The map may still be opening.
    Json::Value create(Json::objectValue);
    create["points"].append(point(kBalzers.lat, kBalzers.lon));
    create["points"].append(point(47.1395, 9.5215));
    create["points"].append(point(47.245, 9.527));
    Json::Value answer;
    ASSERT_TRUE(navtest::wait_for(
        [&] {
            answer = call("zozodi.api.route.create", create);
            if (answer["status"].asString() == "success") return true;
            std::this_thread::sleep_for(500ms);
            return false;
        },
        60s))
        << answer;

    // From 1:5,000 to 1:500,000 (5 km a centimetre): six taps on minus.
    const zozodi::AppLayout layout(run.W, run.H);
    zozodi::CRefPtr<zozodi::CMapScalerDrawer> scaler(new zozodi::CMapScalerDrawer(true));
    zozodi::CRectF scalerRect = layout.mapScaler();
    scaler->layout(scalerRect, run.H);
    const zozodi::CRectF zoomOut = scaler->partRect(zozodi::CMapScalerDrawer::kZoomOut);
    // A tap while the map still moves to the last one's scale is taken as
    // held: the taps are a while apart.
    for (int tap = 0; tap < 6; ++tap) {
        ASSERT_TRUE(run.pointer->tapCentre(zoomOut));
        std::this_thread::sleep_for(2500ms);
    }
    // The renderer says which scale it reached.
    long widest = 0;
    {
        const std::string log = navtest::read_text(run.log), line = "display scale is 1:";
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            widest = std::max(widest, std::strtol(log.c_str() + at + line.size(), nullptr, 10));
    }
    ASSERT_GT(widest, 400000) << "the taps did not zoom out to 1:500,000";
    size_t magenta = 0, land = 0;
    const bool drawn = navtest::wait_for(
        [&] {
            std::this_thread::sleep_for(500ms);
            const std::optional<demotest::Picture> now = demotest::windowPicture(run.folder);
            if (!now) return false;
            magenta = demotest::routeMagentaPixels(*now, 0, 0, now->width, now->height);
            land = mapPixels(*now);
            return magenta > 500 && land > 10000;
        },
        60s);
    EXPECT_TRUE(drawn) << "route " << magenta << " pixels, map " << land;

    run.program->signal(SIGTERM);
    EXPECT_EQ(run.program->wait(60s), 0) << run.output();
}

}  // namespace
}  // namespace tilted_zoom_window
