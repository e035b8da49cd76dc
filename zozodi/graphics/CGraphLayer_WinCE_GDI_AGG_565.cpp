#include "zozodi/graphics/CGraphLayer_WinCE_GDI_AGG_565.h"

#include "zozodi/graphics/CGraphLayerContext_WinCE_GDI_AGG_565.h"
#include "zozodi/graphics/LayerPixels.h"

namespace zozodi {

CGraphLayer_WinCE_GDI_AGG_565::CGraphLayer_WinCE_GDI_AGG_565(int32_t width, int32_t height, float dpiX, float dpiY,
                                                             uint32_t targetWord, bool turned)
    : m_Width(width),
      m_Height(height),
      m_Stride((width * 2 + 3) & ~3),
      m_pPixels(allocateLayerPixels(size_t(m_Stride) * size_t(height))),
      m_DpiX(dpiX),
      m_DpiY(dpiY),
      m_TargetWord(targetWord),
      m_bTurned(turned) {
    // Made at once, not on first use: the map view asks for it on two
    // threads, and its mapping (size, dpi, turn) never changes.
    try {
        m_pContext.reset(new CGraphLayerContext_WinCE_GDI_AGG_565(m_pPixels, m_Width, m_Height, m_Stride));
    } catch (...) {
        freeLayerPixels(m_pPixels);
        throw;
    }
    m_pContext->setDPI(m_DpiX, m_DpiY);
    m_pContext->setTargetWord(m_TargetWord);
    m_pContext->setRotated(m_bTurned);
}

CGraphLayer_WinCE_GDI_AGG_565::~CGraphLayer_WinCE_GDI_AGG_565() {
    // The cached context goes first: it draws into the pixels.
    m_pContext.reset();
    freeLayerPixels(m_pPixels);
}

CRefPtr<CGraphContext> CGraphLayer_WinCE_GDI_AGG_565::getGraphContext() {
    return CRefPtr<CGraphContext>(m_pContext.get());
}

void CGraphLayer_WinCE_GDI_AGG_565::getBuffer(CGraphBuffer& out) { out = {m_Width, m_Height, m_Stride, m_pPixels}; }

}  // namespace zozodi
