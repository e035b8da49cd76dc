/*
 * Paints the map compass into a cached layer. paint decides whether the layer is stale; render
 * draws the ring, the north needle and the travel marker; each paint then blends the layer at the
 * widget's rectangle. Heading and orientation come from the value source at each paint and are
 * kept as the last rendered values. The colour list's callback and setSelected only mark the
 * widget dirty.
 */
#include "zozodi/mapscreen/CCompassWidget.h"

#include <cmath>
#include <numbers>

#include "zozodi/framework/Theme.h"
#include "zozodi/mapscreen/WidgetText.h"

namespace zozodi {
namespace {

constexpr double kDegrees = 180.0 / std::numbers::pi;
constexpr double kRadians = std::numbers::pi / 180.0;

// Closes the triangle, then fills and strokes it with the context's current colours.
void triangle(CGraphContext& gc, CPointF a, CPointF b, CPointF c) {
    gc.beginPath();
    gc.moveTo(a.x, a.y);
    gc.lineTo(b.x, b.y);
    gc.lineTo(c.x, c.y);
    gc.closePath();
    gc.drawCurrentPath(kDrawFillStroke);
}

}  // namespace

CCompassWidget::CCompassWidget(IWidgetValueSource& values) : m_pValues(&values) {
    ColorSettingsList::instance().addListener(this);
}

CCompassWidget::~CCompassWidget() {
    // The colour list was made before the compass and outlives it.
    ColorSettingsList::instance().removeListener(this);
}

void CCompassWidget::setSelected(bool selected) {
    // An unchanged selection leaves the cached layer valid.
    if (selected == m_bSelected) return;
    m_bSelected = selected;
    invalidate();
}

void CCompassWidget::paint(CGraphContext& gc) {
    if (!CRectF::intersects(gc.getClipRect(), m_Rect)) return;
    bool dirty = isDirty();
    const int orientation = m_pValues->mapOrientation();
    const float heading = m_pValues->heading();
    // A change in either value forces a render even when nothing invalidated the widget.
    if (orientation != m_Orientation || heading != m_Heading) {
        m_Orientation = orientation;
        m_Heading = heading;
        dirty = true;
    }
    if (!m_Layer) {
        m_Layer = gc.createLayer({m_Rect.width, m_Rect.height}, true);
        if (!m_Layer) return;
        // The layer keeps this size: render draws at m_LayerSize, not at any later rectangle.
        m_LayerSize = {m_Rect.width, m_Rect.height};
        dirty = true;
    }
    if (dirty) {
        render();
        m_bDirty.store(false, std::memory_order_relaxed);
    }
    gc.blendLayer(m_Layer, {m_Rect.x, m_Rect.y}, CRectF{0, 0, -0.0f, -0.0f});
}

void CCompassWidget::render() {
    CRefPtr<CGraphContext> gc = m_Layer->getGraphContext();
    if (!gc) return;
    const float w = m_LayerSize.x, h = m_LayerSize.y;
    const float thick = theme_line_width(true), thin = theme_line_width(false);
    gc->clear();
    gc->setAntialias(true);

    // The square the ring fills, a sixth of the height in from every side.
    const CRectF square = centred_square({h / 6, h / 6, w - h / 3, h - h / 3});
    const float s = square.width;
    const CPointF c{square.x + s / 2, square.y + s / 2};

    gc->setLineWidth(m_bSelected ? thick : thin);
    set_stroke(*gc, theme_text_color(m_bSelected));
    gc->beginPath();
    gc->addEllipse(square);
    gc->drawCurrentPath(kDrawStroke);

    // The needle: θ turns north counter-clockwise, as a map turned by the
    // heading shows it.
    const bool turning = m_Orientation == 1;
    const bool fixed = m_FixedAngle >= 0;
    // The needle turns only in orientation mode 1. A fixed angle counts only when it is
    // non-negative, since kNoFixedAngle is -1. The angle is held in degrees here and turned back
    // to radians below.
    const double theta = turning ? (fixed ? m_FixedAngle : m_Heading) * kDegrees : 0.0;
    const float r = 0.4f * s, b = 0.3f * r;
    const float cosT = float(std::cos(theta * kRadians)), sinT = float(std::sin(theta * kRadians));
    const CPointF P{c.x + b * cosT, c.y - b * sinT}, Q{c.x - b * cosT, c.y + b * sinT};
    // At θ 0, N lies r above the centre, and P and Q lie b to its right and left. At θ 90°, N lies
    // r to the left.
    const CPointF N{c.x - r * sinT, c.y - r * cosT}, S{c.x + r * sinT, c.y + r * cosT};
    gc->setLineWidth(thin);
    set_stroke(*gc, theme_frame_color(false));
    set_fill(*gc, adjusted_color({0.4f, 0.4f, 1.0f, 1.0f}));
    triangle(*gc, P, N, Q);
    set_stroke(*gc, theme_frame_color(false));
    set_fill(*gc, adjusted_color({1.0f, 0.4f, 0.4f, 1.0f}));
    triangle(*gc, P, S, Q);

    // The travel marker on the rim: φ turns clockwise from the top.
    const double phi = turning ? (fixed ? (m_Heading - m_FixedAngle) * kDegrees : 0.0) : m_Heading * kDegrees;
    const float rim = s / 2 + thick, tip = s / 2 + h / 6;
    auto at = [&](double degrees, float radius) {
        const double a = degrees * kRadians;
        return CPointF{c.x + radius * float(std::sin(a)), c.y - radius * float(std::cos(a))};
    };
    set_stroke(*gc, theme_text_color(false));
    set_fill(*gc, theme_fill_color(false));
    gc->setLineWidth(thin);
    const CPointF from = at(phi - 15, rim), top = at(phi, tip), to = at(phi + 15, rim);
    gc->beginPath();
    gc->moveTo(from.x, from.y);
    gc->lineTo(top.x, top.y);
    gc->lineTo(to.x, to.y);
    // The context's angles start at +x: a compass angle less a quarter turn.
    gc->arc(c.x, c.y, rim, float((phi - 15 - 90) * kRadians), float((phi + 15 - 90) * kRadians), false);
    gc->closePath();
    gc->drawCurrentPath(kDrawFillStroke);
}

}  // namespace zozodi
