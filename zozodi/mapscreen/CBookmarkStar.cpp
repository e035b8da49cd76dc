#include "zozodi/mapscreen/CBookmarkStar.h"

#include "zozodi/mapscreen/CStarMarker.h"

namespace zozodi {

void CBookmarkStar::draw(CGraphContext& gc, IMapViewProjection& view) {
    // The one star drawing of the program; the record stays this one's.
    CStarMarker marker;
    marker.rect = m_Rect;
    marker.position = m_Position;
    marker.shown = m_bPlaced;
    marker.draw(gc, view);
    m_Rect = marker.rect;
}

}  // namespace zozodi
