#include "navcore/route_nav_fix.h"

#include "navcore/store2/map_objects.h"
#include "platform/clock.h"

namespace navcore {

Route_nav_fix::Route_nav_fix(Clock clock, size_t capacity)
    : clock_(clock ? std::move(clock) : Clock(platform::tick_count_ms)), capacity_(capacity ? capacity : 1) {}

void Route_nav_fix::record(obj_id edge) { record_at(edge, clock_()); }

void Route_nav_fix::record_at(obj_id edge, int64_t tick_ms) {
    Unique_lock lock(mutex_);
    history_.push_front({edge, tick_ms});
    if (history_.size() > capacity_) history_.pop_back();
}

obj_id Route_nav_fix::find_last_named_edge(double max_age_s, Map_objects& objects) {
    Unique_lock lock(mutex_);
    int64_t now = clock_();
    for (const Entry& entry : history_) {
        if (max_age_s != 0 && double((now - entry.tick_ms) / 1000) >= max_age_s) break;
        if (entry.edge == invalid_obj_id || obj_type(entry.edge) != o_path) continue;
        const Map_path& path = objects.get_path(entry.edge);
        if (!path.names.empty() && path.first_hier_link != invalid_obj_id) return entry.edge;
    }
    return invalid_obj_id;
}

}  // namespace navcore
