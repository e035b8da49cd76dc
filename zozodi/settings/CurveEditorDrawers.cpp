/*
 * Paints the curve editor frame with two drawers that share a CBezierSplineView set from outside.
 * CBSDMainDrawer draws a grid and axis values, each cached in a graph layer. The grid layer is
 * rebuilt only when the inner size changes, and the label layer only when the view's spans change.
 * It then strokes the spline's cubic segments and circles each knot. CBSDSelectedPointDrawer draws
 * the selected node's handles, outline and coordinates. Both pass the margin-reduced rect to the
 * view through setViewRect before mapping points with toScreen, and both mark the view stale on a
 * context change.
 */
#include "zozodi/settings/CurveEditorDrawers.h"

#include <cmath>
#include <cstdio>

namespace zozodi {

ZOZODI_REGISTER_CLASS(CBSDMainDrawer, CDrawer, "zozodi.drawer.bsdmain")
ZOZODI_REGISTER_CLASS(CBSDSelectedPointDrawer, CDrawer, "zozodi.drawer.bsdselectedpoint")

namespace {

// Grid spacing in the context's drawing units.
constexpr float kGridStep = 5.0f;
constexpr float kKnotRadius = 1.0f;
constexpr float kHandleDot = 0.75f;
// No axis gets more values than this, whatever its window.
constexpr int kMaxLabels = 1000;

// Shrinks by the margins on every side. For example, a width of 100 with mx 5 gives x + 5 and
// width 90.
CRectF innerOf(const CRectF& r, float mx, float my) { return {r.x + mx, r.y + my, r.width - 2 * mx, r.height - 2 * my}; }

void updateViewRect(CBezierSplineView& view, const CRectF& inner) { view.setViewRect(inner); }

// Formats one integer. Nothing is drawn when formatting fails. `end` receives the pen position
// after the text, so a second number can continue there.
void showNumber(CGraphContext& gc, const char* format, long long value, float x, float y, CPointF* end = nullptr) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, format, value);
    if (n <= 0) return;
    gc.setTextPosition(x, y);
    const CPointF after = gc.showText(text, size_t(n));
    if (end) *end = after;
}

CRectF square(CPointF centre, float half) { return {centre.x - half, centre.y - half, 2 * half, 2 * half}; }

// Toward zero, within what the text shows.
long long wholePart(double v) {
    // A non-finite value gives 0. The ±1e15 clamp keeps the cast within long long.
    if (!std::isfinite(v)) return 0;
    return (long long)std::trunc(std::fmax(-1e15, std::fmin(1e15, v)));
}

// The first labelled value: the next step above the window's start, from
// the tens below it.
long long firstValue(float origin, int32_t step) { return 10 * wholePart(double(origin) * 0.1) + step; }

}  // namespace

// For span 400: trunc(6) × 10 = 60. For span 100: the step is 10. For span 50, the tens are 0, so
// units = trunc(7.5) = 7. For span 5, units = 0, so the step is 1. A non-finite or non-positive
// span also gives 1, and large steps are capped at 1e9 to fit int32_t.
int32_t curve_label_step(float span) {
    if (!std::isfinite(span) || span <= 0.0f) return 1;
    const double tens = 10.0 * std::trunc(double(span) * 0.015);
    if (tens >= 10.0) return tens < 1e9 ? int32_t(tens) : int32_t(1e9);
    const double units = std::trunc(double(span) * 0.15);
    return units >= 1.0 ? int32_t(units) : 1;
}

// ---------------------------------------------------------------- main drawer

CBSDMainDrawer::~CBSDMainDrawer() { dropLayers(); }

// The next draw recreates both layers at the current size.
void CBSDMainDrawer::dropLayers() {
    m_Grid.reset();
    m_Labels.reset();
}

void CBSDMainDrawer::contextChanged(uint32_t, uint32_t, CGraphContext&) {
    if (m_View) m_View->markStale();
}

