#pragma once
// Routing parameters shared by every graph search of the process: the
// time/distance weights (always summing to 255), the layer of "road ipm"
// and the jam table whose speeds edges take. The router front writes them
// before each route computation on the routing thread; searches read them.
#include <cstdint>

#include "navcore/shared_ptr.h"
#include "navcore/store2/jam_table.h"

namespace navcore {

// The time factor of an edge that cannot be driven.
constexpr uint32_t no_speed_factor = 255;
constexpr uint32_t no_layer = 0xFFFFFFFF;

struct Routing_params {
    uint32_t distance_weight = 255;
    uint32_t time_weight = 0;
    uint32_t ipm_layer_id = no_layer;
    // Null: edges take their base speeds.
    Shared_ptr<Jam_table> jam_table;
};

Routing_params& routing_params();

// From the strategy's time/distance preference p in 0..1 (single
// precision): distance weight trunc((p + 0.000001) x 255), at most 255;
// time weight the rest of 255. Values outside 0..1 are taken as the
// nearest end.
void set_weights_from_preference(float preference);

// Empties the layer table and restores the parameters' first values (for
// tests, which share one process).
void reset_routing_globals();

}  // namespace navcore
