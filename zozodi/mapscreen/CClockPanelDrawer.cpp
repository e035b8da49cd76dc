/*
 * Draws the clock panel: a rounded face, a filled mark in the lower-left corner and the local time
 * centred across it. The face path and an offscreen layer are made on the first paint that reaches
 * the clock's rectangle, and renderFace paints into that layer. Every later paint only blends the
 * layer at the rectangle's origin. The time is read from the injected source at each renderFace.
 */
#include "zozodi/mapscreen/CClockPanelDrawer.h"

#include <cmath>
#include <cstdio>

#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/graphics/CGraphPath.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CClockPanelDrawer, CDrawer, "zozodi.drawer.clockpanel")

CDateTime system_local_time() {
    CDateTime now;
    now.setLocalNow();
    return now;
}

CClockPanelDrawer::CClockPanelDrawer(const CRectF& rect, LocalTimeSource time)
    : m_Rect(rect), m_Time(time ? std::move(time) : LocalTimeSource(system_local_time)) {}

CString CClockPanelDrawer::timeText(const CDateTime& time) {
    char text[16];
    // The hour has no padding and the minute always has two digits: hour 9 and minute 5 give
    // "9:05".
    std::snprintf(text, sizeof text, "%d:%02d", int(time.hour), int(time.minute));
    return CString(text);
}

void CClockPanelDrawer::draw(const CRectF&, CGraphContext& gc) {
    if (!CRectF::intersects(gc.getClipRect(), m_Rect)) return;
    if (!m_FaceLayer) {
        const float w = m_Rect.width, h = m_Rect.height, t = theme_line_width(true);
        m_FacePath = gc.createPath();
        // The path is inset by the thick line width on every side so that the stroke stays inside
        // the layer. A 100×40 face with width 2 gives {2, 2, 96, 36}.
        if (m_FacePath) m_FacePath->addRoundedRect({t, t, w - 2 * t, h - 2 * t}, 0.15f, 0.3f);
        m_FaceLayer = gc.createLayer({w, h}, true);
        // Without a layer nothing is drawn, and the next paint tries again.
        if (!m_FaceLayer) return;
        renderFace(false);
    }
    gc.blendLayer(m_FaceLayer, {m_Rect.x, m_Rect.y}, CRectF{0, 0, -0.0f, -0.0f});
}

void CClockPanelDrawer::renderFace(bool pressed) {
    if (!m_FaceLayer) return;
    CRefPtr<CGraphContext> layer = m_FaceLayer->getGraphContext();
    if (!layer) return;
    CGraphContext& gc = *layer;
    const float w = m_Rect.width, h = m_Rect.height;
    gc.setAntialias(true);
    setFill(gc, theme_fill_color(pressed));
    setStroke(gc, theme_frame_color(pressed));
    gc.setLineWidth(theme_line_width(pressed));
    if (m_FacePath) gc.drawPath(m_FacePath, 3);

    // The mark in the lower-left corner.
    const float u = theme_line_width(true) * 0.5f, c = h * 0.5f;
    gc.beginPath();
    gc.arc(c, c, c - u, float(M_PI / 2), float(M_PI), false);
    gc.lineTo(u, h - u);
    gc.lineTo(c, h - u);
    setFill(gc, theme_frame_color(pressed));
    gc.drawCurrentPath(1);

    const CString text = timeText(m_Time());
    float size = 0.6f * h;
    const float tw = fit_font_size_to_width(gc, text, size, 0.9f * w, 1.0f);
    // The text is centred on its fitted width: w 100 and tw 60 put it at x 20, with its baseline
    // at 0.7 of the height.
    gc.setTextPosition((w - tw) * 0.5f, 0.7f * h);
    setFill(gc, theme_text_color(false));
    gc.showText(text.c_str(), text.view().size());
}

}  // namespace zozodi
