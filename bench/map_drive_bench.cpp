// The map screen following the demo drive, headless: the map root at
// 800 x 480 and 217 dpi with its map drawer and render thread, the
// navigation view in its machine, the engine host with the demo town open
// and its GPS thread, and a stand-in main thread painting at 60 Hz. The
// drive's first 30 s are offered as fixes at 1 and at 10 times their pace.
// Reported: fixes offered and renders done per second, position updates
// dropped because the renderer was busy, the median and 99th-percentile
// render time, and the median time from a fix reaching the map screen on
// "GPSThreadProc" to the shown image that includes it (the map drawer's
// code 4). One frame at 60 Hz is 16.7 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "nmea_gen/lib/nmea_stream.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/mapscreen/CMapCommandRenderer.h"
#include "zozodi/mapscreen/MapRouteColors.h"
#include "zozodi/mapscreen/CNav2DState.h"
#include "zozodi/mapscreen/CNavcoreRoot.h"
#include "zozodi/mapscreen/MapScreenEvents.h"

namespace {

using namespace zozodi;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kDriveSeconds = 30;
constexpr double kPi = 3.14159265358979323846;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// The program folder of the run: the installed style and fonts, settings
// of its own, the demo town open in the engine host. Made once.
struct DemoWorld {
    fs::path folder;
    std::unique_ptr<CProfile> profile;
    std::unique_ptr<ColorSettingsList> schemes;
    bool opened = false;

