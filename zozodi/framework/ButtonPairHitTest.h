#pragma once
// Two buttons side by side (yes and no, back and forward): which one lies
// under a point.
#include "zozodi/graphics/CPointF.h"
#include "zozodi/graphics/CRectF.h"

namespace zozodi {

// 0 or 1 for the first of the two rectangles that contains the point (its
// left and top edges included, the right and bottom ones not), -1 for
// neither.
int button_pair_hit_test(const CRectF& first, const CRectF& second, CPointF point);

}  // namespace zozodi
