#pragma once
// An off-screen surface that screens and the map renderer draw into and
// later bring into the window: opaque (16-bit RGB565) or transparent
// (32-bit RGBA). Its contexts do not own the pixels and must be released
// before the layer goes.
#include <cstdint>

#include "zozodi/base/CObjectBase.h"
#include "zozodi/base/CRefPtr.h"

namespace zozodi {

class CGraphContext;

// What getBuffer() reports (and what a raw RGBA image is decoded from).
struct CGraphBuffer {
    int32_t width = 0;   // pixels
    int32_t height = 0;  // pixels
    int32_t stride = 0;  // bytes per row
    uint8_t* pixels = nullptr;
};

class CGraphLayer : public CObjectBase {
public:
    virtual CRefPtr<CGraphContext> getGraphContext() = 0;
    virtual void getBuffer(CGraphBuffer& out) = 0;
    virtual void endAccess() {}
};

}  // namespace zozodi
