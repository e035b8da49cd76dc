/*
 * Implements drawing for one pixel format over a caller's pixel buffer. Path commands build
 * m_CurrentPath. At draw time a chain of adaptors made in the constructor reads that path,
 * converts curves, maps millimetres to pixels through mapPoint and drops non-finite vertices. The
 * result goes to the scanline rasterizer for fills and wide strokes, or to the outline rasterizers
 * for thin and aliased strokes. With antialiasing off, rectangles, ellipses and images take direct
 * pixel routes. setDPI reads the buffer size, so it must follow attachSurface, and text is blended
 * glyph by glyph from the font engine's bitmaps in the fill colour.
 */
#include "zozodi/graphics/TAGG2GraphContext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <utf8.h>

#include "navcore/render/outline_width_limit.h"
#include "platform/log.h"
#include "zozodi/graphics/CFontEngine.h"

namespace zozodi {

namespace {

constexpr double kMmPerInch = 25.4;

// Example: 0.5 gives 127.5, which rounds to 128; 1.2 is clamped to 1 and gives 255.
agg::int8u toChannel(float v) {
    return agg::int8u(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Truncation toward zero of a pixel coordinate, kept within int range so
// that absurd geometry is clipped away instead of overflowing.
int truncPixel(double v) {
    // NaN is the only value unequal to itself, and it becomes 0. Examples: -2.7 gives -2, and 3e9
    // gives 100000000.
    if (!(v == v)) return 0;
    return int(std::clamp(v, -1e8, 1e8));
}

// AGG's integer ellipse works with terms of about 4 r^3, which overflow an
// int beyond some 800 pixels of radius.
int ellipseRadius(double centre, double edge) {
    // Example: centre 100.4 and edge 350.9 give a radius of 250; a span of 900 pixels gives 600.
    return std::min(std::abs(truncPixel(edge - centre)), 600);
}

agg::rgba8 toColor(float r, float g, float b, float a) {
    return agg::rgba8(toChannel(r), toChannel(g), toChannel(b), toChannel(a));
}

}  // namespace

// Each adaptor holds a reference to the one before it, so the members must be declared in this
// order. Curves are flattened at scale 1 until setDPI sets pixels per millimetre.
template <class PixFmt>
TAGG2GraphContext<PixFmt>::TAGG2GraphContext()
    : m_Source(m_CurrentPath.storage()),
      m_Curve(m_Source),
      m_Mapping{this},
      m_Mapped(m_Curve, m_Mapping),
      m_Finite(m_Mapped),
      m_StrokeClipped(m_Finite),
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
    // No gamma correction is applied to coverage on either antialiased path.
    m_Profile.gamma(agg::gamma_none());
    m_Profile.min_width(1.0);
    m_Profile.smoother_width(1.0);
    // Thin antialiased strokes get round joins and butt ends.
    m_RasOutlineAA.line_join(agg::outline_round_join);
    m_RasOutlineAA.round_cap(false);
    m_Ras.gamma(agg::gamma_none());
    m_Ras.filling_rule(agg::fill_non_zero);
    // Open subpaths are closed when they are filled, so a polyline fills as a polygon.
    m_Ras.auto_close(true);
}

template <class PixFmt>
TAGG2GraphContext<PixFmt>::TAGG2GraphContext(uint8_t* pixels, int width, int height, int stride)
    : TAGG2GraphContext() {
    // Runs after the default setup, so the clip covers the surface in pixels while the mapping is
    // still the identity.
    attachSurface(pixels, width, height, stride);
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::attachSurface(uint8_t* pixels, int width, int height, int stride) {
    // AGG accepts a stride larger than width times pixel size, and a negative stride for bottom-up
    // buffers.
    m_RenBuf.attach(pixels, unsigned(width), unsigned(height), stride);
    // Drawing is allowed over the whole buffer before the clip is narrowed.
    m_RenBase.reset_clipping(true);
    setClipRect({0.0f, 0.0f, float(width), float(height)});
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::setDPI(float dpiX, float dpiY) {
    // Zero, negative, NaN and infinite values are rejected, and the previous mapping is kept.
    if (!(dpiX > 0 && dpiY > 0 && std::isfinite(dpiX) && std::isfinite(dpiY))) {
        platform::log_printf("TAGG2GraphContext<PixFmt>::setDPI( %g, %g ): ignored", double(dpiX), double(dpiY));
        return;
    }
    const double w = m_RenBuf.width(), h = m_RenBuf.height();
    m_Viewport.device_viewport(0.0, 0.0, w, h);
    // Example: 800 x 480 pixels at 160 dpi gives 127 x 76.2 mm.
    const double wmm = w / dpiX * kMmPerInch, hmm = h / dpiY * kMmPerInch;
    m_Viewport.world_viewport(0.0, 0.0, wmm, hmm);
    // The rotated mapping turns about this width: logical y becomes world x, measured back from
    // it.
    m_RotatedWidth = wmm;
    // The path is in millimetres: flatten curves to pixel accuracy.
    m_Curve.approximation_scale((double(dpiX) + dpiY) / (2.0 * kMmPerInch));
}

template <class PixFmt>
CRectF TAGG2GraphContext<PixFmt>::getDrawingArea() const {
    double x1, y1, x2, y2;
    m_Viewport.world_viewport(&x1, &y1, &x2, &y2);
    double w = x2 - x1, h = y2 - y1;
    // Under rotation the logical width runs down the surface, so width and height are exchanged.
    if (m_bRotated) std::swap(w, h);
    return {float(x1), float(y1), float(w), float(h)};
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::mapPoint(double* x, double* y) const {
    // Example with m_RotatedWidth 127: logical (10, 20) becomes world (107, 10) before the
    // viewport scales it.
    if (m_bRotated) {
        const double lx = *x;
        *x = m_RotatedWidth - *y;
        *y = lx;
    }
    m_Viewport.transform(x, y);
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::unmapPoint(double* x, double* y) const {
    // Undoes mapPoint in reverse order: world (107, 10) becomes logical (10, 20) again.
    m_Viewport.inverse_transform(x, y);
    if (m_bRotated) {
        const double wx = *x;
        *x = *y;
        *y = m_RotatedWidth - wx;
    }
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::clear() {
    // Rows are reached through row_ptr, so any padding in each stride beyond width times pixel
    // size is left untouched.
    for (unsigned y = 0; y < m_RenBuf.height(); ++y)
        std::memset(m_RenBuf.row_ptr(int(y)), 0, m_RenBuf.width() * PixFmt::pix_width);
}

template <class PixFmt>
CPointF TAGG2GraphContext<PixFmt>::getSize() {
    return {float(m_RenBuf.width()), float(m_RenBuf.height())};
}

template <class PixFmt>
float TAGG2GraphContext<PixFmt>::getDpiX() {
    // scale_x is pixels per millimetre, so about 6.3 px/mm gives 160 dpi. Before setDPI this
    // returns 25.4.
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
    // The logical rectangle is kept as given; getClipRect returns it.
    m_ClipRect = r;
    double x1 = r.x, y1 = r.y, x2 = double(r.x) + r.width, y2 = double(r.y) + r.height;
    // Two opposite corners are mapped. Rotation can reverse their order, hence the min and max
    // below.
    mapPoint(&x1, &y1);
    mapPoint(&x2, &y2);
    // The rasterizer's box is kept within the surface: beyond it nothing is
    // painted anyway, and far-out coordinates would overflow its integers.
    auto within = [](double v, double limit) { return v == v ? std::clamp(v, 0.0, limit) : 0.0; };
    const double w = m_RenBuf.width(), h = m_RenBuf.height();
    m_Ras.clip_box(within(std::min(x1, x2), w), within(std::min(y1, y2), h), within(std::max(x1, x2), w),
                   within(std::max(y1, y2), h));
    // Both corners are included; renderer_base normalises the box and
    // clips it to the buffer (a box wholly outside disables drawing).
    m_RenBase.clip_box(truncPixel(x1), truncPixel(y1), truncPixel(x2), truncPixel(y2));
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::resetClip() {
    double x1, y1, x2, y2;
    m_Viewport.world_viewport(&x1, &y1, &x2, &y2);
    // The stored clip becomes the whole world box in millimetres.
    m_ClipRect = {float(x1), float(y1), float(x2 - x1), float(y2 - y1)};
    // Any path cells left in the rasterizer are dropped, along with its clip box.
    m_Ras.reset();
    // The rasterizer keeps clipping to the whole surface: it converts to
    // integer sub-pixels, which geometry far outside would overflow.
    m_Ras.clip_box(0.0, 0.0, m_RenBuf.width(), m_RenBuf.height());
    // The renderer's clip goes back to the full buffer.
    m_RenBase.reset_clipping(true);
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::setLineWidth(float mm) {
    // Stored in pixels at the average of both resolutions: 0.5 mm at 160 dpi gives about 3.15
    // pixels. A later setDPI does not rescale a width that is already set.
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
    // reset clears cells left by any earlier path. add_path rewinds the whole adaptor chain, so
    // the source path is read afresh.
    m_Ras.reset();
    m_Ras.add_path(m_Finite);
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
    // With antialiasing on, the negated test also sends a NaN width to strokeWide, which draws
    // nothing for it. Widths above the outline limit become filled polygons.
    if (m_bAntialias && !(m_LineWidth <= navcore::outline_max_line_width)) {
        strokeWide();
    } else if (m_bAntialias) {
        // The profile is rebuilt for the current width before the renderer takes it.
        m_Profile.width(m_LineWidth);
        m_RenOutlineAA.profile(m_Profile);
        m_RenOutlineAA.color(m_StrokeColor);
        addStroke(m_RasOutlineAA);
    } else {
        // One-pixel lines whatever the width: the aliased mode is for speed.
        m_RenPrim.line_color(m_StrokeColor);
        addStroke(m_RasOutline);
    }
}

template <class PixFmt>
template <class Rasterizer>
void TAGG2GraphContext<PixFmt>::addStroke(Rasterizer& ras) {
    // The outline rasterizers multiply sub-pixel distances in ints: lines
    // much longer than the surface would overflow them. Within the band the
    // path goes as it is (closed polygons keep their closing join).
    constexpr double band = 256.0;
    // Example on an 800 x 480 surface: vertices from -256 to 1056 in x and from -256 to 736 in y
    // pass unclipped.
    const double x1 = -band, y1 = -band, x2 = m_RenBuf.width() + band, y2 = m_RenBuf.height() + band;
    bool inside = true;
    double x, y;
    m_Finite.rewind(0);
    // The first vertex outside the band ends the scan. Only vertex commands are tested, and the
    // stop command ends the loop.
    for (unsigned cmd; !agg::is_stop(cmd = m_Finite.vertex(&x, &y));) {
        if (agg::is_vertex(cmd) && !(x >= x1 && x <= x2 && y >= y1 && y <= y2)) {
            inside = false;
            break;
        }
    }
    if (inside) {
        // add_path rewinds the chain again, so the scan above costs one extra pass over the path.
        ras.add_path(m_Finite);
    } else {
        // The clipper's box is set on each call because strokeWide uses the same adaptor with a
        // wider band.
        m_StrokeClipped.clip_box(x1, y1, x2, y2);
        ras.add_path(m_StrokeClipped);
    }
}

// Lines wider than the outline renderer draws are stroked into polygons and
// filled. The path is clipped to a band that keeps the cut ends out of
// sight; a width beyond a few surface diagonals is taken as that much, which
// covers the surface wherever the line comes near it.
template <class PixFmt>
void TAGG2GraphContext<PixFmt>::strokeWide() {
    // With a NaN width nothing is drawn.
    if (std::isnan(m_LineWidth)) return;
    const double w = m_RenBuf.width(), h = m_RenBuf.height();
    // Example on 800 x 480: the diagonal is about 933, so the cap is about 3988. A 20-pixel line
    // keeps a half width of 10 and a band of 266.
    const double halfWidth = std::min(double(m_LineWidth) / 2.0, 4.0 * std::hypot(w, h) + 256.0);
    const double band = halfWidth + 256.0;
    m_StrokeClipped.clip_box(-band, -band, w + band, h + band);
    // The stroker is built for each call over the clipped path, and its width doubles the capped
    // half width back.
    agg::conv_stroke<StrokeClipped> stroked(m_StrokeClipped);
    stroked.width(2.0 * halfWidth);
    stroked.line_join(agg::round_join);
    stroked.line_cap(agg::butt_cap);
    // fill() may have left the even-odd rule in place, and with it overlapping stroke segments
    // would cancel.
    m_Ras.filling_rule(agg::fill_non_zero);
    m_Ras.reset();
    m_Ras.add_path(stroked);
    m_RenAA.color(m_StrokeColor);
    agg::render_scanlines(m_Ras, m_ScanlineAA, m_RenAA);
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::drawSource(int mode) {
    // Fills go before strokes so the outline lies on top. An unknown mode draws nothing.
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
    // The current path is used up: it is emptied after drawing.
    beginPath();
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::drawPath(CRefPtr<CGraphPath> path, int mode) {
    if (path) {
        // The source points at the given path's storage only for this draw, then goes back to the
        // current path, which the adaptors otherwise read.
        m_Source.attach(path->storage());
        drawSource(mode);
        m_Source.attach(m_CurrentPath.storage());
    }
    // Runs whatever the path is, so a path being built in the current path is dropped as well.
    beginPath();
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::fillRect(const CRectF& r) {
    if (m_bAntialias) {
        // The rectangle is appended to the current path, so anything already in it is filled with
        // the rectangle and then cleared.
        m_CurrentPath.addRect(r);
        drawCurrentPath(kDrawFill);
        return;
    }
    double x1 = r.x, y1 = r.y, x2 = double(r.x) + r.width, y2 = double(r.y) + r.height;
    mapPoint(&x1, &y1);
    mapPoint(&x2, &y2);
    // An alpha of 0.999 or more is copied without blending; anything below is blended at full
    // coverage. Corners truncate, so x from 10.7 to 20.3 covers columns 10 through 20.
    if (1.0f - m_FillAlpha < 0.001f) {
        m_RenBase.copy_bar(truncPixel(x1), truncPixel(y1), truncPixel(x2), truncPixel(y2), m_FillColor);
    } else {
        m_RenBase.blend_bar(truncPixel(x1), truncPixel(y1), truncPixel(x2), truncPixel(y2), m_FillColor,
                             agg::cover_full);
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
    // Draws a one-pixel outline through the primitives renderer. Min and max are needed because
    // rotation may swap the corners.
    m_RenPrim.rectangle(truncPixel(std::min(x1, x2)), truncPixel(std::min(y1, y2)), truncPixel(std::max(x1, x2)),
                        truncPixel(std::max(y1, y2)));
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::fillEllipse(const CRectF& r) {
    if (m_bAntialias) {
        m_CurrentPath.addEllipse(r);
        drawCurrentPath(kDrawFill);
        return;
    }
    // The centre and the far corner are both mapped, so under rotation the radii come out along
    // the surface's axes.
    double cx = r.x + r.width * 0.5, cy = r.y + r.height * 0.5;
    double fx = double(r.x) + r.width, fy = double(r.y) + r.height;
    mapPoint(&cx, &cy);
    mapPoint(&fx, &fy);
    m_RenPrim.fill_color(m_FillColor);
    m_RenPrim.solid_ellipse(truncPixel(cx), truncPixel(cy), ellipseRadius(cx, fx), ellipseRadius(cy, fy));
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
    m_RenPrim.ellipse(truncPixel(cx), truncPixel(cy), ellipseRadius(cx, fx), ellipseRadius(cy, fy));
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::drawImage(CRefPtr<CGraphImage> image, CPointF topLeft) {
    if (!image) return;
    // Always paired with endAccess below, even when the image turns out empty. The image receives
    // the rotation and position first.
    image->beginAccess(m_bRotated, topLeft);
    const int w = image->getWidth(), h = image->getHeight();
    if (w > 0 && h > 0 && image->getPixels()) {
        // Source pixels are read as 32-bit RGBA, with rows packed at four bytes per pixel.
        agg::rendering_buffer src(image->getPixels(), unsigned(w), unsigned(h), w * 4);
        agg::pixfmt_rgba32 srcFmt(src);
        CPointF p = mmToPixel(topLeft.x, topLeft.y);
        // Under rotation the logical top-left lands on the surface's top-right corner, so the
        // image is placed w pixels to its left.
        if (m_bRotated) p.x -= float(w);
        // A null rectangle takes the whole source, and the blend is limited to the current clip
        // box.
        m_RenBase.blend_from(srcFmt, nullptr, truncPixel(p.x), truncPixel(p.y), agg::cover_full);
    }
    image->endAccess();
}

template <class PixFmt>
void TAGG2GraphContext<PixFmt>::drawImageCentered(CRefPtr<CGraphImage> image, const CRectF& r) {
    if (!image) return;
    // Image size in mm: 64 px at 160 dpi is about 10.16 mm, so in a box 20 mm wide the image
    // starts about 4.92 mm in.
    const float wmm = float(image->getWidth()) / getDpiX() * float(kMmPerInch);
    const float hmm = float(image->getHeight()) / getDpiY() * float(kMmPerInch);
    drawImage(std::move(image), {r.x + (r.width - wmm) * 0.5f, r.y + (r.height - hmm) * 0.5f});
}

template <class PixFmt>
CRefPtr<CGraphPath> TAGG2GraphContext<PixFmt>::createPath() {
    // A new empty path, separate from the current path.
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
    // A null text counts as empty. The returned length stops at the first invalid byte, so callers
    // draw or measure only the valid head.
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
    // The pen runs in surface pixels, starting from the mapped text position.
    double penX = m_TextPosition.x, penY = m_TextPosition.y;
    mapPoint(&penX, &penY);
    CFontEngine& engine = CFontEngine::instance();
    if (engine.hasFont()) {
        const char* p = text;
        const char* end = text + length;
        // Stops at the end of the valid prefix, at a NUL byte, or at the first code point without
        // a glyph.
        while (p < end && *p != 0) {
            const uint32_t code = utf8::unchecked::next(p);
            const CGlyph* g = engine.getGlyph(code);
            if (!g) break;
            if (m_bRotated) {
                // Glyph rows run along +x (logical up), columns down the surface.
                const int x0 = truncPixel(g->bottom + penX), y0 = truncPixel(g->left + penY);
                for (int r = 0; r < g->rows; ++r)
                    m_RenBase.blend_solid_vspan(x0 + r, y0, g->width, m_FillColor, g->bitmap + size_t(r) * g->width);
                penX += g->advanceY;
                penY += g->advanceX;
            } else {
                // Row r is drawn r pixels above y0, so the bitmap's first row is its bottom line.
                const int x0 = truncPixel(g->left + penX), y0 = truncPixel(penY - g->bottom);
                for (int r = 0; r < g->rows; ++r)
                    m_RenBase.blend_solid_hspan(x0, y0 - r, g->width, m_FillColor, g->bitmap + size_t(r) * g->width);
                penX += g->advanceX;
                penY += g->advanceY;
            }
        }
    }
    // The pen's end is returned in mm for the next call; m_TextPosition itself does not move.
    unmapPoint(&penX, &penY);
    return {float(penX), float(penY)};
}

template <class PixFmt>
float TAGG2GraphContext<PixFmt>::getTextWidth(const char* text, size_t length) {
    length = validPrefix(text, length, "getTextWidth");
    double penX = 0.0, penY = 0.0;
    // Width is measured from the mapped origin, so under rotation the advances unmap back into
    // logical x, just as showText's pen does.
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
    // Example unrotated at about 6.3 px/mm: advances totalling 63 pixels give 10 mm.
    return float(penX);
}

// The two formats the header declares as extern instantiations are built here.
template class TAGG2GraphContext<agg::pixfmt_rgb565>;
template class TAGG2GraphContext<agg::pixfmt_rgba32>;

}  // namespace zozodi
