#pragma once
// The context of an opaque layer: 16-bit RGB565 over the layer's pixels.
// It can copy and blend other layers in, but creates nothing.
#include "zozodi/graphics/TAGG2GraphContext.h"

namespace zozodi {

class CGraphLayerContext_WinCE_GDI_AGG_565 : public TAGG2GraphContext565 {
public:
    CGraphLayerContext_WinCE_GDI_AGG_565(uint8_t* pixels, int width, int height, int stride)
        : TAGG2GraphContext565(pixels, width, height, stride) {}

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