// Draws the left and bottom axes at width 0.5, then thin lines every kGridStep strictly inside the
// box. Horizontal lines count up from the bottom: with h = 22, they sit at 17, 12, 7 and 2.
void CBSDMainDrawer::drawGrid(CGraphContext& gc, float x, float y, float w, float h) const {
    gc.setAntialias(true);
    gc.setStrokeColor(1, 1, 1, 1);
    gc.setLineWidth(0.5f);
    gc.beginPath();
    gc.moveTo(x, y + h);
    gc.lineTo(x, y);
    gc.moveTo(x, y + h);
    gc.lineTo(x + w, y + h);
    gc.drawCurrentPath(kDrawStroke);
    gc.setLineWidth(0.05f);
    gc.beginPath();
    for (float ly = h - kGridStep; ly > 0; ly -= kGridStep) {
        gc.moveTo(x, y + ly);
        gc.lineTo(x + w, y + ly);
    }
    gc.drawCurrentPath(kDrawStroke);
    gc.beginPath();
    for (float lx = kGridStep; lx < w; lx += kGridStep) {
        gc.moveTo(x + lx, y);
        gc.lineTo(x + lx, y + h);
    }
    gc.drawCurrentPath(kDrawStroke);
}

// Spans are recorded first, so draw() sees them as labelled. The x values run along the bottom
// edge, advancing step × w / span. With span 100 and w 50, the step is 10 and the advance is 5.
// The y values run up the left edge. Each loop stops near the far edge, or after kMaxLabels
// values.
void CBSDMainDrawer::drawLabels(CGraphContext& gc, float x, float y, float w, float h) {
    ++m_LabelPaints;
    const float spanX = m_View->spanX(), spanY = m_View->spanY();
    m_LabelledSpanX = spanX;
    m_LabelledSpanY = spanY;
    gc.setAntialias(true);
    gc.setFontSize("Arial", 3.0f);
    gc.setFillColor(1, 1, 0.6f, 1);
    gc.setStrokeColor(1, 1, 0.6f, 1);
    gc.setLineWidth(0.2f);
    if (spanX > 0 && std::isfinite(spanX)) {
        const int32_t step = curve_label_step(spanX);
        const float advance = float(step) * w / spanX;
        long long value = firstValue(m_View->originX(), step);
        float at = float(double(value) - m_View->originX()) * w / spanX;
        for (int i = 0; at < w - 3.0f && advance > 0 && i < kMaxLabels; ++i, value += step, at += advance)
            showNumber(gc, "%lld", value, x + at, y + h - 1.0f);
    }
    if (spanY > 0 && std::isfinite(spanY)) {
        const int32_t step = curve_label_step(spanY);
        const float advance = float(step) * h / spanY;
        long long value = firstValue(m_View->originY(), step);
        float at = h - float(double(value) - m_View->originY()) * h / spanY;
        for (int i = 0; at > 2.0f && advance > 0 && i < kMaxLabels; ++i, value += step, at -= advance)
            showNumber(gc, "%lld", value, x + 1.0f, y + at);
    }
}

void CBSDMainDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    gc.setAntialias(true);
    const CRectF inner = innerOf(rect, m_MarginX, m_MarginY);
    // An empty inner rect draws nothing and leaves the layers and the view untouched.
    if (inner.width <= 0 || inner.height <= 0) return;
    // A frame of another size gets layers of its own size.
    if (inner.width != m_LayerW || inner.height != m_LayerH) {
        dropLayers();
        m_LayerW = inner.width;
        m_LayerH = inner.height;
    }
    const CPointF at{inner.x, inner.y};
    const CRectF whole{0, 0, -0.0f, -0.0f};
    if (!m_Grid) {
        // The grid is drawn once into the new layer at its origin and then only blended.
        m_Grid = gc.createLayer({inner.width, inner.height}, true);
        if (m_Grid)
            if (CRefPtr<CGraphContext> layer = m_Grid->getGraphContext()) {
                layer->clear();
                drawGrid(*layer, 0, 0, inner.width, inner.height);
            }
    }
    if (m_Grid)
        gc.blendLayer(m_Grid, at, whole);
    else
        drawGrid(gc, inner.x, inner.y, inner.width, inner.height);
    // Without a view, only the grid is painted.
    if (!m_View) return;

    // Compared before a new label layer resets the recorded spans.
    const bool newSpans = m_View->spanX() != m_LabelledSpanX || m_View->spanY() != m_LabelledSpanY;
    if (!m_Labels) {
        m_Labels = gc.createLayer({inner.width, inner.height}, true);
        // The -1 marker forces the fresh layer to be filled by the check below.
        if (m_Labels) m_LabelledSpanX = m_LabelledSpanY = -1.0f;
    }
    if (m_Labels) {
        if (newSpans || m_LabelledSpanX < 0)
            if (CRefPtr<CGraphContext> layer = m_Labels->getGraphContext()) {
                layer->clear();
                drawLabels(*layer, 0, 0, inner.width, inner.height);
            }
        gc.blendLayer(m_Labels, at, whole);
    } else {
        // Without a layer, labels are drawn on every call, and each call counts in m_LabelPaints.
        drawLabels(gc, inner.x, inner.y, inner.width, inner.height);
    }

    // Set after the labels, which use only the spans and origins. The curve mapping below needs
    // the current rect.
    updateViewRect(*m_View, inner);
    CBezierSplineView& view = *m_View;
    CBezierCurve* spline = view.spline();
    if (!spline || spline->empty()) return;

    gc.setStrokeColor(1, 1, 1, 1);
    gc.setLineWidth(0.2f);
    gc.beginPath();
    // One cubic segment per adjacent pair, using the node's forward handle and the next node's
    // backward handle as control points. A single node draws no segment.
    for (CBezierNode* n = spline->first(); n && n->next; n = n->next) {
        const CPointF p = view.toScreen(n->point), f = view.toScreen(n->forward);
        const CPointF b = view.toScreen(n->next->backward), q = view.toScreen(n->next->point);
        gc.moveTo(p.x, p.y);
        gc.curveTo(f.x, f.y, b.x, b.y, q.x, q.y);
    }
    gc.drawCurrentPath(kDrawStroke);

    gc.setStrokeColor(1, 0, 0, 0.5f);
    gc.setLineWidth(0.25f);
    gc.beginPath();
    for (CBezierNode* n = spline->first(); n; n = n->next) gc.addEllipse(square(view.toScreen(n->point), kKnotRadius));
    gc.drawCurrentPath(kDrawStroke);
}

