#pragma once
// A transparent layer: 32-bit RGBA pixels of any size. Every context it
// hands out starts by clearing it to transparent black, so each request
// for a context wipes what was drawn before.
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

class CGraphLayer_WinCE_GDI_AGG_Transparent : public CGraphLayer {
public:
    // Throws std::bad_alloc when the pixels cannot be had.
    CGraphLayer_WinCE_GDI_AGG_Transparent(int32_t width, int32_t height, float dpiX, float dpiY,
                                          int screenPixelFormat, uint32_t targetWord);
    ~CGraphLayer_WinCE_GDI_AGG_Transparent() override;

    CRefPtr<CGraphContext> getGraphContext() override;
    void getBuffer(CGraphBuffer& out) override;

private:
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_Stride;
    uint8_t* m_pPixels;
    float m_DpiX;
    float m_DpiY;
    int m_ScreenPixelFormat;
    uint32_t m_TargetWord;
};

}  // namespace zozodi
