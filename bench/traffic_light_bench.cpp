// The traffic settings page: one step of the traffic light's animation (the
// step and the repaint of the light square, which runs every 10 ms while a
// download runs: its time against those 10 ms is the load it puts on the
// main thread) and a paint of the whole page, into a 480 x 272 RGB565
// surface at 96 dpi.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/graphics/CGraphLayerContext_WinCE_GDI_AGG_565.h"
#include "zozodi/online/CJamSettingsMainDrawer.h"
#include "zozodi/online/CMainJamTransfer.h"
#include "zozodi/online/JamSettings.h"
#include "zozodi/online/JamSettingsPageSources.h"

namespace {

using namespace zozodi;

constexpr int kWidth = 480, kHeight = 272;

struct Page {
    Page() : pixels(size_t(kWidth) * kHeight, 0xF79E) {
        char pattern[] = "/tmp/traffic-light-bench-XXXXXX";
        folder = mkdtemp(pattern) ? pattern : "/tmp";
        platform::set_app_directory(folder);
        std::filesystem::path regions = std::filesystem::path(folder) / "regions.list";
        FILE* f = std::fopen(regions.c_str(), "w");
        if (f) {
            std::fputs(R"({"1": "Moscow", "2": "Saint Petersburg"})", f);
            std::fclose(f);
        }
        profile.Init("settings.db");
        settings = std::make_unique<JamSettings>(profile);
        CMainJamTransfer::Hooks hooks;
        hooks.folder = folder;
        set_jam_page_sources(CMainJamTransfer::create(CMainJamTransfer::Config(), hooks), settings.get());
        CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
        gc.reset(new CGraphLayerContext_WinCE_GDI_AGG_565(reinterpret_cast<uint8_t*>(pixels.data()), kWidth, kHeight,
                                                          kWidth * 2));
        gc->setDPI(96, 96);
        frame = {0, 0, kWidth * 25.4f / 96, kHeight * 25.4f / 96};
        drawer.reset(new CJamSettingsMainDrawer());
        gc->setClipRect(frame);
        drawer->draw(frame, *gc);
        drawer->fillRegions(false);
        // A download running over current data: yellow, seven points.
        drawer->m_HasData = true;
        drawer->m_State = CMainJamTransfer::kDownloading;
        drawer->m_LightColor = 2;
        drawer->m_Points = 7;
        drawer->m_DataTime = 1700000000;
        drawer->m_Animating = true;
        drawer->m_LightPhase = true;
        drawer->setKilobytes(12288, 1536);
    }
    ~Page() {
        drawer.reset();
        set_jam_page_sources(nullptr, nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::vector<uint16_t> pixels;
    std::string folder;
    CProfile profile;
    std::unique_ptr<JamSettings> settings;
    CRefPtr<CGraphLayerContext_WinCE_GDI_AGG_565> gc;
    CRectF frame;
    CRefPtr<CJamSettingsMainDrawer> drawer;
};

Page& page() {
    static Page* p = new Page();
    return *p;
}

void BM_LightTick(benchmark::State& state) {
    Page& p = page();
    p.gc->setClipRect(p.drawer->lightRect());
    for (auto _ : state) {
        p.drawer->tickLight();
        p.drawer->draw(p.frame, *p.gc);
    }
    benchmark::DoNotOptimize(p.pixels.data());
}
BENCHMARK(BM_LightTick)->Unit(benchmark::kMicrosecond);

void BM_FullPagePaint(benchmark::State& state) {
    Page& p = page();
    p.gc->setClipRect(p.frame);
    for (auto _ : state) p.drawer->draw(p.frame, *p.gc);
    benchmark::DoNotOptimize(p.pixels.data());
}
BENCHMARK(BM_FullPagePaint)->Unit(benchmark::kMicrosecond);

}  // namespace
