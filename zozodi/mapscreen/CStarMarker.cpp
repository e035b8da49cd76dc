/*
 * Draws the star pin for a position the owner sets. Each draw first asks for a repaint of the
 * rectangle where the marker was last placed. It then moves that rectangle onto the projected
 * position and draws the stem, the dot and the star there, so the next draw knows which area to
 * clear.
 */
#include "zozodi/mapscreen/CStarMarker.h"

#include <cmath>

#include "zozodi/framework/RedrawSink.h"
#include "zozodi/mapscreen/MapViewProjection.h"

namespace zozodi {

void CStarMarker::draw(CGraphContext& gc, IMapViewProjection& view) {
    if (!shown || !(rect.width > 0) || !(rect.height > 0)) return;
    // The first drawing has no old place to repaint.
    if (rect.x != 0 && rect.y != 0) request_redraw(rect);
    CPointF p;
    if (!view.mapToScreen(position, p)) return;
    const float w = rect.width, h = rect.height;
    // The rectangle's bottom centre lands on the point: p=(100,50), w=10, h=20 gives x=95, y=30.
    rect.x = p.x - w * 0.5f;
    rect.y = p.y - h;
    // The star's box is 0.75 of the width and height, at the top of the rectangle.
    const CRectF box{rect.x + (0.75f * w) * 0.125f, rect.y, 0.75f * w, 0.75f * h};
    const CPointF c{box.x + box.width / 2, box.y + box.height / 2};

    gc.setLineWidth(0.5f);
    gc.setStrokeColor(1, 1, 1, 1);
    gc.beginPath();
    gc.moveTo(p.x, p.y);
    gc.lineTo(c.x, c.y);
    gc.drawCurrentPath(kDrawStroke);

    gc.setFillColor(1, 1, 1, 1);
    gc.beginPath();
    gc.addEllipse({p.x - 0.5f, p.y - 0.5f, 1.0f, 1.0f});
    gc.drawCurrentPath(kDrawFill);

    gc.setLineWidth(0.3f);
    gc.setFillColor(1.0f, 1.0f, 0.6f, 1.0f);
    const float R = 0.75f * w * 0.5f;
    // The inner radius is a fixed fraction of the outer radius R.
    const auto r = static_cast<float>(double(R) * 0.47619047619047616);
    gc.beginPath();
    // Ten vertices a tenth of a turn apart, the even ones on R and the odd ones on r, starting
    // straight above the centre; y is subtracted because screen y grows downward.
    for (int i = 0; i < 10; ++i) {
        const float angle = float(i) * 0.62831855f + 1.5707964f;
        const double radius = (i % 2 == 0) ? R : r;
        const auto x = static_cast<float>(double(c.x) + radius * std::cos(double(angle)));
        const auto y = static_cast<float>(double(c.y) - radius * std::sin(double(angle)));
        if (i == 0)
            gc.moveTo(x, y);
        else
            gc.lineTo(x, y);
    }
    gc.closePath();
    gc.drawCurrentPath(kDrawFillStroke);
}

}  // namespace zozodi
