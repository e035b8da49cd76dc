// The trip computer page on an 800 x 480 RGB565 screen at the program's
// density, with a route and two manoeuvres: a full paint, and the repaint
// that follows a new speed (its value rectangle painted with its own clip,
// as the state's redraw request asks).
#include <benchmark/benchmark.h>

#include <cmath>

#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/locationscreens/CRouteInfoDrawer.h"

namespace {

using namespace zozodi;

struct Page {
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> gc{new CGraphContext_WinCE_GDI_AGG_565()};
    CRefPtr<CRouteInfoDrawer> drawer{new CRouteInfoDrawer()};
    CRectF screen;
    CLocationFix fix;

    Page() {
        CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
        gc->init(800, 480);
        const float dpi = float(std::hypot(800.0, 480.0) / 4.3);
        gc->setDPI(dpi, dpi);
        screen = gc->getDrawingArea();
        drawer->setLocationRunning([] { return true; });
        drawer->setRouteMode(true);
        fix.latitude = 0.82;
        fix.longitude = 0.166;
        fix.horizontalAccuracy = 8;
        fix.speed = 13.9;
        fix.heading = 1.1;
        drawer->setFix(fix);
        drawer->setRouteTotals({12345, 1800});
        TripStatRecord trip;
        trip.distance = 45678;
        trip.time = 5000;
        drawer->setTrip(trip);
        drawer->setStreetText(CString("Landstrasse"));
        RouteRecord a;
        a.bannerId = CString("IDB_LEFT");
        a.distance = 300;
        RouteRecord b;
        b.bannerId = CString("IDB_RIGHT");
        b.distance = 800;
        drawer->appendManoeuvre(b);
        drawer->appendManoeuvre(a);
        drawer->setManoeuvresVisible(true);
        gc->resetClip();
        drawer->draw(screen, *gc);
    }
};

void BM_TripComputerFullPaint(benchmark::State& state) {
    Page page;
    for (auto _ : state) {
        page.gc->resetClip();
        page.drawer->draw(page.screen, *page.gc);
    }
}
BENCHMARK(BM_TripComputerFullPaint)->Unit(benchmark::kMicrosecond);

void BM_TripComputerSpeedRedraw(benchmark::State& state) {
    Page page;
    const CRectF speed = page.drawer->areaRect(CRouteInfoDrawer::kSpeedValues);
    int i = 0;
    for (auto _ : state) {
        page.fix.speed = double(i++ % 50);
        page.drawer->setFix(page.fix);
        page.gc->setClipRect(speed);
        page.drawer->draw(page.screen, *page.gc);
    }
}
BENCHMARK(BM_TripComputerSpeedRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
