/*
 * Draws a page-scroll button and asks for its repaints. setRect must run before draw, because it
 * places the arrow box that draw fills. draw traces the up or down quarter-disc outline in theme
 * colours and then a translucent triangle in that box; any other direction gets a plain rounded
 * rectangle and no arrow. Pressed-state repaints go through request_button_redraw, which pads the
 * rectangle so that the frame's stroke is repainted too.
 */
#include "zozodi/framework/CScrollButton.h"

#include <cmath>
#include <numbers>

#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/Theme.h"

namespace zozodi {

void request_button_redraw(const CRectF& rect) {
    CRectF grown = rect;
    // The thick line width is used whatever the new state, so one margin covers both the pressed
    // and the released frame.
    const float margin = std::round(theme_line_width(true));
    CRectF::inflate(grown, margin, margin);
    request_redraw(grown);
}

void CScrollButton::setRect(const CRectF& rect) {
    m_Rect = rect;
    // Example: a height of 40 gives a side of 28.28. For down the box starts 11.72 below the top;
    // for up, or any other direction, it starts at the top.
    const float side = rect.height * 0.707f;
    m_ArrowBox = {rect.x + rect.width - side, m_Direction == down ? rect.y + rect.height - side : rect.y, side, side};
}

void CScrollButton::setPressed(bool on, bool force) {
    if (on == m_Pressed) return;
    m_Pressed = on;
    if (on || force) request_button_redraw(m_Rect);
}

void CScrollButton::draw(CGraphContext& gc) const {
    if (!m_Visible || !CRectF::intersects(gc.getClipRect(), m_Rect)) return;
    constexpr float pi = std::numbers::pi_v<float>;
    gc.setAntialias(true);
    gc.setLineWidth(theme_line_width(m_Pressed));
    ColorF stroke = theme_frame_color(m_Enabled && m_Pressed);
    ColorF fill = theme_fill_color(m_Enabled && m_Pressed);
    // A disabled button keeps the unpressed colours, since both calls take m_Enabled && m_Pressed,
    // and is drawn at half opacity.
    if (!m_Enabled) {
        stroke.a *= 0.5f;
        fill.a *= 0.5f;
    }
    gc.setStrokeColor(stroke.r, stroke.g, stroke.b, stroke.a);
    gc.setFillColor(fill.r, fill.g, fill.b, fill.a);

    const float x = m_Rect.x, y = m_Rect.y, w = m_Rect.width, h = m_Rect.height;
    gc.beginPath();
    if (m_Direction == up) {
        gc.moveTo(x, y);
        gc.lineTo(x + w, y);
        gc.lineTo(x + w, y + h);
        gc.arc(x + w, y, h, pi / 2, pi, false);
    } else if (m_Direction == down) {
        gc.moveTo(x + w, y);
        gc.lineTo(x + w, y + h);
        gc.lineTo(x, y + h);
        gc.arc(x + w, y + h, h, pi, 3 * pi / 2, false);
    } else {
        // This branch returns before the arrow, so the rounded button never shows one.
        gc.addRoundedRect(m_Rect, 0.1f, 0.3f);
        gc.drawCurrentPath(kDrawFillStroke);
        return;
    }
    gc.closePath();
    gc.drawCurrentPath(kDrawFillStroke);

    CRectF box = m_ArrowBox;
    const float inset = 0.2f * box.height;
    CRectF::inflate(box, -inset, -inset);
    gc.setFillColor(0.8f, 0.8f, 0.8f, 0.35f);
    gc.beginPath();
    if (m_Direction == up) {
        gc.moveTo(box.x, box.y + box.height);
        gc.lineTo(box.x + box.width / 2, box.y);
        gc.lineTo(box.x + box.width, box.y + box.height);
    } else {
        gc.moveTo(box.x, box.y);
        gc.lineTo(box.x + box.width / 2, box.y + box.height);
        gc.lineTo(box.x + box.width, box.y);
    }
    gc.closePath();
    gc.drawCurrentPath(kDrawFillStroke);
}

}  // namespace zozodi
