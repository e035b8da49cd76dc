#pragma once
// Memory surfaces with a graph context over them, for drawing tests.
#include <cstdint>
#include <vector>

#include "graphics/support/surface_image.h"
#include "zozodi/graphics/CGraphLayerContext_WinCE_GDI_AGG_565.h"
#include "zozodi/graphics/CGraphLayerContext_WinCE_GDI_AGG_Transparent.h"

namespace graphtest {

struct Rgb {
    int r, g, b;
};

// A 16-bit surface (rows rounded up to 4 bytes) and its context.
struct Surface565 {
    int width, height, stride;
    std::vector<uint8_t> pixels;
    zozodi::CRefPtr<zozodi::CGraphLayerContext_WinCE_GDI_AGG_565> gc;

    Surface565(int w, int h, float dpi = 96.0f)
        : width(w), height(h), stride((w * 2 + 3) & ~3), pixels(size_t(stride) * h, 0) {
        gc.reset(new zozodi::CGraphLayerContext_WinCE_GDI_AGG_565(pixels.data(), w, h, stride));
        if (dpi > 0) gc->setDPI(dpi, dpi);
    }
    // The pixel widened to 8 bits per channel.
    Rgb at(int x, int y) const {
        const unsigned p = reinterpret_cast<const uint16_t*>(pixels.data() + size_t(y) * stride)[x];
        const unsigned r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
        return {int((r << 3) | (r >> 2)), int((g << 2) | (g >> 4)), int((b << 3) | (b >> 2))};
    }
    RgbaImage image() const { return from565(pixels.data(), width, height, stride); }
};

// A 32-bit RGBA surface and its context.
struct SurfaceRgba {
    int width, height, stride;
    std::vector<uint8_t> pixels;
    zozodi::CRefPtr<zozodi::CGraphLayerContext_WinCE_GDI_AGG_Transparent> gc;

    SurfaceRgba(int w, int h, float dpi = 96.0f) : width(w), height(h), stride(w * 4), pixels(size_t(stride) * h, 0) {
        gc.reset(new zozodi::CGraphLayerContext_WinCE_GDI_AGG_Transparent(pixels.data(), w, h, stride));
        if (dpi > 0) gc->setDPI(dpi, dpi);
    }
    const uint8_t* at(int x, int y) const { return &pixels[size_t(y) * stride + size_t(x) * 4]; }
    Rgb rgb(int x, int y) const { return {at(x, y)[0], at(x, y)[1], at(x, y)[2]}; }
    RgbaImage image() const { return fromRgba(pixels.data(), width, height, stride); }
};

// An opaque flat colour over the whole of any test surface (200 mm square
// from the corner), drawn without antialiasing.
inline void fillBackground(zozodi::CGraphContext& gc, float r, float g, float b) {
    gc.setAntialias(false);
    gc.setFillColor(r, g, b, 1);
    gc.fillRect({0, 0, 200, 200});
}

inline bool near(const Rgb& a, const Rgb& b, int tolerance = 8) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

}  // namespace graphtest
