/*
 * Lays out the distance widget for wide places. When wide, the maneuver icon sits in an inset
 * square at the left and the distance is drawn through the base class's drawDistance. When narrow,
 * only the icon is drawn, over the whole rectangle.
 */
#include "zozodi/mapscreen/CWideDistanceWidget.h"

namespace zozodi {

void CWideDistanceWidget::drawContent() {
    if (!m_bChanged && !isDirty()) return;
    // A narrow widget has no room for the text; the distance waits.
    if (!isWide()) return;
    const float h = rect().height;
    drawDistance(0.6f * h, h, rect().width, 0.7f * h);
}

void CWideDistanceWidget::drawOverlay(CGraphContext& gc) {
    const CRectF& r = rect();
    CRectF target = r;
    if (isWide()) {
        const float m = 0.05f * r.height;
        // The square's side is the height less a margin of 0.05 of the height on each side.
        target = {r.x + m, r.y + m, r.height - 2 * m, r.height - 2 * m};
    }
    CRefPtr<CGraphLayer> icon = get_maneuver_icon(m_Icons, m_BannerId, gc, target, m_bNoIconBackground, isDirty());
    // The icon layer is blended at the target's top-left corner.
    if (icon) gc.blendLayer(icon, {target.x, target.y}, CRectF{0, 0, -0.0f, -0.0f});
}

}  // namespace zozodi
