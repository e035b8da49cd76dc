#pragma once
// The bookmark star of the browse view: its record (box, position, placed
// flag); it is drawn as a star marker (CStarMarker) where the map view
// projects the position.
#include "navcore/geo_math.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

class IMapViewProjection;

class CBookmarkStar {
public:
    // The star's box, 10 by 10 mm; only its size counts until it is drawn.
    CRectF m_Rect{0, 0, 10.0f, 10.0f};
    navcore::Map_point m_Position{0, 0};
    bool m_bPlaced = false;

    // Places the box with its bottom middle on the projected position and
    // draws the marker in it; nothing when the view cannot convert.
    void draw(CGraphContext& gc, IMapViewProjection& view);
};

}  // namespace zozodi
