/*
 * Draws a bookmark's star pin, kStarSide square, at the map point set from degrees, before the
 * base drawer's marker.
 */
#include "zozodi/bookmarks/CBookmarkBrowseDrawer.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CBookmarkBrowseDrawer, CDrawer, "zozodi.drawer.bookmark.brows2D")

CBookmarkBrowseDrawer::CBookmarkBrowseDrawer() {
    m_Star.rect.width = kStarSide;
    m_Star.rect.height = kStarSide;
}

void CBookmarkBrowseDrawer::setStarPoint(double lat, double lon) {
    m_Star.position = CMapDataset::degreesToMap(lat, lon);
    m_Star.shown = true;
}

void CBookmarkBrowseDrawer::drawMarker(CGraphContext& gc, const CRectF& clip) {
    // Without a projection the star is skipped; the base marker still draws.
    if (IMapViewProjection* view = projection()) m_Star.draw(gc, *view);
    ItemBrowseDrawer::drawMarker(gc, clip);
}

}  // namespace zozodi
