// The track recorder: one fix through onLocation into a recording, and one
// save of a recorded track of 1, 50 and 249 full segments (a whole file
// written through its temporary file and synced).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/log.h"
#include "platform/paths.h"
#include "zozodi/bookmarks/CTrackRecorder.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/location/LocationManagerSettings.h"

namespace {

using namespace zozodi;

std::atomic<int64_t> g_tick{1000};
int64_t benchClock() { return g_tick.load(); }

// A temporary program folder with a location manager of its own.
class Setting {
public:
    Setting() {
        std::string pattern = (std::filesystem::temp_directory_path() / "track-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
        saved = platform::app_directory();
        platform::set_app_directory(path.string());
        platform::Log_options quiet;
        quiet.enabled = false;
        platform::configure_log(quiet);
        profile.Init(CPath("settings.db"));
        settings = std::make_unique<LocationManagerSettings>(profile);
        manager = std::make_unique<CLocationManager>(*settings, [](std::vector<CLocationProvider*>&) {}, &benchClock);
    }
    ~Setting() {
        manager.reset();
        settings.reset();
        platform::set_app_directory(saved);
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
    std::string saved;
    CProfile profile;
    std::unique_ptr<LocationManagerSettings> settings;
    std::unique_ptr<CLocationManager> manager;
};

CLocationFix fixNumber(int64_t i) {
    CLocationFix fix;
    const double rad = M_PI / 180;
    fix.latitude = (47.0 + double(i % 100000) * 1e-4) * rad;
    fix.longitude = 9.5 * rad;
    fix.speed = 15;
    fix.heading = 0.5;
    fix.horizontalAccuracy = 5;
    fix.fixTime = CDateTime::fromUnixTime(1797215254 + i);
    return fix;
}

void BM_OneFix(benchmark::State& state) {
    Setting setting;
    CTrackRecorder recorder(setting.manager.get(), &benchClock);
    recorder.startRecording(CString("bench"), {1, 0, 0, 1});
    int64_t i = 0;
    for (auto _ : state) {
        g_tick += 1500;
        recorder.onLocation(fixNumber(i++));
        // A recording that fills its file goes on in a new track: keep the
        // list short by starting over now and then, outside the timing.
        if (i % 50000 == 0) {
            state.PauseTiming();
            recorder.stopRecording();
            recorder.startRecording(CString("bench"), {1, 0, 0, 1});
            state.ResumeTiming();
        }
    }
    recorder.stopRecording();
}
BENCHMARK(BM_OneFix);

void BM_SaveATrackOfFullSegments(benchmark::State& state) {
    Setting setting;
    CTrackRecorder recorder(setting.manager.get(), &benchClock);
    CRefPtr<CTrack> track = recorder.startRecording(CString("bench"), {1, 0, 0, 1});
    const int64_t points = state.range(0) * int64_t(kTrackFileMaxSegmentPoints);
    for (int64_t i = 0; i < points; ++i) {
        g_tick += 1500;
        recorder.onLocation(fixNumber(i));
    }
    for (auto _ : state) {
        state.PauseTiming();
        recorder.renameTrack(track, CString("bench"));  // changed again
        state.ResumeTiming();
        recorder.saveAll();
    }
    state.counters["segments"] = double(track->boxes().size());
    recorder.stopRecording();
}
BENCHMARK(BM_SaveATrackOfFullSegments)->Arg(1)->Arg(50)->Arg(249)->Unit(benchmark::kMillisecond);

}  // namespace
