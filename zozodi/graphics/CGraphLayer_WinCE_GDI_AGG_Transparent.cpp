/*
 * Owns a transparent layer's 32-bit pixels, four bytes per pixel with no row padding, and builds a
 * fresh context over them on each request, set to the layer's dpi, screen format and target word.
 */
#include "zozodi/graphics/CGraphLayer_WinCE_GDI_AGG_Transparent.h"

#include "zozodi/graphics/CGraphLayerContext_WinCE_GDI_AGG_Transparent.h"
#include "zozodi/graphics/LayerPixels.h"

namespace zozodi {

CGraphLayer_WinCE_GDI_AGG_Transparent::CGraphLayer_WinCE_GDI_AGG_Transparent(int32_t width, int32_t height,
                                                                             float dpiX, float dpiY,
                                                                             int screenPixelFormat,
                                                                             uint32_t targetWord)
    : m_Width(width),
      m_Height(height),
      m_Stride(width * 4),
      m_pPixels(allocateLayerPixels(size_t(m_Stride) * size_t(height))),
      m_DpiX(dpiX),
      m_DpiY(dpiY),
      m_ScreenPixelFormat(screenPixelFormat),
      m_TargetWord(targetWord) {}

CGraphLayer_WinCE_GDI_AGG_Transparent::~CGraphLayer_WinCE_GDI_AGG_Transparent() { freeLayerPixels(m_pPixels); }

CRefPtr<CGraphContext> CGraphLayer_WinCE_GDI_AGG_Transparent::getGraphContext() {
    // A new context on every call; the layer keeps no pointer to it, so several may draw into the
    // same pixels.
    CRefPtr<CGraphLayerContext_WinCE_GDI_AGG_Transparent> gc(
        new CGraphLayerContext_WinCE_GDI_AGG_Transparent(m_pPixels, m_Width, m_Height, m_Stride));
    // Wipes all earlier drawing, so a caller must redraw the whole layer after each request.
    gc->clear();
    gc->setDPI(m_DpiX, m_DpiY);
    gc->setScreenPixelFormat(m_ScreenPixelFormat);
    gc->setTargetWord(m_TargetWord);
    return CRefPtr<CGraphContext>(gc.get());
}

void CGraphLayer_WinCE_GDI_AGG_Transparent::getBuffer(CGraphBuffer& out) {
    // Stride is width * 4: a layer 10 pixels wide reports 40 bytes per row.
    out = {m_Width, m_Height, m_Stride, m_pPixels};
}

}  // namespace zozodi
