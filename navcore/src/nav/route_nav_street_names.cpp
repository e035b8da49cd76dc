// Route_nav's street names along the route: the named road the rules
// announce next, skipping unnamed roads and the name the driver is on.
#include <cmath>

#include "navcore/route_nav.h"
#include "navcore/street_name.h"
#include "platform/log.h"

namespace navcore {

obj_id Route_nav::find_prev_named_edge(int32_t kp, int32_t budget_m) const {
    const int32_t n = int32_t(manoeuvres.size());
    int32_t budget = budget_m;
    // From the road into kp on: the budget is tested before each road.
    for (int32_t j = kp - 1; budget >= 0 && j >= 0 && j < n; ++j) {
        const Manoeuvre& m = manoeuvres[size_t(j)];
        if (!street_name(m.path_id).empty()) return m.path_id;
        budget = int32_t(std::trunc(double(budget) - m.length));
    }
    platform::log_printf("Route_nav::find_prev_named_edge(): no named edge found");
    return 0;
}

obj_id Route_nav::find_next_named_edge(int32_t kp, int32_t covered_m, int32_t budget_m,
                                       const String& ignored_name) const {
    if (kp < 0 || int64_t(covered_m) + budget_m < 0) return 0;
    const int32_t n = int32_t(manoeuvres.size());
    int32_t remaining = int32_t(int64_t(covered_m) + budget_m);
    obj_id result = 0;
    for (int32_t j = kp; j < n; ++j) {
        const Manoeuvre& m = manoeuvres[size_t(j)];
        const String name = street_name(m.path_id);
        if (!name.empty()) {
            if (ignored_name.empty() || name != ignored_name) return m.path_id;
            result = m.path_id;  // the same street goes on: the last one within reach
        }
        remaining = int32_t(std::trunc(double(remaining) - m.length));
        if (remaining < 0) break;
    }
    if (result == 0) platform::log_printf("Route_nav::find_next_named_edge(): no named edge found within %d", budget_m);
    return result;
}

std::pair<String, obj_id> Route_nav::find_next_street_name(int32_t kp, int32_t budget_m) {
    Mutex_guard guard(route_lock);
    const obj_id prev = find_prev_named_edge(kp, budget_m);
    const String ignored = street_name(prev);
    const obj_id next = find_next_named_edge(kp, 0, budget_m, ignored);
    return {street_name(next), next};
}

}  // namespace navcore
