#pragma once
// Path_edge: one driven graph edge of a found route, in driving order, with
// the search costs and key point indices of the vertices it joins. The
// first and last records are the edges that hold the start and the finish.
#include <cstdint>
#include <vector>

#include "navcore/store2/obj_id.h"

namespace navcore {

struct Path_edge {
    obj_id road_id = 0;  // stamped
    uint32_t edge_index = 0;
    uint32_t from_vertex = 0;
    uint32_t from_wsum = 0;
    int32_t from_hint_index = -1;
    uint32_t to_vertex = 0;
    uint32_t to_wsum = 0;
    int32_t to_hint_index = -1;
    uint8_t direction = 0;
    double length = 0;  // metres
    // The key point of this record: 0 for the first, else from_hint_index.
    int32_t hint_index = -1;
    friend bool operator==(const Path_edge&, const Path_edge&) = default;
};

using Path_records = std::vector<Path_edge>;

}  // namespace navcore
