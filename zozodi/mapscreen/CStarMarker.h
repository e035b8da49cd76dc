#pragma once
// A map position marked with a pin: a thin white line from the position up
// to a pale yellow five-pointed star, and a white dot at the position. The
// owner sets the size, the position and the shown flag and draws it from
// its own draw; the drawing places the rectangle on the projected position
// (standing on it, centred across it) and asks for a repaint of the old
// place.
#include "navcore/geo_math.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

class IMapViewProjection;

struct CStarMarker {
    // x and y follow the position at every drawing; w and h are the owner's.
    CRectF rect;
    navcore::Map_point position{0, 0};
    bool shown = false;

    // Nothing unless shown and of a size; nothing when the view cannot
    // project the position.
    void draw(CGraphContext& gc, IMapViewProjection& view);
};

}  // namespace zozodi
