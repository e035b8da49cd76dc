#pragma once
// Route_segment: one driven road piece of a computed route.
#include <cstdint>

#include "navcore/router/edge_geometry.h"
#include "navcore/shared_ptr.h"

namespace navcore {

struct Route_segment {
    Shared_ptr<Edge_geometry> path;
    double start = 0;  // metres from the route's start to this piece
    uint8_t direction = 0;  // of the driven graph edge
    int32_t hint_index = -1;  // the key point on this piece; -1 none
    uint32_t edge_index = 0;  // the driven graph edge
};

}  // namespace navcore
