#include "navcore/interior_point.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

namespace navcore {

namespace {

// Cells examined at most: enough for a pixel's precision on a screen-sized
// box, and a bound on the work for outlines of many thousand vertices.
constexpr int cell_budget = 2048;

double segment_distance_sq(double px, double py, const Plane_point& a, const Plane_point& b) {
    double x = a.x, y = a.y;
    double dx = b.x - x, dy = b.y - y;
    if (dx != 0.0 || dy != 0.0) {
        const double t = ((px - x) * dx + (py - y) * dy) / (dx * dx + dy * dy);
        if (t > 1.0) {
            x = b.x;
            y = b.y;
        } else if (t > 0.0) {
            x += dx * t;
            y += dy * t;
        }
    }
    dx = px - x;
    dy = py - y;
    return dx * dx + dy * dy;
}

struct Cell {
    double x, y, half;  // centre and half the side
    double distance;    // from the centre, signed
    double best_inside() const { return distance + half * std::sqrt(2.0); }
};

struct By_potential {
    bool operator()(const Cell& a, const Cell& b) const { return a.best_inside() < b.best_inside(); }
};

}  // namespace

bool point_in_rings(std::span<const Plane_ring> rings, double x, double y, bool even_odd) {
    int winding = 0, crossings = 0;
    for (const Plane_ring& ring : rings) {
        const size_t n = ring.size();
        if (n < 3) continue;
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const Plane_point& a = ring[j];
            const Plane_point& b = ring[i];
            const double side = (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y);
            if (a.y <= y) {
                if (b.y > y && side > 0.0) {
                    ++winding;
                    ++crossings;
                }
            } else if (b.y <= y && side < 0.0) {
                --winding;
                ++crossings;
            }
        }
    }
    return even_odd ? (crossings & 1) != 0 : winding != 0;
}

double signed_distance_to_rings(std::span<const Plane_ring> rings, double x, double y, bool even_odd) {
    double nearest_sq = std::numeric_limits<double>::infinity();
    for (const Plane_ring& ring : rings) {
        const size_t n = ring.size();
        if (n == 0) continue;
        for (size_t i = 0, j = n - 1; i < n; j = i++) nearest_sq = std::min(nearest_sq, segment_distance_sq(x, y, ring[j], ring[i]));
    }
    if (!std::isfinite(nearest_sq)) return -std::numeric_limits<double>::infinity();
    const double d = std::sqrt(nearest_sq);
    return point_in_rings(rings, x, y, even_odd) ? d : -d;
}

std::optional<Plane_point> pole_of_inaccessibility(std::span<const Plane_ring> rings, const Plane_box& box,
                                                   bool even_odd, double precision) {
    const double width = box.x1 - box.x0, height = box.y1 - box.y0;
    if (box.empty() || !(width > 0.0) || !(height > 0.0)) return std::nullopt;
    // The box's edges bound the area too: a label must lie inside both.
    auto cell_at = [&](double x, double y, double half) {
        const double to_box = std::min(std::min(x - box.x0, box.x1 - x), std::min(y - box.y0, box.y1 - y));
        return Cell{x, y, half, std::min(signed_distance_to_rings(rings, x, y, even_odd), to_box)};
    };

    std::priority_queue<Cell, std::vector<Cell>, By_potential> queue;
    // Square cells covering the box, as many as its aspect needs (capped so
    // that a sliver of a box does not eat the budget at the start).
    double side = std::min(width, height);
    side = std::max(side, std::max(width, height) / (cell_budget / 4));
    int examined = 0;
    for (double x = box.x0; x < box.x1 && examined < cell_budget; x += side)
        for (double y = box.y0; y < box.y1 && examined < cell_budget; y += side, ++examined)
            queue.push(cell_at(x + side / 2, y + side / 2, side / 2));

    Cell best = cell_at(box.x0 + width / 2, box.y0 + height / 2, 0.0);
    ++examined;
    while (!queue.empty()) {
        const Cell cell = queue.top();
        queue.pop();
        const bool in_box = cell.x >= box.x0 && cell.x <= box.x1 && cell.y >= box.y0 && cell.y <= box.y1;
        if (in_box && cell.distance > best.distance) best = cell;
        // Nothing in this cell can beat the best by more than the precision.
        if (cell.best_inside() - best.distance <= precision) continue;
        if (examined + 4 > cell_budget) continue;
        const double h = cell.half / 2;
        queue.push(cell_at(cell.x - h, cell.y - h, h));
        queue.push(cell_at(cell.x + h, cell.y - h, h));
        queue.push(cell_at(cell.x - h, cell.y + h, h));
        queue.push(cell_at(cell.x + h, cell.y + h, h));
        examined += 4;
    }
    if (!(best.distance > 0.0)) return std::nullopt;
    return Plane_point{best.x, best.y};
}

}  // namespace navcore
