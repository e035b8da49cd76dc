/*
 * Converts route points to map positions with the host's projection and measures them against the
 * cursor box or the lines between consecutive points, widening sums so map coordinates do not
 * wrap.
 */
#include "zozodi/route/RoutePointGeometry.h"

#include <cmath>
#include <cstdint>

#include "zozodi/host/CMapDataset.h"

namespace zozodi {

namespace {

// Clamps to the int32 range and truncates toward zero: 3.7 gives 3, -3.7 gives -3, 3e9 gives
// INT32_MAX, and NaN fails the first test and gives INT32_MIN.
int32_t truncToInt32(double value) {
    if (!(value > double(INT32_MIN))) return INT32_MIN;
    if (!(value < double(INT32_MAX))) return INT32_MAX;
    return int32_t(value);
}

}  // namespace

navcore::Map_point cursorBoxCentre(const CCursorBox& box) {
    return {truncToInt32(double(box.x) + double(box.w) * 0.5), truncToInt32(double(box.y) + double(box.h) * 0.5)};
}

navcore::Map_point routePointToMap(RoutePoint point) {
    return CMapDataset::degreesToMap(point.lat, point.lon);
}

bool cursorBoxContains(const CCursorBox& box, navcore::Map_point point) {
    const int64_t x = point.x;
    const int64_t y = point.y;
    return box.x <= x && x < int64_t(box.x) + box.w && box.y < y && y < int64_t(box.y) + box.h;
}

int viaPointInCursorBox(const RoutePointArray& points, const CCursorBox& box) {
    // Starts at 1 and stops before the last point, so start and destination are never hit; fewer
    // than three points give -1.
    for (size_t i = 1; i + 1 < points.size(); ++i)
        if (cursorBoxContains(box, routePointToMap(points[i]))) return int(i);
    return -1;
}

double distanceToLine(navcore::Map_point p, navcore::Map_point a, navcore::Map_point b) {
    const double px = p.x, py = p.y, ax = a.x, ay = a.y;
    if (a.x == b.x) {
        if (a.y == b.y) return std::hypot(px - ax, py - ay);
        return std::fabs(px - ax);
    }
    // The line as y = kx + c with c = ay - k*ax, and the distance is |kx - y + c| / sqrt(k*k + 1):
    // for a = (0,0), b = (2,2), p = (2,0) that is 2 / 1.414 = 1.414.
    const double k = (double(b.y) - ay) / (double(b.x) - ax);
    return std::fabs(k * px - py + (ay - k * ax)) / std::sqrt(k * k + 1);
}

int insertPositionOnLine(const std::vector<navcore::Map_point>& line, navcore::Map_point place) {
    if (line.size() < 2) return 1;
    double best = distanceToLine(place, line[0], line[1]);
    int result = 1;
    for (size_t i = 2; i < line.size(); ++i) {
        const double d = distanceToLine(place, line[i - 1], line[i]);
        if (d < best) {
            best = d;
            result = int(i);
        }
    }
    return result;
}

int insertPosition(const RoutePointArray& points, RoutePoint place) {
    std::vector<navcore::Map_point> line;
    line.reserve(points.size());
    for (const RoutePoint& p : points) line.push_back(routePointToMap(p));
    return insertPositionOnLine(line, routePointToMap(place));
}

}  // namespace zozodi
