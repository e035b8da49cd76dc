#include "zozodi/route/RoutePoint.h"

namespace zozodi {

namespace {
// Sizes are 32-bit byte counts in the point lists' format: 2^29 points of
// eight bytes would not fit.
constexpr size_t kMaxPoints = size_t(1) << 29;
// Storage is halved only from this many points on.
constexpr size_t kShrinkFrom = 16;
}  // namespace

bool resetRoutePoints(RoutePointArray& points, size_t count) {
    points.freeStorage();
    if (count == 0 || count >= kMaxPoints) return false;
    points.reserve(count);
    return true;
}

RoutePointArray& assignRoutePoints(RoutePointArray& to, const RoutePointArray& from) {
    if (&to == &from) return to;
    resetRoutePoints(to, from.size());
    for (const RoutePoint& p : from) to.pushBack(p);
    return to;
}

int insertRoutePoint(RoutePointArray& points, int index, RoutePoint point) {
    if (points.empty())
        points.pushBack(point);
    else if (index >= 0 && size_t(index) < points.size())
        points.insertAt(size_t(index), point);
    return int(points.size()) - 1;
}

RoutePoint routePointAt(const RoutePointArray& points, int index) {
    if (index < 0 || size_t(index) >= points.size()) return {};
    return points[size_t(index)];
}

int removeRoutePoint(RoutePointArray& points, int index) {
    if (index >= 0 && size_t(index) < points.size()) {
        points.eraseAt(size_t(index));
        const size_t capacity = points.capacity();
        if (capacity >= kShrinkFrom && points.size() <= capacity / 2) points.shrinkTo(capacity / 2);
    }
    return int(points.size());
}

}  // namespace zozodi
