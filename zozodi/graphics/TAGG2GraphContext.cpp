#include "zozodi/graphics/TAGG2GraphContext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <utf8.h>

#include "platform/log.h"
#include "zozodi/graphics/CFontEngine.h"

namespace zozodi {

namespace {

constexpr double kMmPerInch = 25.4;

agg::int8u toChannel(float v) {
    return agg::int8u(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

agg::rgba8 toColor(float r, float g, float b, float a) {
    return agg::rgba8(toChannel(r), toChannel(g), toChannel(b), toChannel(a));
}

}  // namespace

template <class PixFmt>
TAGG2GraphContext<PixFmt>::TAGG2GraphContext()
    : m_Source(m_CurrentPath.storage()),
      m_Curve(m_Source),
      m_Mapping{this},
      m_Mapped(m_Curve, m_Mapping),
      m_PixFmt(m_RenBuf),
      m_RenBase(m_PixFmt),
      m_RenAA(m_RenBase),
      m_RenBin(m_RenBase),
      m_RenPrim(m_RenBase),
      m_RasOutline(m_RenPrim),
      m_RenOutlineAA(m_RenBase, m_Profile),
      m_RasOutlineAA(m_RenOutlineAA) {
    m_Curve.approximation_method(agg::curve_div);
    m_Curve.approximation_scale(1.0);
    m_Viewport.preserve_aspect_ratio(0.5, 0.5, agg::aspect_ratio_stretch);
    m_Viewport.world_viewport(0.0, 0.0, 1.0, 1.0);
    m_Viewport.device_viewport(0.0, 0.0, 1.0, 1.0);
    m_Profile.gamma(agg::gamma_none());
    m_Profile.min_width(1.0);
    m_Profile.smoother_width(1.0);
    m_RasOutlineAA.line_join(agg::outline_round_join);
    m_RasOutlineAA.round_cap(false);
    m_Ras.gamma(agg::gamma_none());
    m_Ras.filling_rule(agg::fill_non_zero);
    m_Ras.auto_close(true);
}

template <class PixFmt>
TAGG2GraphContext<PixFmt>::TAGG2GraphContext(uint8_t* pixels, int width, int height, int stride)
    : TAGG2GraphContext() {
    attachSurface(pixels, width, height, stride);
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::attachSurface(uint8_t* pixels, int width, int height, int stride) {
    m_RenBuf.attach(pixels, unsigned(width), unsigned(height), stride);
    m_RenBase.reset_clipping(true);
    setClipRect({0.0f, 0.0f, float(width), float(height)});
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::setDPI(float dpiX, float dpiY) {
    const double w = m_RenBuf.width(), h = m_RenBuf.height();
    m_Viewport.device_viewport(0.0, 0.0, w, h);
    const double wmm = w / dpiX * kMmPerInch, hmm = h / dpiY * kMmPerInch;
    m_Viewport.world_viewport(0.0, 0.0, wmm, hmm);
    m_RotatedWidth = wmm;
    // The path is in millimetres: flatten curves to pixel accuracy.
    m_Curve.approximation_scale((double(dpiX) + dpiY) / (2.0 * kMmPerInch));
}

template <class PixFmt>
CRectF TAGG2GraphContext<PixFmt>::getDrawingArea() const {
    double x1, y1, x2, y2;
    m_Viewport.world_viewport(&x1, &y1, &x2, &y2);
    double w = x2 - x1, h = y2 - y1;
    if (m_bRotated) std::swap(w, h);
    return {float(x1), float(y1), float(w), float(h)};
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::mapPoint(double* x, double* y) const {
    if (m_bRotated) {
        const double lx = *x;
        *x = m_RotatedWidth - *y;
        *y = lx;
    }
    m_Viewport.transform(x, y);
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::unmapPoint(double* x, double* y) const {
    m_Viewport.inverse_transform(x, y);
    if (m_bRotated) {
        const double wx = *x;
        *x = *y;
        *y = m_RotatedWidth - wx;
    }
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::clear() {
    for (unsigned y = 0; y < m_RenBuf.height(); ++y)
        std::memset(m_RenBuf.row_ptr(int(y)), 0, m_RenBuf.width() * PixFmt::pix_width);
}

template <class PixFmt>
CPointF TAGG2GraphContext<PixFmt>::getSize() {
    return {float(m_RenBuf.width()), float(m_RenBuf.height())};
}

template <class PixFmt>
float TAGG2GraphContext<PixFmt>::getDpiX() {
    return float(m_Viewport.scale_x() * kMmPerInch);
}

template <class PixFmt>
float TAGG2GraphContext<PixFmt>::getDpiY() {
    return float(m_Viewport.scale_y() * kMmPerInch);
}

template <class PixFmt>
CPointF TAGG2GraphContext<PixFmt>::pixelToMm(float x, float y) {
    double px = x, py = y;
    unmapPoint(&px, &py);
    return {float(px), float(py)};
}

template <class PixFmt>
CPointF TAGG2GraphContext<PixFmt>::mmToPixel(float x, float y) {
    double px = x, py = y;
    mapPoint(&px, &py);
    return {float(px), float(py)};
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::setClipRect(const CRectF& r) {
    m_ClipRect = r;
    double x1 = r.x, y1 = r.y, x2 = double(r.x) + r.width, y2 = double(r.y) + r.height;
    mapPoint(&x1, &y1);
    mapPoint(&x2, &y2);
    m_Ras.clip_box(x1, y1, x2, y2);
    // Both corners are included; renderer_base normalises the box and
    // clips it to the buffer (a box wholly outside disables drawing).
    m_RenBase.clip_box(int(x1), int(y1), int(x2), int(y2));
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::resetClip() {
    double x1, y1, x2, y2;
    m_Viewport.world_viewport(&x1, &y1, &x2, &y2);
    m_ClipRect = {float(x1), float(y1), float(x2 - x1), float(y2 - y1)};
    m_Ras.reset();
    m_Ras.reset_clipping();
    m_RenBase.reset_clipping(true);
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::setLineWidth(float mm) {
    m_LineWidth = mm * (getDpiX() + getDpiY()) / float(2.0 * kMmPerInch);
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::setStrokeColor(float r, float g, float b, float a) {
    m_StrokeColor = toColor(r, g, b, a);
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::setFillColor(float r, float g, float b, float a) {
    m_FillColor = toColor(r, g, b, a);
    m_FillAlpha = a;
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::fill(agg::filling_rule_e rule) {
    m_Ras.filling_rule(rule);
    m_Ras.reset();
    m_Ras.add_path(m_Mapped);
    if (m_bAntialias) {
        m_RenAA.color(m_FillColor);
        agg::render_scanlines(m_Ras, m_ScanlineAA, m_RenAA);
    } else {
        // Every pixel the shape touches is painted fully.
        m_RenBin.color(m_FillColor);
        agg::render_scanlines(m_Ras, m_ScanlineBin, m_RenBin);
    }
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::stroke() {
    if (m_bAntialias) {
        m_Profile.width(m_LineWidth);
        m_RenOutlineAA.profile(m_Profile);
        m_RenOutlineAA.color(m_StrokeColor);
        m_RasOutlineAA.add_path(m_Mapped);
    } else {
        // One-pixel lines whatever the width: the aliased mode is for speed.
        m_RenPrim.line_color(m_StrokeColor);
        m_RasOutline.add_path(m_Mapped);
    }
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::drawSource(int mode) {
    switch (mode) {
    case kDrawFill: fill(agg::fill_non_zero); break;
    case kDrawStroke: stroke(); break;
    case kDrawFillStroke:
        fill(agg::fill_non_zero);
        stroke();
        break;
    case kDrawFillEvenOdd: fill(agg::fill_even_odd); break;
    case kDrawFillEvenOddStroke:
        fill(agg::fill_even_odd);
        stroke();
        break;
    default: break;
    }
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::drawCurrentPath(int mode) {
    drawSource(mode);
    beginPath();
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::drawPath(CRefPtr<CGraphPath> path, int mode) {
    if (path) {
        m_Source.attach(path->storage());
        drawSource(mode);
        m_Source.attach(m_CurrentPath.storage());
    }
    beginPath();
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::fillRect(const CRectF& r) {
    if (m_bAntialias) {
        m_CurrentPath.addRect(r);
        drawCurrentPath(kDrawFill);
        return;
    }
    double x1 = r.x, y1 = r.y, x2 = double(r.x) + r.width, y2 = double(r.y) + r.height;
    mapPoint(&x1, &y1);
    mapPoint(&x2, &y2);
    if (1.0f - m_FillAlpha < 0.001f) {
        m_RenBase.copy_bar(int(x1), int(y1), int(x2), int(y2), m_FillColor);
    } else {
        m_RenBase.blend_bar(int(x1), int(y1), int(x2), int(y2), m_FillColor, agg::cover_full);
    }
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::strokeRect(const CRectF& r) {
    if (m_bAntialias) {
        m_CurrentPath.addRect(r);
        drawCurrentPath(kDrawStroke);
        return;
    }
    double x1 = r.x, y1 = r.y, x2 = double(r.x) + r.width, y2 = double(r.y) + r.height;
    mapPoint(&x1, &y1);
    mapPoint(&x2, &y2);
    m_RenPrim.line_color(m_StrokeColor);
    m_RenPrim.rectangle(int(std::min(x1, x2)), int(std::min(y1, y2)), int(std::max(x1, x2)),
                        int(std::max(y1, y2)));
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::fillEllipse(const CRectF& r) {
    if (m_bAntialias) {
        m_CurrentPath.addEllipse(r);
        drawCurrentPath(kDrawFill);
        return;
    }
    double cx = r.x + r.width * 0.5, cy = r.y + r.height * 0.5;
    double fx = double(r.x) + r.width, fy = double(r.y) + r.height;
    mapPoint(&cx, &cy);
    mapPoint(&fx, &fy);
    m_RenPrim.fill_color(m_FillColor);
    m_RenPrim.solid_ellipse(int(cx), int(cy), std::abs(int(fx - cx)), std::abs(int(fy - cy)));
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::strokeEllipse(const CRectF& r) {
    if (m_bAntialias) {
        m_CurrentPath.addEllipse(r);
        drawCurrentPath(kDrawStroke);
        return;
    }
    double cx = r.x + r.width * 0.5, cy = r.y + r.height * 0.5;
    double fx = double(r.x) + r.width, fy = double(r.y) + r.height;
    mapPoint(&cx, &cy);
    mapPoint(&fx, &fy);
    m_RenPrim.line_color(m_StrokeColor);
    m_RenPrim.ellipse(int(cx), int(cy), std::abs(int(fx - cx)), std::abs(int(fy - cy)));
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::drawImage(CRefPtr<CGraphImage> image, CPointF topLeft) {
    if (!image) return;
    image->beginAccess(m_bRotated, topLeft);
    const int w = image->getWidth(), h = image->getHeight();
    if (w > 0 && h > 0 && image->getPixels()) {
        agg::rendering_buffer src(image->getPixels(), unsigned(w), unsigned(h), w * 4);
        agg::pixfmt_rgba32 srcFmt(src);
        CPointF p = mmToPixel(topLeft.x, topLeft.y);
        if (m_bRotated) p.x -= float(w);
        m_RenBase.blend_from(srcFmt, nullptr, int(p.x), int(p.y), agg::cover_full);
    }
    image->endAccess();
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::drawImageCentered(CRefPtr<CGraphImage> image, const CRectF& r) {
    if (!image) return;
    const float wmm = float(image->getWidth()) / getDpiX() * float(kMmPerInch);
    const float hmm = float(image->getHeight()) / getDpiY() * float(kMmPerInch);
    drawImage(std::move(image), {r.x + (r.width - wmm) * 0.5f, r.y + (r.height - hmm) * 0.5f});
}

template <class PixFmt>
CRefPtr<CGraphPath> TAGG2GraphContext<PixFmt>::createPath() {
    return CRefPtr<CGraphPath>(new CGraphPath());
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::setFontSize(const char*, float emHeightMm) {
    // Every face name gets the one font file: screens ask for names the
    // device had, and the program carries a single face.
    CFontEngine::instance().selectFont(CFontEngine::getFontFile(), emHeightMm, getDpiX(), getDpiY());
}

namespace {

// The length of the valid UTF-8 prefix; logs once when that is not all.
size_t validPrefix(const char* text, size_t length, const char* slot) {
    if (!text) return 0;
    const char* end = text + length;
    const char* bad = utf8::find_invalid(text, end);
    if (bad != end) {
        platform::log_printf("TAGG2GraphContext<PixFmt>::%s(%.*s): passed string is invalid UTF-8", slot,
                             int(std::min<size_t>(length, 512)), text);
    }
    return size_t(bad - text);
}

}  // namespace

template <class PixFmt>
CPointF TAGG2GraphContext<PixFmt>::showText(const char* text, size_t length) {
    length = validPrefix(text, length, "showText");
    double penX = m_TextPosition.x, penY = m_TextPosition.y;
    mapPoint(&penX, &penY);
    CFontEngine& engine = CFontEngine::instance();
    if (engine.hasFont()) {
        const char* p = text;
        const char* end = text + length;
        while (p < end && *p != 0) {
            const uint32_t code = utf8::unchecked::next(p);
            const CGlyph* g = engine.getGlyph(code);
            if (!g) break;
            if (m_bRotated) {
                // Glyph rows run along +x (logical up), columns down the surface.
                const int x0 = int(g->bottom + penX), y0 = int(g->left + penY);
                for (int r = 0; r < g->rows; ++r)
                    m_RenBase.blend_solid_vspan(x0 + r, y0, g->width, m_FillColor, g->bitmap + size_t(r) * g->width);
                penX += g->advanceY;
                penY += g->advanceX;
            } else {
                const int x0 = int(g->left + penX), y0 = int(penY - g->bottom);
                for (int r = 0; r < g->rows; ++r)
                    m_RenBase.blend_solid_hspan(x0, y0 - r, g->width, m_FillColor, g->bitmap + size_t(r) * g->width);
                penX += g->advanceX;
                penY += g->advanceY;
            }
        }
    }
    unmapPoint(&penX, &penY);
    return {float(penX), float(penY)};
}

template <class PixFmt>
float TAGG2GraphContext<PixFmt>::getTextWidth(const char* text, size_t length) {
    length = validPrefix(text, length, "getTextWidth");
    double penX = 0.0, penY = 0.0;
    mapPoint(&penX, &penY);
    CFontEngine& engine = CFontEngine::instance();
    if (engine.hasFont()) {
        const char* p = text;
        const char* end = text + length;
        while (p < end && *p != 0) {
            const CGlyph* g = engine.getGlyph(utf8::unchecked::next(p));
            if (!g) break;
            penX += m_bRotated ? g->advanceY : g->advanceX;
            penY += m_bRotated ? g->advanceX : g->advanceY;
        }
    }
    unmapPoint(&penX, &penY);
    return float(penX);
}

template class TAGG2GraphContext<agg::pixfmt_rgb565>;
template class TAGG2GraphContext<agg::pixfmt_rgba32>;

}  // namespace zozodi
