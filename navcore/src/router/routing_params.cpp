/*
 * Holds the process-wide routing parameters and turns a preference between 0 and 1 into distance
 * and time weights that sum to 255.
 */
#include "navcore/router/routing_params.h"

#include <cmath>

#include "navcore/router/layer_weight_table.h"

namespace navcore {

Routing_params& routing_params() {
    static Routing_params params;
    return params;
}

void set_weights_from_preference(float preference) {
    float p = preference;
    if (!(p >= 0.0f)) p = 0.0f;  // NaN too
    if (p > 1.0f) p = 1.0f;
    // Example: 0.5 gives trunc(127.50026) = 127 for distance and 128 for time. The small addend
    // lets 1.0 reach 255.
    float scaled = std::trunc((p + 0.000001f) * 255.0f);
    uint32_t distance = scaled >= 255.0f ? 255u : uint32_t(scaled);
    routing_params().distance_weight = distance;
    routing_params().time_weight = 255 - distance;
}

void reset_routing_globals() {
    routing_params() = Routing_params{};
    Layer_weight_table::instance().resize(0);
}

}  // namespace navcore
