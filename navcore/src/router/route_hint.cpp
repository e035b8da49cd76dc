/*
 * Constructs route hints and measures and orders them. A new hint spans a single offset.
 * offset_distance measures how far an offset lies outside a hint's start-end span.
 * sort_hints_by_offset_distance orders hints by that measure and keeps ties in their input order.
 */
#include "navcore/router/route_hint.h"

#include <algorithm>
#include <cmath>

namespace navcore {

Route_hint::Route_hint(const Location_data& loc, double offset, double norm, uint8_t flag, uint8_t on,
                       const Weak_ptr<Route>& r, const Shared_ptr<Edge_geometry>& piece)
    : valid(1),
      location(loc),
      start_offset(offset),
      end_offset(offset),
      norm_distance(norm),
      search_flag(flag),
      on_route(on),
      route(r),
      road_piece(piece) {}

double Route_hint::offset_distance(double offset) const {
    if (start_offset <= offset && offset <= end_offset) return 0;
    // Outside the span the nearer end counts. For example, span 10..30 with offset 42 gives
    // min(12, 32) = 12.
    return std::min(std::fabs(end_offset - offset), std::fabs(offset - start_offset));
}

// Equality ignores route and road_piece.
bool operator==(const Route_hint& a, const Route_hint& b) {
    return a.valid == b.valid && a.location == b.location && a.start_offset == b.start_offset &&
           a.end_offset == b.end_offset && a.norm_distance == b.norm_distance && a.search_flag == b.search_flag &&
           a.on_route == b.on_route;
}

void sort_hints_by_offset_distance(std::vector<Route_hint>& hints, double offset) {
    std::stable_sort(hints.begin(), hints.end(), [offset](const Route_hint& a, const Route_hint& b) {
        return a.offset_distance(offset) < b.offset_distance(offset);
    });
}

}  // namespace navcore
