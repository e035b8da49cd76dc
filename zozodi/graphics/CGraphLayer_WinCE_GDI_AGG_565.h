#pragma once
// An opaque layer: 16-bit RGB565 pixels the size of the window surface,
// rows rounded up to 4 bytes. It keeps one context for its whole life, so
// what was drawn stays until drawn over; its memory is not cleared at
// creation. Any thread may ask for the context; one draws through it at a
// time.
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

class CGraphLayerContext_WinCE_GDI_AGG_565;

class CGraphLayer_WinCE_GDI_AGG_565 : public CGraphLayer {
public:
    // Throws std::bad_alloc when the pixels cannot be had.
    // `turned`: the layer of a turned window; its context is turned alike.
    CGraphLayer_WinCE_GDI_AGG_565(int32_t width, int32_t height, float dpiX, float dpiY, uint32_t targetWord,
                                  bool turned = false);
    ~CGraphLayer_WinCE_GDI_AGG_565() override;

    CRefPtr<CGraphContext> getGraphContext() override;
    void getBuffer(CGraphBuffer& out) override;

private:
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_Stride;
    uint8_t* m_pPixels;
    float m_DpiX;
    float m_DpiY;
    uint32_t m_TargetWord;
    bool m_bTurned;
    CRefPtr<CGraphLayerContext_WinCE_GDI_AGG_565> m_pContext;
};

}  // namespace zozodi
