#pragma once
// Route_hint: the link of a position to the road network and, once a route
// exists, to that route: the position with its map-matching data, where
// its projection lies along the route, how far from it, the route (weakly:
// a hint never keeps an old route alive) and the road piece it lies on.
// A value type: copies count their references; a copy of a hint that
// shares the road piece leaves that piece's count as it was.
#include <cstdint>
#include <vector>

#include "navcore/location_data.h"
#include "navcore/router/edge_geometry.h"
#include "navcore/shared_ptr.h"

namespace navcore {

struct Route;

struct Route_hint {
    uint8_t valid = 0;
    Location_data location;
    double start_offset = 0, end_offset = 0;  // metres along the route
    double norm_distance = 0;  // metres from the position to its road or route
    // 1 in a default hint and in hints the hint search makes.
    uint8_t search_flag = 1;
    uint8_t on_route = 0;
    Weak_ptr<Route> route;
    // Declared last: released first when the hint goes.
    Shared_ptr<Edge_geometry> road_piece;

    Route_hint() = default;
    // A linked hint: both offsets at `offset`.
    Route_hint(const Location_data& location, double offset, double norm_distance, uint8_t search_flag,
               uint8_t on_route, const Weak_ptr<Route>& route, const Shared_ptr<Edge_geometry>& road_piece);

    double mean_offset() const { return (start_offset + end_offset) / 2; }
    // 0 within [start_offset, end_offset], else metres to the nearer end.
    double offset_distance(double offset) const;

    // The plain fields only: two hints of one position on different route
    // objects are the same position.
    friend bool operator==(const Route_hint& a, const Route_hint& b);
};

// Nearest to `offset` first; hints equally near keep their order.
void sort_hints_by_offset_distance(std::vector<Route_hint>& hints, double offset);

}  // namespace navcore
