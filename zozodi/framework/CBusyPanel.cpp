/*
 * Paints the busy panel and its indicator. While the panel is active, it lays the theme's haze at
 * half its alpha over the whole rectangle. It then draws the indicator in a rectangle fixed at the
 * first active draw, by default the middle third. The indicator draws three arms of dots on a
 * circle, each a head dot that is filled and stroked, with a trail of fading dots behind it.
 */
#include "zozodi/framework/CBusyPanel.h"

#include <algorithm>
#include <cmath>

#include "zozodi/framework/Theme.h"

namespace zozodi {

CBusyIndicator::CBusyIndicator() : m_HeadColor(theme_text_color(true)), m_EdgeColor(theme_text_color(true)) {}

void CBusyIndicator::draw(CGraphContext& gc, const CRectF& rect) const {
    const CPointF c = rect.center();
    // On a 30 mm high rectangle the dots sit on a circle of radius 10 mm and each dot is 3 mm
    // across.
    const float radius = rect.height * 0.333f;
    const float d = rect.height * 0.05f;
    auto dot = [&](float phi) {
        // The sine is subtracted, so a growing angle moves the dot towards smaller y.
        return CRectF{c.x + radius * std::cos(phi) - d, c.y - radius * std::sin(phi) - d, 2 * d, 2 * d};
    };
    gc.setLineWidth(theme_line_width(false));
    for (int arm = 0; arm < 3; ++arm) {
        // 2.0944 radians is 120 degrees; trail dot i sits 10 degrees per step behind the head,
        // plus 1 degree.
        const float theta = m_StartAngle + 2.0944f * float(arm);
        for (int i = 0; i < m_TrailCount; ++i) {
            const float phi = theta - 0.174533f * float(i) - 0.017453f;
            // The trail fades from alpha 0.7 by 0.18 a dot: 0.7, 0.52, 0.34, 0.16, then 0.1 from
            // the fifth dot on.
            gc.setFillColor(m_HeadColor.r, m_HeadColor.g, m_HeadColor.b, std::max(0.7f - 0.18f * float(i), 0.1f));
            gc.beginPath();
            gc.addEllipse(dot(phi));
            gc.drawCurrentPath(kDrawFill);
        }
        gc.setFillColor(m_HeadColor.r, m_HeadColor.g, m_HeadColor.b, m_HeadColor.a);
        gc.setStrokeColor(m_EdgeColor.r, m_EdgeColor.g, m_EdgeColor.b, m_EdgeColor.a);
        gc.beginPath();
        gc.addEllipse(dot(theta));
        gc.drawCurrentPath(kDrawFillStroke);
    }
}

void CBusyPanel::draw(const CRectF& rect, CGraphContext& gc) {
    if (!m_Active) return;
    gc.setAntialias(true);
    if (!m_IndicatorRectSet) {
        m_IndicatorRect = rect;
        // Shrinking each side by a third leaves the middle third: a 300 by 90 rectangle gives a
        // 100 by 30 one in its centre.
        CRectF::inflate(m_IndicatorRect, -rect.width / 3, -rect.height / 3);
        m_IndicatorRectSet = true;
    }
    ColorF haze = theme_haze_color();
    // The haze goes in as the drawer's colour, so the base fill paints it over the whole
    // rectangle.
    setColor(haze.r, haze.g, haze.b, haze.a * 0.5f);
    CFillControlDrawer::draw(rect, gc);
    m_Indicator.draw(gc, m_IndicatorRect);
}

}  // namespace zozodi
