/*
 * Implements the 16-bit RGB565 window surface: init() allocates and zeroes a pixel buffer, hands
 * it to the base through attachSurface() and sets the rotation, and freeSurface() undoes both.
 * blitLayerToWindow() stretches a layer's 16-bit pixels into that buffer by nearest neighbour,
 * while copyLayer() and blendLayer() forward to shared transfer helpers. Layers and images are
 * created here: opaque layers take the surface's pixel size and rotation, and transparent ones are
 * sized from millimetres.
 */
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "navcore/heap.h"
#include "platform/log.h"
#include "zozodi/graphics/CGraphImageLoader.h"
#include "zozodi/graphics/CGraphLayer_WinCE_GDI_AGG_565.h"
#include "zozodi/graphics/CGraphLayer_WinCE_GDI_AGG_Transparent.h"
#include "zozodi/graphics/GraphLayerTransfer.h"

namespace zozodi {

namespace {

struct PixelBox {
    int x, y, w, h;
};

// A rectangle in mm as a pixel box: corners mapped, the top-left rounded
// down and the extent up. On an unrotated surface this is plain scaling.
PixelBox toPixelBox(CGraphContext& gc, const CRectF& r) {
    // Both corners go through mmToPixel so rotation is respected; min and fabs then build the box
    // whichever corner landed top-left.
    const CPointF a = gc.mmToPixel(r.x, r.y);
    const CPointF b = gc.mmToPixel(r.x + r.width, r.y + r.height);
    // Kept within int range: absurd rectangles are clipped away.
    auto clamp = [](float v) { return v == v ? std::clamp(v, -1e8f, 1e8f) : 0.0f; };
    return {int(std::floor(clamp(std::min(a.x, b.x)))), int(std::floor(clamp(std::min(a.y, b.y)))),
            int(std::ceil(clamp(std::fabs(b.x - a.x)))), int(std::ceil(clamp(std::fabs(b.y - a.y))))};
}

}  // namespace

CGraphContext_WinCE_GDI_AGG_565::~CGraphContext_WinCE_GDI_AGG_565() { freeSurface(); }

void CGraphContext_WinCE_GDI_AGG_565::freeSurface() {
    // Detached from the base first, then freed, with sizes zeroed so a null m_pBits marks no
    // surface.
    attachSurface(nullptr, 0, 0, 0);
    navcore_delete_impl(m_pBits);
    m_pBits = nullptr;
    m_Width = m_Height = m_Stride = 0;
}

bool CGraphContext_WinCE_GDI_AGG_565::init(float width, float height, bool turned) {
    freeSurface();
    const int w = int(width), h = int(height);
    // Bounds are tested on the floats, so NaN fails too and w * 2 stays far from overflow.
    if (!(width >= 1.0f && height >= 1.0f && width < 65536.0f && height < 65536.0f)) {
        platform::log_printf("CGraphContext_WinCE_GDI_AGG_565::init( %g, %g ): no surface of that size",
                             double(width), double(height));
        return false;
    }
    // Two bytes per pixel with rows rounded up to a multiple of 4: width 101 needs 202 bytes and
    // is stored in 204.
    const int stride = (w * 2 + 3) & ~3;
    // A failed allocation leaves m_pBits null, as freeSurface() left it, so the context has no
    // surface.
    try {
        m_pBits = static_cast<uint8_t*>(navcore_new_impl(size_t(stride) * size_t(h)));
    } catch (const std::bad_alloc&) {
        platform::log_printf("CGraphContext_WinCE_GDI_AGG_565::init( %d, %d ): out of memory", w, h);
        return false;
    }
    std::memset(m_pBits, 0, size_t(stride) * size_t(h));
    m_Width = w;
    m_Height = h;
    m_Stride = stride;
    attachSurface(m_pBits, w, h, stride);
    setRotated(turned);
    return true;
}

void CGraphContext_WinCE_GDI_AGG_565::blitLayerToWindow(CRefPtr<CGraphLayer> layer, const CRectF& dst,
                                                        const CRectF& src) {
    if (!layer || !m_pBits) return;
    CGraphBuffer from;
    layer->getBuffer(from);
    // The layer must be 16-bit with rows of at least width * 2 bytes, or nothing is copied.
    if (!from.pixels || from.width <= 0 || from.height <= 0 || from.stride < from.width * 2) return;
    const PixelBox d = toPixelBox(*this, dst), s = toPixelBox(*this, src);
    if (d.w <= 0 || d.h <= 0 || s.w <= 0 || s.h <= 0) return;
    // Nearest-neighbour stretch, clipped to the surface and to the layer.
    const int x0 = std::max(d.x, 0), x1 = std::min<int64_t>(int64_t(d.x) + d.w, m_Width);
    const int y0 = std::max(d.y, 0), y1 = std::min<int64_t>(int64_t(d.y) + d.h, m_Height);
    for (int y = y0; y < y1; ++y) {
        // Source row by proportion: with d.h 200 and s.h 100, destination row 3 below d.y reads
        // source row 1 past s.y; rows outside the layer are skipped.
        const int64_t sy = s.y + int64_t(y - d.y) * s.h / d.h;
        if (sy < 0 || sy >= from.height) continue;
        const auto* in = reinterpret_cast<const uint16_t*>(from.pixels + sy * from.stride);
        auto* out = reinterpret_cast<uint16_t*>(m_pBits + size_t(y) * m_Stride);
        for (int x = x0; x < x1; ++x) {
            const int64_t sx = s.x + int64_t(x - d.x) * s.w / d.w;
            // Columns outside the layer leave the destination pixel as it was.
            if (sx >= 0 && sx < from.width) out[x] = in[sx];
        }
    }
}

void CGraphContext_WinCE_GDI_AGG_565::copyLayer(CRefPtr<CGraphLayer> layer, CPointF dst, const CRectF& src) {
    if (layer) copyLayerInto(*this, *layer, dst, src);
}

void CGraphContext_WinCE_GDI_AGG_565::blendLayer(CRefPtr<CGraphLayer> layer, CPointF dst, const CRectF& src) {
    if (layer) blendLayerInto(*this, *layer, dst, src);
}

CRefPtr<CGraphLayer> CGraphContext_WinCE_GDI_AGG_565::createLayer(CPointF sizeMm, bool transparent) {
    try {
        if (transparent) {
            // Plain scaling, also on a rotated surface: layers are never turned.
            const double w = double(sizeMm.x) * getDpiX() / 25.4 + 0.5;
            const double h = double(sizeMm.y) * getDpiY() / 25.4 + 0.5;
            if (!(w >= 1.0 && h >= 1.0 && w < 65536.0 && h < 65536.0)) return nullptr;
            return CRefPtr<CGraphLayer>(new CGraphLayer_WinCE_GDI_AGG_Transparent(
                int32_t(w), int32_t(h), getDpiX(), getDpiY(), getScreenPixelFormat(), getTargetWord()));
        }
        // An opaque layer takes the surface's own size, so none is made without a surface.
        if (!m_pBits) return nullptr;
        // An opaque layer is drawn turned as this surface is: the map view
        // renders into such layers and the widgets' overlays go on top.
        return CRefPtr<CGraphLayer>(
            new CGraphLayer_WinCE_GDI_AGG_565(m_Width, m_Height, getDpiX(), getDpiY(), getTargetWord(), isRotated()));
    } catch (const std::bad_alloc&) {
        platform::log_printf("CGraphContext_WinCE_GDI_AGG_565::createLayer( %g, %g, %d ): out of memory",
                             double(sizeMm.x), double(sizeMm.y), int(transparent));
        return nullptr;
    }
}

CRefPtr<CGraphImage> CGraphContext_WinCE_GDI_AGG_565::decodeImage(const void* data, size_t size, int kind) {
    // The image object is returned whatever decodeImageData made of the bytes, so the result is
    // never null.
    CRefPtr<CGraphImage> image(new CGraphImage());
    decodeImageData(*image, data, size, kind);
    return image;
}

CRefPtr<CGraphImage> CGraphContext_WinCE_GDI_AGG_565::loadImage(const CString& path, int kind) {
    // As in decodeImage, the image object is returned whatever loadImageFile made of the file.
    CRefPtr<CGraphImage> image(new CGraphImage());
    loadImageFile(*image, path, kind);
    return image;
}

}  // namespace zozodi
