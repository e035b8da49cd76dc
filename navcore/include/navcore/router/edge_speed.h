#pragma once
// Speeds and costs of graph edges, in integers. An edge's time factor
// (128 / speed in m/s, 255 for an edge that cannot be driven) is computed
// once from its base speed and the current jam table's record for its
// direction, and kept in the page buffer until the speeds are reset.
#include <cstdint>

#include "navcore/router/edge_ref.h"
#include "navcore/store2/jam_table.h"

namespace navcore {

// The time factor of an edge of base speed `base` (m/s) with the jam
// record of its direction (`jams` may be null).
uint8_t compute_time_factor(uint8_t base, const Jam_table* jams, uint64_t source_id, uint8_t direction);

// Computes the factor with the published jam table unless the edge has it
// already, marks it known and returns it.
uint8_t edge_time_factor(Edge_ref edge);
// 128 / max(time factor, 1): the speed a route record shows.
uint32_t edge_speed(Edge_ref edge);
// The time part of the edge's cost: travel time in seconds (rounded) plus
// `added_time`, scaled by the layer weight and the time weight.
uint32_t edge_cost(Edge_ref edge, uint32_t added_time);

}  // namespace navcore
