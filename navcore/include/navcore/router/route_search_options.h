#pragma once
// The search parameters a routing strategy sets on the router; handed
// unchanged to the graph search.
#include <cstdint>

namespace navcore {

struct Route_search_options {
    float time_distance_preference = 0.5f;
    int32_t uturn_multiplier = 1;
    int32_t uturn_added_time = 0;
    int32_t uturn_added_distance = 0;
    bool allow_prohibited_uturns = false;
};

}  // namespace navcore
