// The GPS information page on an 800 x 480 RGB565 screen at the program's
// density, with 12 channels and 12 satellites in view: a full paint, and
// the repaint that follows one satellite report (the report copied into the
// page, then its bar panel, rose and header each painted with its own clip,
// as the three redraw requests of a report ask).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/location/CSatelliteInfo.h"
#include "zozodi/locationscreens/CNMEAInfoDrawer.h"

namespace {

using namespace zozodi;

struct Page {
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> gc{new CGraphContext_WinCE_GDI_AGG_565()};
    CRefPtr<CNMEAInfoDrawer> drawer{new CNMEAInfoDrawer()};
    CRectF frame;
    CSatelliteInfo* satellites = nullptr;
    std::vector<int32_t> used;

    Page() {
        CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
        gc->init(800, 480);
        const float dpi = float(std::hypot(800.0, 480.0) / 4.3);
        gc->setDPI(dpi, dpi);
        const CRectF screen = gc->getDrawingArea();
        frame = {screen.x, screen.y + 0.09f * screen.height, screen.width, 0.79f * screen.height};
        CSatelliteInfo** tail = &satellites;
        for (int i = 0; i < 12; ++i) {
            CSatelliteInfo* s = allocateSatelliteInfo();
            s->prn = uint8_t(2 + 3 * i);
            s->elevation = float(5 + 7 * i);
            s->azimuth = float(30 * i);
            s->snr = uint8_t(8 * i);
            *tail = s;
            tail = &s->next;
            if (i % 2 == 0) used.push_back(s->prn);
        }
        CLocationFix fix;
        fix.latitude = 0.82;
        fix.longitude = 0.166;
        fix.horizontalAccuracy = 8;
        fix.speed = 13.9;
        fix.heading = 1.1;
        drawer->setFix(fix, 2);
        report();
        drawer->draw(frame, *gc);
    }
    ~Page() { releaseSatelliteList(satellites); }
    void report() { drawer->setSatellites(12, int(used.size()), used.data(), satellites); }
};

void BM_GpsInfoFullPaint(benchmark::State& state) {
    Page page;
    for (auto _ : state) {
        page.gc->resetClip();
        page.drawer->draw(page.frame, *page.gc);
    }
}
BENCHMARK(BM_GpsInfoFullPaint)->Unit(benchmark::kMicrosecond);

void BM_GpsInfoSatelliteReport(benchmark::State& state) {
    Page page;
    const CNMEAInfoDrawer::Layout layout = page.drawer->layout();
    for (auto _ : state) {
        page.report();
        for (const CRectF& r : {layout.bars, layout.roseSquare, layout.header}) {
            page.gc->setClipRect(r);
            page.drawer->draw(page.frame, *page.gc);
        }
    }
}
BENCHMARK(BM_GpsInfoSatelliteReport)->Unit(benchmark::kMicrosecond);

}  // namespace
