/*
 * Follows one stroke's offset from its start and settles the direction once the offset leaves the
 * threshold box; with threshold 5, an offset of (6, 3) is horizontal.
 */
#include "zozodi/framework/CDragTracker.h"

#include <cmath>

namespace zozodi {

void CDragTracker::update(CPointF point) {
    if (!isDown()) return;
    flags |= flagMoved;
    offset = {point.x - start.x, point.y - start.y};
    const double dx = std::fabs(double(offset.x)), dy = std::fabs(double(offset.y));
    if (dx > threshold || dy > threshold) direction = dx > dy ? horizontal : vertical;
}

}  // namespace zozodi
