/*
 * Keeps a panel's colours in step with the colour scheme until an owner sets one, builds the
 * background's fill and frame paths once, and on each paint renders the background layer again
 * only when the dirty flag is up or the scheme changed. Paint then blends the background layer,
 * lets the subclass redraw its content layer, blends that, draws the overlay and only then clears
 * the dirty flag, so every step of one paint sees the same flag.
 */
#include "zozodi/mapscreen/CInfoWidget.h"

#include <algorithm>

#include "zozodi/framework/Theme.h"

namespace zozodi {
namespace {

// A rounded corner at `corner` from the end of one side (`from`, a radius
// away) to the start of the next (`to`): one cubic whose control points lie
// on the two sides at 0.3 of the radius from the corner.
void corner(CGraphPath& p, CPointF from, CPointF corner, CPointF to) {
    constexpr float k = 0.3f;
    p.curveTo(corner.x + (from.x - corner.x) * k, corner.y + (from.y - corner.y) * k,
              corner.x + (to.x - corner.x) * k, corner.y + (to.y - corner.y) * k, to.x, to.y);
}

// Exact comparison: a colour that differs only by rounding counts as new and pins the widget's
// colours.
bool sameColor(const ColorF& a, const ColorF& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

}  // namespace

CInfoWidget::CInfoWidget()
    : m_FillColor(theme_widget_fill_color()),
      m_FrameColor(theme_widget_frame_color()),
      m_TextColor(theme_widget_text_color(false)),
      m_SchemeStamp(theme_scheme_id()) {
    // Language changes reach invalidate through languageChanged, colour changes through
    // onColorsChanged, which a subclass may override.
    CStrResMgr::instance().addLanguageListener(this);
    ColorSettingsList::instance().addListener(this);
}

CInfoWidget::~CInfoWidget() {
    // Both managers were made before this widget and outlive it.
    CStrResMgr::instance().removeLanguageListener(this);
    ColorSettingsList::instance().removeListener(this);
}

// Only the flag's value matters here; the colours themselves are read again by paint on its own
// thread.
void CInfoWidget::invalidate() { m_bDirty.store(true, std::memory_order_relaxed); }

void CInfoWidget::onColorsChanged() { invalidate(); }

void CInfoWidget::drawOverlay(CGraphContext&) {}

void CInfoWidget::decorate(CRefPtr<CGraphContext>) {}

void CInfoWidget::setRect(const CRectF& rect, int alignment) {
    m_WidgetRect = rect;
    m_Alignment = alignment;
}

void CInfoWidget::setColor(ColorF& field, const ColorF& color) {
    if (sameColor(field, color)) return;
    field = color;
    // The stamp kFixedColors stops paint from reloading the theme colours, which would overwrite
    // the owner's choice; all three colours stay as they are from then on, not only this one.
    m_SchemeStamp = kFixedColors;
    invalidate();
}

void CInfoWidget::setBackgroundColor(const ColorF& color) { setColor(m_FillColor, color); }
void CInfoWidget::setFrameColor(const ColorF& color) { setColor(m_FrameColor, color); }
void CInfoWidget::setTextColor(const ColorF& color) { setColor(m_TextColor, color); }

// Leaves the dirty flag alone; paint raises it right after calling this.
void CInfoWidget::reloadColors() {
    m_FillColor = theme_widget_fill_color();
    m_FrameColor = theme_widget_frame_color();
    m_TextColor = theme_widget_text_color(false);
}

CInfoWidget::Shape CInfoWidget::buildShape(CGraphContext& gc, float w, float h, int alignment, float lineWidth) {
    Shape shape;
    shape.fill = gc.createPath();
    if (!shape.fill) return shape;
    CGraphPath& p = *shape.fill;
    // The shape is inset by the line width so the stroke stays inside the layer; R is 0.15 of the
    // shorter side, e.g. 100 x 40 gives a corner radius of 6.
    const float H = lineWidth;
    const float R = 0.15f * std::min(w, h);
    switch (alignment) {
    case kFree:
        p.addRoundedRect({H, H, w - 2 * H, h - 2 * H}, 0.15f, 0.3f);
        break;
    case kDockLeft:
        // Docked shapes start and end on the screen edge and are left open, so the frame stroke
        // leaves that side out.
        p.moveTo(0, H);
        p.lineTo(w - H - R, H);
        corner(p, {w - H - R, H}, {w - H, H}, {w - H, H + R});
        p.lineTo(w - H, h - H - R);
        corner(p, {w - H, h - H - R}, {w - H, h - H}, {w - H - R, h - H});
        p.lineTo(0, h - H);
        break;
    case kDockRight:
        p.moveTo(w, H);
        p.lineTo(H + R, H);
        corner(p, {H + R, H}, {H, H}, {H, H + R});
        p.lineTo(H, h - H - R);
        corner(p, {H, h - H - R}, {H, h - H}, {H + R, h - H});
        p.lineTo(w, h - H);
        break;
    case kDockTop:
        p.moveTo(H, 0);
        p.lineTo(H, h - H - R);
        corner(p, {H, h - H - R}, {H, h - H}, {H + R, h - H});
        p.lineTo(w - H - R, h - H);
        corner(p, {w - H - R, h - H}, {w - H, h - H}, {w - H, h - H - R});
        p.lineTo(w - H, 0);
        break;
    case kDockBottom:
        p.moveTo(H, h);
        p.lineTo(H, H + R);
        corner(p, {H, H + R}, {H, H}, {H + R, H});
        p.lineTo(w - H - R, H);
        corner(p, {w - H - R, H}, {w - H, H}, {w - H, H + R});
        p.lineTo(w - H, h);
        break;
    case kDockTopLeft: {
        // The fill is closed along the screen edges; the frame runs only
        // along the bottom and the right side.
        auto outline = [&](CGraphPath& q) {
            q.moveTo(0, h - H);
            q.lineTo(w - H - R, h - H);
            corner(q, {w - H - R, h - H}, {w - H, h - H}, {w - H, h - H - R});
            q.lineTo(w - H, 0);
        };
        outline(p);
        // The fill returns to the corner along both screen edges and is closed; the frame gets its
        // own open path.
        p.lineTo(0, 0);
        p.closePath();
        shape.frame = gc.createPath();
        if (shape.frame) outline(*shape.frame);
        return shape;
    }
    // An unknown alignment keeps the fill from createPath with nothing added and leaves the frame
    // empty.
    default:
        return shape;
    }
    // Alignments 0 to 4 stroke the very path they fill.
    shape.frame = shape.fill;
    return shape;
}

void CInfoWidget::renderBackground() {
    CRefPtr<CGraphContext> gc = m_BackgroundLayer->getGraphContext();
    if (!gc) return;
    // A layer rendered before (another scheme, another language) starts
    // transparent again: the translucent fill must not pile up.
    gc->clear();
    gc->setAntialias(true);
    if (m_FillPath) {
        gc->setFillColor(m_FillColor.r, m_FillColor.g, m_FillColor.b, m_FillColor.a);
        gc->drawPath(m_FillPath, kDrawFill);
    }
    if (m_FramePath) {
        gc->setStrokeColor(m_FrameColor.r, m_FrameColor.g, m_FrameColor.b, m_FrameColor.a);
        gc->setLineWidth(theme_line_width(false));
        gc->drawPath(m_FramePath, kDrawStroke);
    }
    decorate(gc);
}

void CInfoWidget::paint(CGraphContext& gc) {
    // Returns before the flag is cleared, so a widget outside the clip still renders its
    // background when it next comes into view.
    if (!CRectF::intersects(gc.getClipRect(), m_WidgetRect)) return;
    const CPointF size{m_WidgetRect.width, m_WidgetRect.height};
    if (!m_BackgroundLayer) {
        m_BackgroundLayer = gc.createLayer(size, true);
        if (!m_BackgroundLayer) return;
        // The paths are made once here, at the rectangle's size of this paint; the new layer must
        // then be rendered, hence invalidate.
        Shape shape = buildShape(gc, size.x, size.y, m_Alignment, theme_line_width(false));
        m_FillPath = shape.fill;
        m_FramePath = shape.frame;
        invalidate();
    }
    // Scheme-following widgets reload on dirty or on a new scheme, e.g. stamp 3 while scheme 4 is
    // active; a stamp of kFixedColors never reloads.
    if (m_SchemeStamp >= 0 && (isDirty() || theme_scheme_id() != m_SchemeStamp)) {
        reloadColors();
        invalidate();
    }
    if (isDirty()) renderBackground();
    const CPointF at{m_WidgetRect.x, m_WidgetRect.y};
    gc.blendLayer(m_BackgroundLayer, at, CRectF{0, 0, -0.0f, -0.0f});
    if (!m_ContentLayer) {
        m_ContentLayer = gc.createLayer(size, true);
        // A new layer's pixels are not defined until it is drawn into: a
        // value not drawn yet must show nothing.
        if (m_ContentLayer)
            if (CRefPtr<CGraphContext> layerGc = m_ContentLayer->getGraphContext()) layerGc->clear();
    }
    if (m_ContentLayer) {
        // Called on every paint; the subclass decides from isDirty whether to draw an unchanged
        // value again.
        drawContent();
        gc.blendLayer(m_ContentLayer, at, CRectF{0, 0, -0.0f, -0.0f});
    }
    drawOverlay(gc);
    if (m_SchemeStamp >= 0) m_SchemeStamp = theme_scheme_id();
    // Cleared last, after drawContent and drawOverlay have seen it.
    m_bDirty.store(false, std::memory_order_relaxed);
}

}  // namespace zozodi
