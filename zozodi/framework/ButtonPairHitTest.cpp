/*
 * Where the two rectangles overlap, the first one wins.
 */
#include "zozodi/framework/ButtonPairHitTest.h"

namespace zozodi {

int button_pair_hit_test(const CRectF& first, const CRectF& second, CPointF point) {
    if (CRectF::contains(first, point.x, point.y)) return 0;
    if (CRectF::contains(second, point.x, point.y)) return 1;
    return -1;
}

}  // namespace zozodi
