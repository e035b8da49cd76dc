#include "zozodi/graphics/GraphLayerTransfer.h"

#include <algorithm>
#include <cmath>

namespace zozodi {

namespace {

// Rounds half away from zero, kept within int range.
int roundPixel(float v) {
    if (!(v == v)) return 0;
    return int(std::lround(std::clamp(v, -1e8f, 1e8f)));
}

// The pixel box to take from the layer (null: all of it) and the offset
// that puts the box's top-left on the destination point.
struct Transfer {
    agg::rect_i box;
    bool whole = true;
    int dx = 0;
    int dy = 0;
};

Transfer planTransfer(TAGG2GraphContext565& target, CPointF dst, const CRectF& src) {
    Transfer t;
    const CPointF p = target.mmToPixel(dst.x, dst.y);
    const int px = roundPixel(p.x), py = roundPixel(p.y);
    int sx = 0, sy = 0;
    if (src.width > 0 && src.height > 0) {
        const CPointF s = target.mmToPixel(src.x, src.y);
        const CPointF e = target.mmToPixel(src.width, src.height);
        sx = roundPixel(s.x);
        sy = roundPixel(s.y);
        const int w = int(std::clamp(e.x + 0.5f, 0.0f, 1e8f)), h = int(std::clamp(e.y + 0.5f, 0.0f, 1e8f));
        t.box = agg::rect_i(sx, sy, sx + w, sy + h);  // both corners included
        t.whole = false;
    }
    t.dx = px - sx;
    t.dy = py - sy;
    return t;
}

// On a turned target the logical rectangle's pixel box starts at its
// bottom-left corner (logical y runs from right to left across the surface)
// and its sides exchange: the layer holds its pixels turned alike (opaque
// layers of a turned window are), so the box is copied as it stands.
Transfer planTurnedTransfer(TAGG2GraphContext565& target, const CGraphBuffer& layer, CPointF dst, const CRectF& src) {
    Transfer t;
    if (src.width > 0 && src.height > 0) {
        const CPointF s = target.mmToPixel(src.x, src.y + src.height);
        const CPointF right = target.mmToPixel(src.x, src.y);
        const CPointF down = target.mmToPixel(src.x + src.width, src.y + src.height);
        const int sx = roundPixel(s.x), sy = roundPixel(s.y);
        const int w = int(std::clamp(right.x - s.x + 0.5f, 0.0f, 1e8f));
        const int h = int(std::clamp(down.y - s.y + 0.5f, 0.0f, 1e8f));
        t.box = agg::rect_i(sx, sy, sx + w, sy + h);  // both corners included
        t.whole = false;
        const CPointF d = target.mmToPixel(dst.x, dst.y + src.height);
        t.dx = roundPixel(d.x) - sx;
        t.dy = roundPixel(d.y) - sy;
        return t;
    }
    // The whole layer: its logical top-left is its top-right pixel.
    const CPointF d = target.mmToPixel(dst.x, dst.y);
    t.dx = roundPixel(d.x) - layer.width;
    t.dy = roundPixel(d.y);
    return t;
}

}  // namespace

void copyLayerInto(TAGG2GraphContext565& target, CGraphLayer& layer, CPointF dst, const CRectF& src) {
    CGraphBuffer buf;
    layer.getBuffer(buf);
    // Rows must hold 16-bit pixels; anything else would be read past its end.
    if (!buf.pixels || buf.width <= 0 || buf.height <= 0 || buf.stride < buf.width * 2) return;
    agg::rendering_buffer from(buf.pixels, unsigned(buf.width), unsigned(buf.height), buf.stride);
    const Transfer t = target.isRotated() ? planTurnedTransfer(target, buf, dst, src) : planTransfer(target, dst, src);
    target.rendererBase().copy_from(from, t.whole ? nullptr : &t.box, t.dx, t.dy);
}

void blendLayerInto(TAGG2GraphContext565& target, CGraphLayer& layer, CPointF dst, const CRectF& src) {
    CGraphBuffer buf;
    layer.getBuffer(buf);
    // Rows must hold 32-bit pixels: an opaque layer is not blended.
    if (!buf.pixels || buf.width <= 0 || buf.height <= 0 || buf.stride < buf.width * 4) return;
    agg::rendering_buffer from(buf.pixels, unsigned(buf.width), unsigned(buf.height), buf.stride);
    agg::pixfmt_rgba32 fromFmt(from);
    const Transfer t = planTransfer(target, dst, src);
    // A transparent layer holds premultiplied colours: its context lays
    // each drawing over the layer's own pixels, so a translucent or
    // antialiased pixel drawn where the layer was clear keeps colour times
    // alpha. Blending that as a plain colour would weigh it by alpha twice
    // and darken it; the premultiplied rule adds it to what the target
    // keeps. The target's clip holds as for its own drawings.
    agg::pixfmt_rgb565_pre to(target.renderingBuffer());
    agg::renderer_base<agg::pixfmt_rgb565_pre> base(to);
    const agg::rect_i& clip = target.rendererBase().clip_box();
    base.clip_box(clip.x1, clip.y1, clip.x2, clip.y2);
    base.blend_from(fromFmt, t.whole ? nullptr : &t.box, t.dx, t.dy, agg::cover_full);
}

}  // namespace zozodi
