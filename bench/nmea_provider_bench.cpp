// The NMEA file provider replaying a generated drive (GGA, GSA, two GSV and
// RMC per second) with no delay into the location manager, which hands
// every fix and satellite report to 5 listeners. Reports fixes per second
// and the engine heap allocations per fix while fixes flow (the goal is
// none: only the GPX text may allocate, and GPX logging is off); starting
// and stopping the replay are outside the count.
#include <benchmark/benchmark.h>
#include <json/value.h>
#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "nmea_gen/lib/nmea_stream.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/location/CNMEAfileProvider.h"
#include "zozodi/location/LocationManagerSettings.h"

#include "support/heap_allocation_count.h"

namespace {

using namespace zozodi;

// Notes the allocation count at the first and the last fix of a run.
struct CountingListener : ILocationListener {
    void onLocation(const CLocationFix& fix) override {
        const long now = navbench::heap_allocations.load(std::memory_order_relaxed);
        if (fixes++ == 0) first = now;
        last = now;
        benchmark::DoNotOptimize(fix.latitude);
    }
    void onSatellites(int channels, int, const int32_t*, const CSatelliteInfo* satellites) override {
        benchmark::DoNotOptimize(channels);
        benchmark::DoNotOptimize(satellites);
    }
    long fixes = 0, first = 0, last = 0;
};

// A drive of about an hour at 100 km/h, written into the folder.
std::string writeReplayFile(const std::string& folder) {
    nmeagen::Drive drive;
    drive.polyline = {{9.50, 47.05}, {9.95, 47.05}, {9.95, 47.30}, {9.50, 47.30}};
    const std::string stream = nmeagen::write_stream(nmeagen::sample_drive(drive, 100), nmeagen::Options{});
    const std::string file = folder + "/drive.nm";
    std::ofstream(file, std::ios::binary) << stream;
    return file;
}

void BM_ReplayIntoManagerWithFiveListeners(benchmark::State& state) {
    platform::Log_options quiet;
    quiet.enabled = false;
    platform::configure_log(quiet);
    char folder[] = "/tmp/nmea-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string saved = platform::app_directory();
    platform::set_app_directory(folder);
    {
        CProfile profile;
        profile.Init(CPath("settings.db"));
        LocationManagerSettings settings(profile);
        CRefPtr<CNMEAfileProvider> provider(new CNMEAfileProvider);
        provider->setFileAndSpeed(CPath(writeReplayFile(folder).c_str()), 1.0f);
        provider->setPauseHook([](uint32_t) {});  // no delay
        CLocationManager manager(
            settings, [&](std::vector<CLocationProvider*>& out) { out.push_back(provider.get()); },
            &platform::tick_count_ms);
        settings.providerName.set(CString(LocationManagerSettings::disabled));
        manager.init(Json::Value(Json::objectValue));
        manager.selectProvider(manager.firstProvider());
        CountingListener listeners[5];
        for (CountingListener& l : listeners) manager.addListener(&l);

        long fixes = 0, allocations = 0;
        for (auto _ : state) {
            for (CountingListener& l : listeners) l = CountingListener();
            if (!manager.start()) {
                state.SkipWithError("the replay did not start");
                break;
            }
            while (provider->isReading()) std::this_thread::yield();
            manager.stop(false);
            fixes += listeners[0].fixes;
            allocations += listeners[0].last - listeners[0].first;
        }
        state.counters["fixes/s"] = benchmark::Counter(double(fixes), benchmark::Counter::kIsRate);
        state.counters["allocations/fix"] = fixes > 1 ? double(allocations) / double(fixes) : 0.0;
        state.counters["fixes/run"] = double(listeners[0].fixes);
        for (CountingListener& l : listeners) manager.removeListener(&l);
        manager.deactivate();
    }
    platform::set_app_directory(saved);
    std::filesystem::remove_all(folder);
    platform::configure_log(platform::Log_options{});
}
BENCHMARK(BM_ReplayIntoManagerWithFiveListeners)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