// ---------------------------------------------------------------- selected point

void CBSDSelectedPointDrawer::contextChanged(uint32_t, uint32_t, CGraphContext&) {
    if (m_View) m_View->markStale();
}

// A line from the knot to the handle, with a dot at the end. The highlighted handle is opaque and
// thicker.
void CBSDSelectedPointDrawer::drawHandle(CGraphContext& gc, CPointF knot, CPointF handle, bool highlighted) const {
    const float strength = highlighted ? 1.0f : 0.5f;
    gc.setStrokeColor(1, 0, 0, strength);
    gc.setFillColor(strength, 0, 0, 1);
    gc.setLineWidth(highlighted ? 0.5f : 0.3f);
    gc.beginPath();
    gc.moveTo(knot.x, knot.y);
    gc.lineTo(handle.x, handle.y);
    gc.drawCurrentPath(kDrawStroke);
    gc.fillEllipse(square(handle, kHandleDot));
}

void CBSDSelectedPointDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    gc.setAntialias(true);
    // Nothing is drawn without a view or a selected node.
    if (!m_View || !m_View->selected()) return;
    const CRectF inner = innerOf(rect, m_MarginX, m_MarginY);
    updateViewRect(*m_View, inner);
    CBezierSplineView& view = *m_View;
    const CBezierNode* node = view.selected();
    const int32_t kind = view.kind();
    const CPointF p = view.toScreen(node->point);
    // The backward handle exists only when there is a previous node, and the forward handle only
    // when there is a next one.
    if (node->prev)
        drawHandle(gc, p, view.toScreen(node->backward), kind == CBezierSplineView::backwardHandle);
    // The knot outline shows only when the knot itself, not a handle, is selected.
    if (kind == CBezierSplineView::point) {
        gc.setStrokeColor(1, 0, 0, 1);
        gc.setLineWidth(0.25f);
        gc.strokeEllipse(square(p, kKnotRadius));
    }
    gc.setFontSize("Arial", 3.0f);
    gc.setFillColor(1, 1, 1, 1);
    gc.setStrokeColor(0, 1, 0, 1);
    gc.setLineWidth(0.2f);
    CPointF end;
    // Both coordinates are truncated toward zero. The y value follows the x value at the returned
    // pen position, so the text reads "x,y".
    showNumber(gc, "%lld", wholePart(node->point.x), inner.x + inner.width * 0.5f - 2.0f,
               inner.y + 5.0f, &end);
    showNumber(gc, ",%lld", wholePart(node->point.y), end.x, end.y);
    if (node->next) drawHandle(gc, p, view.toScreen(node->forward), kind == CBezierSplineView::forwardHandle);
}

}  // namespace zozodi
