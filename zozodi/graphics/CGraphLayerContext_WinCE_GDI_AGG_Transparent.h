#pragma once
// The context of a transparent layer: 32-bit RGBA over the layer's pixels.
// It takes no layers in and creates nothing; it answers the pixel format of
// the screen its layer was made for.
#include "zozodi/graphics/TAGG2GraphContext.h"

namespace zozodi {

class CGraphLayerContext_WinCE_GDI_AGG_Transparent : public TAGG2GraphContextRGBA {
public:
    CGraphLayerContext_WinCE_GDI_AGG_Transparent(uint8_t* pixels, int width, int height, int stride)
        : TAGG2GraphContextRGBA(pixels, width, height, stride) {}

    void setScreenPixelFormat(int format) { m_ScreenPixelFormat = format; }
    int getScreenPixelFormat() override { return m_ScreenPixelFormat; }
    void blitLayerToWindow(CRefPtr<CGraphLayer>, const CRectF&, const CRectF&) override {}
    void copyLayer(CRefPtr<CGraphLayer>, CPointF, const CRectF&) override {}
    void blendLayer(CRefPtr<CGraphLayer>, CPointF, const CRectF&) override {}
    bool queryFlag() override { return false; }
    CRefPtr<CGraphLayer> createLayer(CPointF, bool) override { return nullptr; }
    CRefPtr<CGraphImage> decodeImage(const void*, size_t, int) override { return nullptr; }
    CRefPtr<CGraphImage> loadImage(const CString&, int) override { return nullptr; }

private:
    int m_ScreenPixelFormat = 0;
};

}  // namespace zozodi
