/*
 * Builds key points, either from their full field list or for a route from geographic points given
 * in degrees. Each route point is converted to radians and projected to map coordinates. The first
 * point is marked as start, the last as finish and any others as via, and all of them get the same
 * fixed hint values.
 */
#include "navcore/router/key_point.h"

#include <cmath>
#include <numbers>

#include "navcore/assert.h"

namespace navcore {

// Only the low byte of flags is kept, and it becomes heading_valid; higher bits are dropped.
Key_point::Key_point(int32_t x_value, int32_t y_value, float heading_value, uint32_t param1, uint32_t flags,
                     int32_t kind_value, int32_t param2, uint8_t param3, int32_t param4, uint8_t relink_value)
    : x(x_value),
      y(y_value),
      heading(heading_value),
      hint_param1(param1),
      heading_valid(uint8_t(flags & 0xFF)),
      kind(kind_value),
      hint_param2(param2),
      hint_param3(param3),
      hint_param4(param4),
      relink(relink_value) {}

std::vector<Key_point> new_route_key_points(const std::vector<Geo_point>& points_deg) {
    std::vector<Key_point> out;
    out.reserve(points_deg.size());
    constexpr double to_rad = std::numbers::pi / 180;
    for (size_t i = 0; i < points_deg.size(); ++i) {
        // Projection failure is treated as a broken precondition and is caught by the assert
        // below, not by skipping the point.
        std::optional<Map_point> p = geo_to_map_point_checked(points_deg[i].lon * to_rad, points_deg[i].lat * to_rad);
        NAVCORE_ASSERT(p.has_value());
        // Because i == 0 is tested first, a single-point route yields one start and no finish; two
        // points yield start then finish.
        int32_t kind = i == 0 ? Key_point::start : i + 1 == points_deg.size() ? Key_point::finish : Key_point::via;
        out.emplace_back(p->x, p->y, 0.0f, 0u, 0u, kind, 1000, uint8_t(0), -1, uint8_t(0));
    }
    return out;
}

}  // namespace navcore
