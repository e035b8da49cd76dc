#pragma once
// The bookmark star over the map: a five-pointed star on a short stick
// whose foot stands on a map position, drawn where the map view projects
// that position.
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
    // draws the stick and the star in it; nothing when the view cannot
    // convert. The boxes before and after are marked for redraw.
    void draw(CGraphContext& gc, IMapViewProjection& view);
};

}  // namespace zozodi
