// Drawing costs of the graph context on a 480 x 272 RGB565 surface at
// 96 dpi: what a screen repaint is made of.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"

namespace {

using zozodi::CGraphContext_WinCE_GDI_AGG_565;
using zozodi::CRefPtr;

// Each benchmark gets its own 480 x 272 context, set up by init before its resolution is set.
CRefPtr<CGraphContext_WinCE_GDI_AGG_565> makeScreen() {
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> gc(new CGraphContext_WinCE_GDI_AGG_565());
    gc->init(480, 272);
    gc->setDPI(96, 96);
    return gc;
}

void BM_FillStrokeRoundedRect(benchmark::State& state) {
    auto gc = makeScreen();
    // Argument 1 turns antialiasing on and 0 turns it off, so the two can be compared.
    gc->setAntialias(state.range(0) != 0);
    gc->setFillColor(0.2f, 0.4f, 0.8f, 1);
    gc->setStrokeColor(0, 0, 0, 1);
    gc->setLineWidth(0.5f);
    for (auto _ : state) {
        // The path is added again in each iteration, so building it is part of the measure.
        gc->addRoundedRect({5, 5, 60, 12}, 0.2f, 0.3f);
        gc->drawCurrentPath(zozodi::kDrawFillStroke);
    }
}
BENCHMARK(BM_FillStrokeRoundedRect)->Arg(1)->Arg(0);

void BM_FillScreen(benchmark::State& state) {
    auto gc = makeScreen();
    gc->setAntialias(state.range(0) != 0);
    gc->setFillColor(0.95f, 0.95f, 0.9f, 1);
    // The whole drawing area, the largest fill a repaint can make.
    for (auto _ : state) gc->fillRect(gc->getDrawingArea());
}
BENCHMARK(BM_FillScreen)->Arg(1)->Arg(0);

// Glyphs cached: blending only.
void BM_ShowText(benchmark::State& state) {
    auto gc = makeScreen();
    gc->setFontSize("Tahoma", 5);
    const char* text = "Turn right onto Main Street";
    const size_t length = std::strlen(text);
    gc->setTextPosition(2, 20);
    // One untimed draw first puts the glyphs in the cache before the loop.
    gc->showText(text, length);
    for (auto _ : state) benchmark::DoNotOptimize(gc->showText(text, length));
    // Items are bytes of text, so for this ASCII string the rate reads as characters per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(length));
}
BENCHMARK(BM_ShowText);

void BM_TextWidth(benchmark::State& state) {
    auto gc = makeScreen();
    gc->setFontSize("Tahoma", 5);
    const char* text = "Поверните направо, ул. Ленина";
    // strlen counts bytes, and each Cyrillic letter takes two in UTF-8, so length is more than the
    // number of letters.
    const size_t length = std::strlen(text);
    for (auto _ : state) benchmark::DoNotOptimize(gc->getTextWidth(text, length));
}
BENCHMARK(BM_TextWidth);

}  // namespace
