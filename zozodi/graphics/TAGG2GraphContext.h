#pragma once
// The drawing interface implemented with AGG over a block of pixels in
// memory, for one pixel format (RGB565 for the window and opaque layers,
// RGBA for transparent layers).
//
// Millimetres become pixels through a viewport mapping (world box in mm onto
// the device box in pixels) that may turn the surface by a quarter turn: a
// rotated surface shows a landscape drawing area whose logical x runs down
// the surface and whose logical y runs from right to left.
//
// Paths are built in millimetres and flattened after curve conversion with
// an approximation scale of pixels per millimetre, so curves come out at
// pixel accuracy. The rasterizer, scanlines and curve buffers are members
// reused by every operation: steady drawing does not allocate.
//
// A context has no lock; one thread draws through it at a time. The pixels
// belong to the surface's owner, which must outlive the context.
#include <cstdint>

#include <agg_conv_clip_polyline.h>
#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_pixfmt_rgb_packed.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_outline.h>
#include <agg_rasterizer_outline_aa.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_outline_aa.h>
#include <agg_renderer_primitives.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_bin.h>
#include <agg_scanline_p.h>
#include <agg_trans_viewport.h>

#include "navcore/render/finite_vertices.h"
#include "navcore/untagged_source.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

template <class PixFmt>
class TAGG2GraphContext : public CGraphContext {
public:
    using pixfmt_type = PixFmt;
    using renderer_base_type = agg::renderer_base<PixFmt>;

    // Without a surface: attachSurface() comes later (the window context).
    TAGG2GraphContext();
    // Over a surface: the clip covers all of it.
    TAGG2GraphContext(uint8_t* pixels, int width, int height, int stride);
    ~TAGG2GraphContext() override = default;
    TAGG2GraphContext(const TAGG2GraphContext&) = delete;
    TAGG2GraphContext& operator=(const TAGG2GraphContext&) = delete;

    // Gives the context its resolution; until then millimetres are pixels.
    void setDPI(float dpiX, float dpiY);
    // The logical drawing area in mm (width and height exchanged when rotated).
    CRectF getDrawingArea() const;
    bool isRotated() const { return m_bRotated; }

    void clear() override;
    CPointF getSize() override;
    float getDpiX() override;
    float getDpiY() override;
    CPointF pixelToMm(float x, float y) override;
    CPointF mmToPixel(float x, float y) override;
    void setClipRect(const CRectF& r) override;
    CRectF getClipRect() override { return m_ClipRect; }
    void resetClip() override;
    void setAntialias(bool on) override { m_bAntialias = on; }
    void setLineWidth(float mm) override;
    void setStrokeColor(float r, float g, float b, float a) override;
    void setFillColor(float r, float g, float b, float a) override;

    void beginPath() override { m_CurrentPath.beginPath(); }
    void closePath() override { m_CurrentPath.closePath(); }
    void lineTo(float x, float y) override { m_CurrentPath.lineTo(x, y); }
    void moveTo(float x, float y) override { m_CurrentPath.moveTo(x, y); }
    void quadTo(float cx, float cy, float x, float y) override { m_CurrentPath.quadTo(cx, cy, x, y); }
    void curveTo(float c1x, float c1y, float c2x, float c2y, float x, float y) override {
        m_CurrentPath.curveTo(c1x, c1y, c2x, c2y, x, y);
    }
    void arc(float cx, float cy, float radius, float start, float end, bool anticlockwise) override {
        m_CurrentPath.arc(cx, cy, radius, start, end, anticlockwise);
    }
    void addEllipse(const CRectF& r) override { m_CurrentPath.addEllipse(r); }
    void addRect(const CRectF& r) override { m_CurrentPath.addRect(r); }
    void addRoundedRect(const CRectF& r, float radiusFraction, float controlFraction) override {
        m_CurrentPath.addRoundedRect(r, radiusFraction, controlFraction);
    }

    void drawImageCentered(CRefPtr<CGraphImage> image, const CRectF& r) override;
    void drawImage(CRefPtr<CGraphImage> image, CPointF topLeft) override;
    void drawPath(CRefPtr<CGraphPath> path, int mode) override;
    void drawCurrentPath(int mode) override;
    void fillRect(const CRectF& r) override;
    void fillEllipse(const CRectF& r) override;
    void strokeRect(const CRectF& r) override;
    void strokeEllipse(const CRectF& r) override;
    CRefPtr<CGraphPath> createPath() override;

