/*
 * Implements the generic drawers and registers each under its class name, with the text panel
 * registered as a kind of rounded panel. Each draw sets the fill colour it paints with, so it does
 * not depend on what an earlier drawer left in the context. The panel and text drawers cache a
 * value on their first draw (the panel its rectangle, the text drawer its font size) and keep it
 * until it is set again.
 */
#include "zozodi/framework/GenericDrawers.h"

#include <algorithm>

#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CFillControlDrawer, CDrawer, "zozodi.drawer.fillcontrol")
ZOZODI_REGISTER_CLASS(CRoundedRectDrawer, CDrawer, "zozodi.drawer.roundedrect")
ZOZODI_REGISTER_CLASS(CRoundedRectWithTextDrawer, CRoundedRectDrawer, "zozodi.drawer.roundedrect.withtext")
ZOZODI_REGISTER_CLASS(CAllPurposeTestDrawer, CDrawer, "zozodi.drawer.roundedrect.allpurposetest")
ZOZODI_REGISTER_CLASS(CTextScreenDrawer, CDrawer, "zozodi.drawer.textscreen")

void CFillControlDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    // Plain fill without antialiasing; the panels switch it back on themselves.
    gc.setAntialias(false);
    setFill(gc, m_Color);
    gc.fillRect(rect);
}

void CRoundedRectDrawer::applyPanelStyle(CGraphContext& gc) const {
    gc.setAntialias(true);
    gc.setLineWidth(m_LineWidth);
    setFill(gc, m_Fill);
    setStroke(gc, m_Frame);
}

void CRoundedRectDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    // An all-zero size means unset, so the first draw adopts its rectangle and later draws keep
    // it: drawn first at (0,0,100,40) and then at (10,10,100,40), it still paints at (0,0).
    if (m_Rect.width == 0 && m_Rect.height == 0) m_Rect = rect;
    applyPanelStyle(gc);
    gc.beginPath();
    gc.addRoundedRect(m_Rect, m_RadiusFraction, m_ControlFraction);
    // Filled with m_Fill, then framed with m_Frame at m_LineWidth.
    gc.drawCurrentPath(kDrawFillStroke);
}

// A placeholder text id until setText replaces it; the destructor releases whichever id is held.
CRoundedRectWithTextDrawer::CRoundedRectWithTextDrawer() { make_text_id(m_Text, "T_ID_CHANGE_ME"); }

CRoundedRectWithTextDrawer::~CRoundedRectWithTextDrawer() { release_text_id(m_Text); }

void CRoundedRectWithTextDrawer::setText(TextId handle) {
    release_text_id(m_Text);
    m_Text = handle;
    // Zero makes the next draw derive the size from that draw's rectangle.
    m_FontSize = 0;
}

void CRoundedRectWithTextDrawer::drawTab(const CRectF& rect, CGraphContext& gc) const {
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    // The rounded corner takes a quarter of the shorter side: a 200×40 tab gets t = 10.
    const float t = std::min(w, h) * 0.25f;
    // The fill path is drawn u inside the top and right edges, so it stays within the stroke drawn
    // on the outer edge.
    const float u = theme_line_width(false);
    applyPanelStyle(gc);
    gc.beginPath();
    gc.moveTo(x, y + u);
    gc.lineTo(x + w - t - u, y + u);
    // Bézier control points 0.3·t from the corner round the top-right corner.
    gc.curveTo(x + w - 0.3f * t - u, y + u, x + w - u, y + 0.3f * t + u, x + w - u, y + t + u);
    gc.lineTo(x + w - u, y + h);
    gc.lineTo(x, y + h);
    gc.closePath();
    gc.drawCurrentPath(kDrawFill);
    // The frame is open: only the top edge, the corner and the right side are stroked.
    gc.beginPath();
    gc.moveTo(x, y);
    gc.lineTo(x + w - t, y);
    gc.curveTo(x + w - 0.3f * t, y, x + w, y + 0.3f * t, x + w, y + t);
    gc.lineTo(x + w, y + h);
    gc.drawCurrentPath(kDrawStroke);
}

void CRoundedRectWithTextDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    if (m_Shape == roundedRect)
        CRoundedRectDrawer::draw(rect, gc);
    else if (m_Shape == tab)
        drawTab(rect, gc);
    setFill(gc, m_TextColor);
    // Derived once per setText: a factor of 0.5 and a height of 40 give 20.
    if (m_FontSize == 0) m_FontSize = rect.height * m_FontSizeFactor;
    const CString text = text_id_string(m_Text);
    // The text must fit in 90% of the width; the returned width is used to centre it.
    const float width = shrink_font_to_width(gc, text, m_FontSize, rect.width * 0.9f, 1.0f);
    // Centred horizontally. With height 40 and size 20, the baseline sits at rect.y + 40 − 10 − 2
    // = rect.y + 28.
    gc.setTextPosition(rect.x + (rect.width - width) * 0.5f,
                       rect.y + rect.height - (rect.height - m_FontSize) * 0.5f - m_FontSize * 0.1f);
    show_text(gc, text);
}

void CTextScreenDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    // Both lines use 8% of the height; the caption's baseline is the vertical centre.
    float size = rect.height * 0.08f;
    const float centreY = rect.center().y;
    const ColorF colour = theme_text_color(false);
    // The caption may use 98% of the width, the second line the full width.
    const float captionWidth = shrink_font_to_width(gc, m_Caption, size, rect.width * 0.98f, 1.0f);
    gc.setTextPosition(rect.x + (rect.width - captionWidth) * 0.5f, centreY);
    setFill(gc, colour);
    show_text(gc, m_Caption);
    if (m_Text.empty()) return;
    const float textWidth = shrink_font_to_width(gc, m_Text, size, rect.width, 1.0f);
    // The second line's baseline sits two font sizes below the caption's.
    gc.setTextPosition(rect.x + (rect.width - textWidth) * 0.5f, centreY + 2 * size);
    setFill(gc, colour);
    show_text(gc, m_Text);
}

}  // namespace zozodi
