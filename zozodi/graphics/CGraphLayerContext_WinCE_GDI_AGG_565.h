#pragma once
// The context of an opaque layer: 16-bit RGB565 over the layer's pixels.
// It can copy and blend other layers in, but creates nothing. The layer of
// a turned window draws turned as the window does, so that what is drawn at
// a point of the layer shows at that point of the window.
#include "zozodi/graphics/TAGG2GraphContext.h"

namespace zozodi {

class CGraphLayerContext_WinCE_GDI_AGG_565 : public TAGG2GraphContext565 {
public:
    CGraphLayerContext_WinCE_GDI_AGG_565(uint8_t* pixels, int width, int height, int stride)
        : TAGG2GraphContext565(pixels, width, height, stride) {}

    // Turned like a turned window, whose size the layer has.
    using TAGG2GraphContext565::setRotated;

    int getScreenPixelFormat() override { return kScreenPixelFormat565; }
    void blitLayerToWindow(CRefPtr<CGraphLayer>, const CRectF&, const CRectF&) override {}
    void copyLayer(CRefPtr<CGraphLayer> layer, CPointF dst, const CRectF& src) override;
    void blendLayer(CRefPtr<CGraphLayer> layer, CPointF dst, const CRectF& src) override;
    bool queryFlag() override { return false; }
    CRefPtr<CGraphLayer> createLayer(CPointF, bool) override { return nullptr; }
    CRefPtr<CGraphImage> decodeImage(const void*, size_t, int) override { return nullptr; }
    CRefPtr<CGraphImage> loadImage(const CString&, int) override { return nullptr; }
};

}  // namespace zozodi
