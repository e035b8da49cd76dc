#pragma once
// The hit rule of the settings pages: a rectangle holds a point on its left
// edge but not on its top, right or bottom edge, so that a tap on the line
// between a title strip and what lies below it belongs to neither.
#include "zozodi/graphics/CRectF.h"

namespace zozodi {

inline bool page_rect_contains(const CRectF& r, CPointF p) {
    return r.x <= p.x && p.x < r.x + r.width && r.y < p.y && p.y < r.y + r.height;
}

}  // namespace zozodi
