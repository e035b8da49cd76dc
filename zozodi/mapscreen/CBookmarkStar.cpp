#include "zozodi/mapscreen/CBookmarkStar.h"

#include <cmath>

#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/mapscreen/MapViewProjection.h"

namespace zozodi {

void CBookmarkStar::draw(CGraphContext& gc, IMapViewProjection& view) {
    CPointF foot;
    if (!view.mapToScreen(m_Position, foot)) return;
    const CRectF before = m_Rect;
    m_Rect.x = foot.x - m_Rect.width / 2;
    m_Rect.y = foot.y - m_Rect.height;
    if (before.x != m_Rect.x || before.y != m_Rect.y) request_redraw(before);
    request_redraw(m_Rect);

    const float h = m_Rect.height;
    const ColorF frame = theme_frame_color(false), fill = theme_fill_color(true);
    gc.setAntialias(true);
    gc.setLineWidth(theme_line_width(false));
    gc.setStrokeColor(frame.r, frame.g, frame.b, frame.a);
    gc.setFillColor(fill.r, fill.g, fill.b, fill.a);
    // The stick, from the foot to the star's middle.
    const CPointF middle{foot.x, foot.y - 0.7f * h};
    gc.beginPath();
    gc.moveTo(foot.x, foot.y);
    gc.lineTo(middle.x, middle.y);
    gc.drawCurrentPath(kDrawStroke);
    // The star: outer points on 0.3 h, inner on 0.12 h, the first at the top.
    gc.beginPath();
    for (int i = 0; i < 10; ++i) {
        const float r = (i % 2 == 0) ? 0.3f * h : 0.12f * h;
        const double a = -M_PI / 2 + i * M_PI / 5;
        const float x = middle.x + r * float(std::cos(a)), y = middle.y + r * float(std::sin(a));
        if (i == 0)
            gc.moveTo(x, y);
        else
            gc.lineTo(x, y);
    }
    gc.closePath();
    gc.drawCurrentPath(kDrawFillStroke);
}

}  // namespace zozodi
