#include "navcore/route_nav_fix.h"

#include "navcore/store2/map_objects.h"
#include "platform/clock.h"

namespace navcore {

void Route_nav_fix::update_route(bool, const Shared_ptr<Route>&) {}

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

Route_hint Route_nav_fix::get_current_hint() {
    Unique_lock lock(hint_mutex_);
    return current_hint_;
}

void Route_nav_fix::set_current_hint(const Route_hint& hint) {
    Unique_lock lock(hint_mutex_);
    current_hint_ = hint;
}

void Route_nav_fix::add_listener(const Shared_ptr<Route_nav_fix_listener>& listener) {
    Unique_lock lock(listener_mutex_);
    listeners_.insert(listener);
}

void Route_nav_fix::remove_listener(const Shared_ptr<Route_nav_fix_listener>& listener) {
    Unique_lock lock(listener_mutex_);
    listeners_.erase(listener);
}

void Route_nav_fix::notify_listeners(const Key_point& point, const Route_point_progress& progress) {
    Unique_lock lock(listener_mutex_);
    for (const Shared_ptr<Route_nav_fix_listener>& listener : listeners_) listener->notify(point, progress);
}

}  // namespace navcore
