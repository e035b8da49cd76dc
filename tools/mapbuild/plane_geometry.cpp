/*
 * Geometry helpers on integer map points, computed in double. Area_shape keeps its outer rings
 * first and its inner rings after them in one vector, with outer_count_ marking the split, plus a
 * box over all of them. contains counts even-odd edge crossings over every ring. interior_point
 * tries horizontal lines across the largest outer ring, takes the middle of the widest inside span
 * and confirms it with contains. area adds the outer rings and subtracts the inner ones. The free
 * functions give bounding boxes, squared distances to polylines and middle vertices.
 */
#include "mapbuild/plane_geometry.h"

#include <algorithm>
#include <cmath>

namespace mapbuild {

using navcore::Map_point;
using navcore::Map_rect;

Map_rect box_of(const std::vector<Map_point>& points) {
    // No points give the empty box.
    Map_rect box = Map_rect::empty_box();
    for (const Map_point& p : points) box.widen(p.x, p.y);
    return box;
}

// outer_count_ is taken from outers in the initialiser list, before the body moves outers away.
Area_shape::Area_shape(std::vector<Ring> outers, std::vector<Ring> inners) : outer_count_(outers.size()) {
    rings_ = std::move(outers);
    for (Ring& r : inners) rings_.push_back(std::move(r));
    for (const Ring& r : rings_) box_.widen(box_of(r));
}

bool Area_shape::contains(Map_point p) const {
    // The box test rejects most points cheaply; a shape with no rings contains nothing.
    if (rings_.empty() || p.x < box_.min_x || p.x > box_.max_x || p.y < box_.min_y || p.y > box_.max_y) return false;
    bool inside = false;
    for (const Ring& r : rings_) {
        const size_t n = r.size();
        // j trails i, so every edge is visited, including the closing one from the last vertex to
        // the first; a ring need not repeat its first point.
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const double xi = r[i].x, yi = r[i].y, xj = r[j].x, yj = r[j].y;
            // The half-open test counts a vertex on the scanline once and skips horizontal edges,
            // so yj - yi is never zero in the division.
            if ((yi > p.y) != (yj > p.y) && p.x < (xj - xi) * (p.y - yi) / (yj - yi) + xi) inside = !inside;
        }
    }
    return inside;
}

Map_point Area_shape::interior_point() const {
    // The sums are taken in 64 bits, so min plus max cannot overflow int32.
    Map_point centre{int32_t((int64_t(box_.min_x) + box_.max_x) / 2), int32_t((int64_t(box_.min_y) + box_.max_y) / 2)};
    if (rings_.empty()) return centre;
    // The largest outer ring by box area.
    size_t largest = 0;
    double best = -1;
    for (size_t i = 0; i < outer_count_; ++i) {
        Map_rect b = box_of(rings_[i]);
        double a = (double(b.max_x) - b.min_x) * (double(b.max_y) - b.min_y);
        if (a > best) best = a, largest = i;
    }
    Map_rect b = box_of(rings_[largest]);
    // A horizontal line slightly off the middle so that it misses vertices.
    for (double f : {0.5, 0.37, 0.63, 0.21, 0.79}) {
        // The +0.5 puts the line between integer coordinates, so it passes through no vertex; a
        // box from y 0 to 100 with f 0.5 scans at y 50.5.
        const double y = b.min_y + (double(b.max_y) - b.min_y) * f + 0.5;
        std::vector<double> xs;
        for (const Ring& r : rings_) {
            const size_t n = r.size();
            for (size_t i = 0, j = n - 1; i < n; j = i++) {
                const double xi = r[i].x, yi = r[i].y, xj = r[j].x, yj = r[j].y;
                if ((yi > y) != (yj > y)) xs.push_back((xj - xi) * (y - yi) / (yj - yi) + xi);
            }
        }
        // Under even-odd, the sorted crossings pair up as entry and exit, so (xs[0], xs[1]),
        // (xs[2], xs[3]) and so on are inside spans.
        std::sort(xs.begin(), xs.end());
        double widest = 0, mid = 0;
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            if (xs[i + 1] - xs[i] > widest) widest = xs[i + 1] - xs[i], mid = (xs[i] + xs[i + 1]) / 2;
        // y is rounded (50.5 becomes 51), which can move the point out of the span; contains
        // checks it before it is returned.
        Map_point p{int32_t(std::lround(mid)), int32_t(std::lround(y))};
        // widest stays 0 when this line crosses no span; the next fraction is tried, and the box's
        // centre is the last resort.
        if (widest > 0 && contains(p)) return p;
    }
    return centre;
}

double Area_shape::area() const {
    double total = 0;
    for (size_t k = 0; k < rings_.size(); ++k) {
        const Ring& r = rings_[k];
        double a = 0;
        // Shoelace sum taken relative to r[0] to keep the products small; fabs below makes the
        // ring's winding direction irrelevant.
        for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++)
            a += (double(r[j].x) - r[0].x) * (double(r[i].y) - r[0].y) - (double(r[i].x) - r[0].x) * (double(r[j].y) - r[0].y);
        // Rings after outer_count_ are holes and subtract their area.
        total += (k < outer_count_ ? 1 : -1) * std::fabs(a) / 2;
    }
    return total;
}

double squared_distance_to_line(Map_point p, const std::vector<Map_point>& line) {
    // An empty line gives infinity.
    double best = INFINITY;
    for (size_t i = 0; i < line.size(); ++i) {
        const double ax = line[i].x, ay = line[i].y;
        // The last vertex pairs with itself as a zero-length segment, so a single-point line still
        // gives the distance to that point, with t = 0.
        const double bx = i + 1 < line.size() ? line[i + 1].x : ax, by = i + 1 < line.size() ? line[i + 1].y : ay;
        const double dx = bx - ax, dy = by - ay, len = dx * dx + dy * dy;
        double t = len > 0 ? ((p.x - ax) * dx + (p.y - ay) * dy) / len : 0;
        // t is clamped to the segment, so points past either end are measured to that endpoint.
        t = std::clamp(t, 0.0, 1.0);
        const double ex = ax + t * dx - p.x, ey = ay + t * dy - p.y;
        best = std::min(best, ex * ex + ey * ey);
    }
    return best;
}

// Counts vertices, not length: with four vertices it returns index 2.
Map_point middle_point(const std::vector<Map_point>& line) { return line[line.size() / 2]; }

}  // namespace mapbuild
