#pragma once
// A paint context that records the calls; its layers come from a window of
// 800 x 480 pixels at one pixel a millimetre.
#include "framework/recording_graph_context.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"

namespace mapscreentest {

struct PaintContext : frametest::RecordingGraphContext {
    PaintContext() : window(new zozodi::CGraphContext_WinCE_GDI_AGG_565) {
        window->init(800, 480);
        window->setDPI(25.4f, 25.4f);
    }
    zozodi::CPointF getSize() override { return {800, 480}; }
    float getDpiX() override { return 25.4f; }
    float getDpiY() override { return 25.4f; }
    zozodi::CRefPtr<zozodi::CGraphLayer> createLayer(zozodi::CPointF size, bool transparent) override {
        return window->createLayer(size, transparent);
    }
    void blitLayerToWindow(zozodi::CRefPtr<zozodi::CGraphLayer>, const zozodi::CRectF& d, const zozodi::CRectF& s) override {
        record("blit", {d.x, d.y, d.width, d.height, s.x, s.y, s.width, s.height});
    }
    void copyLayer(zozodi::CRefPtr<zozodi::CGraphLayer>, zozodi::CPointF d, const zozodi::CRectF& s) override {
        record("copy", {d.x, d.y, s.x, s.y, s.width, s.height});
    }
    zozodi::CRefPtr<zozodi::CGraphContext_WinCE_GDI_AGG_565> window;
};

}  // namespace mapscreentest
