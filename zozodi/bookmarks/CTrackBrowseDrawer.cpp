/*
 * Draws the track view's marker as pulsing corner marks, and only once a tap has placed it and its
 * square meets the clip.
 */
#include "zozodi/bookmarks/CTrackBrowseDrawer.h"

#include "zozodi/framework/PulsingMarker.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CTrackBrowseDrawer, CDrawer, "zozodi.drawer.tracker.brows2D")

void CTrackBrowseDrawer::drawMarker(CGraphContext& gc, const CRectF& clip) {
    const CRectF square = markerRect();
    if (m_bPlaced && CRectF::intersects(clip, square)) draw_pulsing_corner_marks(pulseLevel(), square, gc);
}

}  // namespace zozodi