    void setFontSize(const char* faceName, float emHeightMm) override;
    void setTextPosition(float x, float y) override { m_TextPosition = {x, y}; }
    CPointF showText(const char* text, size_t length) override;
    float getTextWidth(const char* text, size_t length) override;

    // For the classes that complete the template (layer transfers).
    renderer_base_type& rendererBase() { return m_RenBase; }
    agg::rendering_buffer& renderingBuffer() { return m_RenBuf; }

protected:
    void attachSurface(uint8_t* pixels, int width, int height, int stride);
    void setRotated(bool rotated) { m_bRotated = rotated; }

    // Logical mm <-> surface pixels, in place.
    void mapPoint(double* x, double* y) const;
    void unmapPoint(double* x, double* y) const;

private:
    using Source = navcore::Untagged_source<navcore::Tagged_path_storage>;
    using Curve = agg::conv_curve<Source>;
    struct Mapping {
        const TAGG2GraphContext* context;
        void transform(double* x, double* y) const { context->mapPoint(x, y); }
    };
    using Mapped = agg::conv_transform<Curve, Mapping>;
    // What every rasterizer gets: the mapped path without the NaN and
    // infinities that absurd geometry multiplies out to.
    using Finite = navcore::Finite_vertices<Mapped>;
    // Strokes go to AGG's outline rasterizers, which work in integers and
    // do not clip first; a path reaching far beyond the surface is clipped
    // to a band around it before it goes there.
    using StrokeClipped = agg::conv_clip_polyline<Finite>;
    using renderer_aa_type = agg::renderer_scanline_aa_solid<renderer_base_type>;
    using renderer_bin_type = agg::renderer_scanline_bin_solid<renderer_base_type>;
    using primitives_type = agg::renderer_primitives<renderer_base_type>;
    using outline_aa_type = agg::renderer_outline_aa<renderer_base_type>;

    void fill(agg::filling_rule_e rule);
    void stroke();
    template <class Rasterizer>
    void addStroke(Rasterizer& ras);
    void strokeWide();
    void drawSource(int mode);

    CRectF m_ClipRect;
    bool m_bAntialias = true;
    float m_LineWidth = 1.0f;  // pixels
    agg::rgba8 m_StrokeColor{0, 0, 0, 255};
    agg::rgba8 m_FillColor{0, 0, 0, 255};
    float m_FillAlpha = 1.0f;  // as given, for the aliased copy-or-blend choice
    CGraphPath m_CurrentPath;

    Source m_Source;
    Curve m_Curve;
    Mapping m_Mapping;
    Mapped m_Mapped;
    Finite m_Finite;
    StrokeClipped m_StrokeClipped;

    agg::trans_viewport m_Viewport;
    bool m_bRotated = false;
    double m_RotatedWidth = 0.0;  // world width in mm the rotated mapping turns about

    agg::line_profile_aa m_Profile;
    agg::rendering_buffer m_RenBuf;
    PixFmt m_PixFmt;
    renderer_base_type m_RenBase;
    // Clipping in double precision, before the conversion to integer
    // sub-pixels, so that geometry far outside the surface cannot overflow.
    agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> m_Ras;
    agg::scanline_p8 m_ScanlineAA;
    agg::scanline_bin m_ScanlineBin;
    renderer_aa_type m_RenAA;
    renderer_bin_type m_RenBin;
    primitives_type m_RenPrim;
    agg::rasterizer_outline<primitives_type> m_RasOutline;
    outline_aa_type m_RenOutlineAA;
    agg::rasterizer_outline_aa<outline_aa_type> m_RasOutlineAA;

    CPointF m_TextPosition;
};

using TAGG2GraphContext565 = TAGG2GraphContext<agg::pixfmt_rgb565>;
using TAGG2GraphContextRGBA = TAGG2GraphContext<agg::pixfmt_rgba32>;

extern template class TAGG2GraphContext<agg::pixfmt_rgb565>;
extern template class TAGG2GraphContext<agg::pixfmt_rgba32>;

}  // namespace zozodi
