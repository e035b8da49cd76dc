/*
 * Draws the marker of the raw GPS position on the map, faded when the fix is poor, and leaves it
 * out when the map-matched position lies close by. The fix and the matched position come from
 * fixSource, bound to the map dataset. Placement and marker size are set from outside and guarded
 * by m_Lock; drawWith holds the lock only to copy them and to store back where it drew.
 */
#include "zozodi/mapscreen/CGpsPointerDrawer.h"

#include <algorithm>
#include <cmath>

#include "zozodi/framework/Theme.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/mapscreen/CNavcoreDrawer.h"
#include "zozodi/mapscreen/MapViewProjection.h"
#include "zozodi/mapscreen/PositionPointer.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CGpsPointerDrawer, COptionalMapDrawer, "zozodi.optionalmapdrawer.gpspointer")

CGpsPointerDrawer::CGpsPointerDrawer()
    : fixSource{[] { return CMapDataset::instance().validFixSeen(); },
                [] { return CMapDataset::instance().currentLocationFix(); },
                [] { return CMapDataset::instance().matchedPosition(); }} {
    setVisible(true);
}

void CGpsPointerDrawer::setMarkerSize(float width, float height) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Marker.width = width;
    m_Marker.height = height;
}

CRectF CGpsPointerDrawer::markerRect() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Marker;
}

void CGpsPointerDrawer::setPlacement(navcore::Map_point map, float course) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Placement = {map, course};
}

CGpsPointerDrawer::Placement CGpsPointerDrawer::placement() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Placement;
}

void CGpsPointerDrawer::draw(CNavcoreDrawer& drawer, CGraphContext& target) {
    CRenderViewProjection view(drawer.view());
    // Wraps the renderer's view so that drawWith can run on any IMapViewProjection.
    drawWith(view, target);
}

void CGpsPointerDrawer::drawWith(IMapViewProjection& view, CGraphContext& target) {
    if (!fixSource.fixPresent || !fixSource.fixPresent()) return;
    const CLocationFix fix = fixSource.lastFix();
    // Accuracy at or above kPoorAccuracy, or NaN, counts as poor.
    const bool poor = !(fix.horizontalAccuracy < kPoorAccuracy);
    Placement at;
    CRectF marker;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        at = m_Placement;
        marker = m_Marker;
    }
    // Nothing is drawn until setMarkerSize has given a positive size.
    if (!(marker.width > 0) || !(marker.height > 0)) return;
    CPointF screen;
    if (!view.mapToScreen(at.map, screen)) return;
    if (fixSource.matchedPosition) {
        CPointF matched;
        // The matched marker hides this one within 1.5 times its larger side: a 20x30 marker is
        // skipped when the matched point is under 45 px away.
        const float reach = 1.5f * std::max(marker.width, marker.height);
        if (view.mapToScreen(fixSource.matchedPosition(), matched) &&
            std::hypot(matched.x - screen.x, matched.y - screen.y) < reach)
            return;
    }
    marker.x = screen.x - marker.width / 2;
    marker.y = screen.y - marker.height / 2;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // Stored back so that markerRect reports where the marker was last drawn.
        m_Marker.x = marker.x;
        m_Marker.y = marker.y;
    }
    const float alpha = poor ? kPoorAlpha : kGoodAlpha;
    target.setStrokeColor(1, 1, 1, alpha);
    target.setFillColor(0, 0, 0, alpha);
    target.setLineWidth(theme_line_width(true));
    target.beginPath();
    draw_position_pointer(marker, at.course, target, &view);
}

}  // namespace zozodi
