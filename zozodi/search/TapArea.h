#pragma once
// How the address-search screens decide whether a tap lies in one of their
// areas: the left edge belongs to the area, the top edge does not
// (left <= x < left + width, top < y < top + height). Lists, rows, cells and
// bars of these screens are all tested this way.
#include "zozodi/graphics/CRectF.h"

namespace zozodi {

inline bool tap_area_holds(const CRectF& r, CPointF p) {
    return r.x <= p.x && p.x < r.x + r.width && r.y < p.y && p.y < r.y + r.height;
}

}  // namespace zozodi