    DemoWorld() {
        char name[] = "/tmp/map-drive-bench-XXXXXX";
        if (!mkdtemp(name)) return;
        folder = name;
        const fs::path apps = fs::path(NAV_BINARY_DIR) / "apps";
        std::error_code error;
        fs::copy_file(apps / "default.props", folder / "default.props", error);
        fs::create_directory_symlink(apps / "fonts", folder / "fonts", error);
        platform::set_app_directory(folder.string());
        profile = std::make_unique<CProfile>();
        profile->Init("settings.db");
        schemes = std::make_unique<ColorSettingsList>(*profile);
        setMapCommandColorSchemes(schemes.get());
        opened = open_map_dataset(CString((std::string(NAV_BINARY_DIR) + "/maps/demo-town.ndb").c_str()));
    }
    static DemoWorld& get() {
        static DemoWorld* world = new DemoWorld;
        return *world;
    }
};

// The navigation state alone in the map root's machine.
class NavMachine : public CFrameFSM {
public:
    explicit NavMachine(CRefPtr<CNav2DState> nav) : m_Nav(std::move(nav)) {
        addTransition(CRefPtr<CFSMState>(m_Nav.get()), &CToggleAutoSwitchMapEvent::classInfo(),
                      CRefPtr<CFSMState>(new CNopState));
    }
    void getInitialState(CRefPtr<CFSMState>& state) override { state.reset(m_Nav.get()); }

private:
    CRefPtr<CNav2DState> m_Nav;
};

// Times on the threads that report them.
struct Timeline {
    std::mutex lock;
    std::vector<Clock::time_point> fixes;         // a fix reaches the listeners
    std::vector<Clock::time_point> renderStarts;  // doRender enters
    std::vector<double> renderMs;
    std::vector<Clock::time_point> shown;  // code 4
    Clock::time_point renderStart;
};

// Heard before the map screen (higher priority) on "GPSThreadProc".
struct FixClock : IMapDatasetListener {
    explicit FixClock(Timeline& t) : timeline(t) { m_Priority = 100; }
    void onMapDatasetEvent(int32_t event) override {
        if (event != PositionChanged) return;
        std::lock_guard<std::mutex> guard(timeline.lock);
        timeline.fixes.push_back(Clock::now());
    }
    Timeline& timeline;
};

void BM_DemoDrive(benchmark::State& state) {
    const double pace = double(state.range(0));
    DemoWorld& world = DemoWorld::get();
    if (!world.opened) {
        state.SkipWithError("the demo town is missing (build nav_demo_map, nav_style, nav_fonts)");
        return;
    }
    std::ifstream plan(std::string(NAV_SOURCE_DIR) + "/resources/maps/demo-town.json");
    std::stringstream text;
    text << plan.rdbuf();
    const nmeagen::Drive drive = nmeagen::read_drive(text.str());
    std::vector<nmeagen::Sample> samples = nmeagen::sample_drive(drive, drive.speed_kmh);
    if (samples.size() > size_t(kDriveSeconds)) samples.resize(kDriveSeconds);

    Timeline timeline;
    platform::Log_options logging;
    logging.console = false;
    platform::configure_log(logging);
    platform::set_log_observer([&timeline](std::string_view line) {
        const bool enter = line.find("REN -- CRenderThreadProc::doRender(enter)") != std::string_view::npos;
        const bool leave = !enter && line.find("REN -- CRenderThreadProc::doRender(leave)") != std::string_view::npos;
        if (!enter && !leave) return;
        std::lock_guard<std::mutex> guard(timeline.lock);
        if (enter) {
            timeline.renderStart = Clock::now();
            timeline.renderStarts.push_back(timeline.renderStart);
        } else {
            timeline.renderMs.push_back(ms(Clock::now() - timeline.renderStart));
        }
    });

    for (auto _ : state) {
        const CRectF rect{0, 0, 800 * 25.4f / 217, 480 * 25.4f / 217};
        CRefPtr<CGraphContext_WinCE_GDI_AGG_565> gc(new CGraphContext_WinCE_GDI_AGG_565);
        gc->init(800, 480);
        gc->setDPI(217, 217);

        NavViewHost host = NavViewHost::program();
        host.providerRunning = [] { return true; };
        CRefPtr<CNav2DState> nav(new CNav2DState(host));
        CRefPtr<CNavMode2DDrawer> navDrawer(new CNavMode2DDrawer);
        navDrawer->providerRunning = [] { return true; };
        nav->setDrawer(CRefPtr<CDrawer>(navDrawer.get()));
        CRefPtr<CNavcoreRoot> root(new CNavcoreRoot);
        root->setRect(rect);
        CRefPtr<CNavcoreDrawer> map(new CNavcoreDrawer);
        root->setDrawer(CRefPtr<CDrawer>(map.get()));
        MapViewNotification shown;
        shown.callback = [&timeline](int32_t code) {
            if (code != CNavcoreDrawer::RenderShown) return;
            std::lock_guard<std::mutex> guard(timeline.lock);
            timeline.shown.push_back(Clock::now());
        };
        map->addNotification(&shown);
        CRefPtr<NavMachine> machine(new NavMachine(nav));
        root->setFSM(CRefPtr<CFrameFSM>(machine.get()));
        machine->start();
        root->draw(*gc, rect);  // targets and the first image

        FixClock fixClock(timeline);
        fixClock.m_Enabled = 1;
        CMapDataset& engine = CMapDataset::instance();
        engine.addListener(&fixClock);
        {
            std::lock_guard<std::mutex> guard(timeline.lock);
            timeline.fixes.clear();
            timeline.renderStarts.clear();
            timeline.renderMs.clear();
            timeline.shown.clear();
        }

        std::atomic<bool> driving{true};
        std::thread mainThread([&] {
            auto next = Clock::now();
            while (driving.load()) {
                root->draw(*gc, rect);
                next += std::chrono::microseconds(16667);
                std::this_thread::sleep_until(next);
            }
        });
        const auto start = Clock::now();
        for (size_t i = 0; i < samples.size(); ++i) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(1e6 * double(i) / pace)));
            CLocationFix fix;
            fix.latitude = samples[i].at.lat * kPi / 180;
            fix.longitude = samples[i].at.lon * kPi / 180;
            fix.speed = samples[i].speed_mps;
            fix.heading = samples[i].course_deg * kPi / 180;
            fix.horizontalAccuracy = 5;
            engine.onLocation(fix);
        }
        std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(1e6 * double(samples.size()) / pace)));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        driving = false;
        mainThread.join();
        engine.removeListener(&fixClock);
        map->view().waitIdle();

        std::lock_guard<std::mutex> guard(timeline.lock);
        // A fix shows in the first image whose render began after it.
        std::vector<double> latency;
        for (const Clock::time_point& f : timeline.fixes) {
            auto render = std::lower_bound(timeline.renderStarts.begin(), timeline.renderStarts.end(), f);
            if (render == timeline.renderStarts.end()) continue;
            auto image = std::lower_bound(timeline.shown.begin(), timeline.shown.end(), *render);
            if (image != timeline.shown.end()) latency.push_back(ms(*image - f));
        }
        state.counters["fixes_per_s"] = double(samples.size()) / seconds;
        state.counters["renders_per_s"] = double(timeline.renderMs.size()) / seconds;
        state.counters["dropped_busy"] = double(nav->droppedUpdates());
        state.counters["render_ms_median"] = percentile(timeline.renderMs, 0.5);
        state.counters["render_ms_p99"] = percentile(timeline.renderMs, 0.99);
        state.counters["fix_to_image_ms_median"] = percentile(latency, 0.5);

        root->setFSM(CRefPtr<CFrameFSM>());
        map->removeNotification(&shown);
    }
    platform::set_log_observer({});
    platform::configure_log(platform::Log_options{});
}

}  // namespace

BENCHMARK(BM_DemoDrive)->Arg(1)->Arg(10)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
