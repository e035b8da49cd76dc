#pragma once
// The window's graph context: a 16-bit RGB565 surface in memory (rows
// rounded up to 4 bytes) that the window code presents on screen. It alone
// creates layers and images and brings opaque layers into the window. The
// window is the screen as the user sees it, upright in either shape; a
// surface made turned (a panel mounted sideways) is drawn rotated by a
// quarter turn, and its callers see the drawing area of the other shape.
#include "zozodi/graphics/TAGG2GraphContext.h"

namespace zozodi {

class CGraphContext_WinCE_GDI_AGG_565 : public TAGG2GraphContext565 {
public:
    CGraphContext_WinCE_GDI_AGG_565() = default;
    ~CGraphContext_WinCE_GDI_AGG_565() override;

    // Builds the surface for the screen's pixel size (cleared to black),
    // turned by a quarter when `turned`; setDPI() follows. False, leaving no
    // surface (nothing is drawn), when the size is empty or the memory
    // cannot be had.
    bool init(float width, float height, bool turned = false);
    // The surface the window code copies to the screen.
    CGraphBuffer getSurface() const { return {m_Width, m_Height, m_Stride, m_pBits}; }
    void setFlag(bool flag) { m_bFlag = flag; }

    int getScreenPixelFormat() override { return kScreenPixelFormat565; }
    void blitLayerToWindow(CRefPtr<CGraphLayer> layer, const CRectF& dst, const CRectF& src) override;
    void copyLayer(CRefPtr<CGraphLayer> layer, CPointF dst, const CRectF& src) override;
    void blendLayer(CRefPtr<CGraphLayer> layer, CPointF dst, const CRectF& src) override;
    bool queryFlag() override { return m_bFlag; }
    // Transparent: RGBA of the given size; opaque: RGB565 of the window's
    // pixel size whatever the size asked. Null when the memory cannot be had.
    CRefPtr<CGraphLayer> createLayer(CPointF sizeMm, bool transparent) override;
    // The device upright (1); the user's view turned (3) when the surface is
    // drawn turned, so that the map turns exactly as the widgets do.
    int deviceOrientation() override { return 1; }
    int userOrientation() override { return isRotated() ? 3 : 1; }
    CRefPtr<CGraphImage> decodeImage(const void* data, size_t size, int kind) override;
    CRefPtr<CGraphImage> loadImage(const CString& path, int kind) override;

private:
    void freeSurface();

    uint8_t* m_pBits = nullptr;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Stride = 0;
    bool m_bFlag = false;
};

}  // namespace zozodi
