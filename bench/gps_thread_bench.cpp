// One fix through the engine host with a map open, as the GPS thread
// processes it: the hand-over, the projection to map units, the map
// matcher, the write into the active per-map settings and the position
// event to 5 map-dataset listeners. Reports the time per fix.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mapbuild/complete_db.h"
#include "mapbuild/scene.h"
#include "navcore/store2/map_host.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/location/LocationManagerSettings.h"

namespace {

using namespace zozodi;

// Its events field adds up the event codes it receives, so each of the five listeners does a
// little work per event.
struct CountingListener : IMapDatasetListener {
    CountingListener() { m_Enabled = 1; }
    void onMapDatasetEvent(int32_t event) override { events += event; }
    long events = 0;
};

// The scene origin [9.5, 47.1] matches the fix below, which has longitude 9.5 and latitude 47.1.
const char* const kScene = R"({"origin": [9.5, 47.1], "databases": [{"map-id": "town", "block-size": 300,
    "languages": ["en_US"], "layers": [{"name": "road local MI", "type": 2}],
    "grid": {"layer": "road local MI", "streets": 20, "spacing": 100, "seed": 7}}]})";

void BM_FixOnTheGpsThreadWithAMapOpen(benchmark::State& state) {
    platform::Log_options quiet;
    quiet.enabled = false;
    platform::configure_log(quiet);
    // mkdtemp rewrites the array in place, so it must be a writable char array. A failure skips
    // the benchmark instead of stopping the process.
    char folder[] = "/tmp/gps-thread-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string saved = platform::app_directory();
    platform::set_app_directory(folder);
    {
        const std::string map = std::string(folder) + "/town.ndb";
        mapbuild::build_database(mapbuild::read_scene(kScene).at(0)).image.write_file(map);
        CProfile profile;
        MainSettings mainSettings(profile);
        LocationManagerSettings locationSettings(profile);
        CLocationManager manager(locationSettings, [](std::vector<CLocationProvider*>&) {}, [] { return int64_t(0); });
        CMapDataset::Hooks hooks;
        hooks.profile = &profile;
        hooks.mainSettings = &mainSettings;
        hooks.providerKind = [] { return 2; };
        // No GPS thread is started. The loop below drives it by hand with step, so the measured
        // time holds all of a fix's processing on this thread.
        hooks.startGpsThread = false;
        hooks.locationManager = &manager;
        CMapDataset host(hooks);
        CountingListener listeners[5];
        for (CountingListener& l : listeners) host.addListener(&l);
        if (!host.openMapDataset(CString(map.c_str()))) {
            state.SkipWithError("the map does not open");
        } else {
            CLocationFix fix;
            // Degrees times π/180, because the fix holds radians.
            fix.latitude = 47.1 * 0.017453292519943295;
            fix.longitude = 9.5 * 0.017453292519943295;
            fix.speed = 12;
            fix.heading = 1.0;
            fix.horizontalAccuracy = 5;
            int64_t tick = 0;
            for (auto _ : state) {
                // Each fix moves east by 1e-7 rad, about 6371 km × 1e-7 × cos 47.1° ≈ 0.43 m, and
                // its tick rises by 1000, so no two fixes are alike.
                fix.longitude += 1e-7;
                tick += 1000;
                host.onLocation(fix);
                host.gpsThread().step(CGPSThreadProc::Wake::Fix, tick);
            }
            state.SetItemsProcessed(state.iterations());
        }
        // The host is closed and shut down before the listeners leave it.
        host.close();
        host.shutdown();
        for (CountingListener& l : listeners) host.removeListener(&l);
    }
    platform::set_app_directory(saved);
    std::filesystem::remove_all(folder);
    // Logging goes back to its default options, since the start switched it off.
    platform::configure_log(platform::Log_options{});
}

}  // namespace

BENCHMARK(BM_FixOnTheGpsThreadWithAMapOpen)->Unit(benchmark::kMicrosecond);
