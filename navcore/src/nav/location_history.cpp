/*
 * Keeps a newest-first deque of Route_hint entries, each carrying a Location_data. An entry's age
 * is the injected clock minus the location's time stamp. The find_recent_* queries walk from the
 * newest entry, return the first one that matches, and stop at the first one that is too old.
 * speed_multipliers averages the driver's speed against road and jam speeds within a window. purge
 * trims old entries and strips route links that point elsewhere.
 */
#include "navcore/location_history.h"

#include "navcore/assert.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/map_path.h"
#include "platform/log.h"

namespace navcore {
namespace {

// 5 km/h: slower samples say nothing about the driver's pace.
constexpr double min_sample_speed = 1.3888888888888888;
// Virtual samples of ratio 1 that the observed ratios are blended with.
constexpr double virtual_samples = 250.0;

}  // namespace

Location_history::Location_history(Clock clock) : clock_(std::move(clock)) {}

uint32_t Location_history::age_ms(const Route_hint& entry) const {
    // Unsigned 32-bit subtraction, so a tick count that has wrapped still gives the right age, for
    // ages under about 49.7 days.
    return uint32_t(clock_()) - entry.location.time;
}

template <class Condition>
const Route_hint* Location_history::find_recent(double max_age_s, Condition condition) const {
    for (const Route_hint& entry : entries_) {
        // A max_age_s of 0 means no age limit. The age is cut to whole seconds first: 2999 ms
        // counts as 2 s and passes a limit of 3. Returning at the first old entry relies on ages
        // not decreasing toward the back.
        if (max_age_s != 0 && double(age_ms(entry) / 1000) >= max_age_s) return nullptr;
        if (condition(entry)) return &entry;
    }
    return nullptr;
}

const Route_hint* Location_history::find_recent_reliable(double max_age_s) const {
    return find_recent(max_age_s, [](const Route_hint& e) { return (e.location.flags & Location_data::reliable) != 0; });
}

const Route_hint* Location_history::find_recent_named(double max_age_s, Map_objects& objects) const {
    return find_recent(max_age_s, [&objects](const Route_hint& e) {
        // Entries without edge speeds or without a matched edge never qualify.
        if (!(e.location.flags & Location_data::edge_speeds_assigned) || e.location.edge_id == invalid_obj_id)
            return false;
        const Map_path& path = objects.get_path(e.location.edge_id);
        // The matched path must have at least one name and a hierarchy link.
        return !path.names.empty() && path.first_hier_link != invalid_obj_id;
    });
}

const Route_hint* Location_history::find_recent_course_valid(double max_age_s) const {
    return find_recent(max_age_s,
                       [](const Route_hint& e) { return (e.location.flags & Location_data::course_valid) != 0; });
}

const Route_hint* Location_history::find_recent_near_route(double threshold_m, double max_age_s) const {
    return find_recent(max_age_s, [threshold_m](const Route_hint& e) {
        return e.valid && e.on_route && e.norm_distance <= threshold_m;
    });
}

void Location_history::push_front(const Route_hint& hint) { entries_.push_front(hint); }

void Location_history::replace_newest(const Route_hint& hint) {
    // Precondition: at least one entry.
    NAVCORE_ASSERT(!entries_.empty());
    entries_.front() = hint;
}

Route_hint Location_history::newest_or_empty() const { return entries_.empty() ? Route_hint() : entries_.front(); }

Speed_multipliers Location_history::speed_multipliers(double window_s) const {
    double sum_road = 0, sum_jam = 0;
    int n_road = 0, n_jam = 0;
    for (const Route_hint& entry : entries_) {
        // break, not continue: everything after the first entry outside the window counts as
        // older.
        if (double(age_ms(entry)) >= window_s * 1000.0) break;
        const Location_data& l = entry.location;
        // Samples slower than 5 km/h, or without edge speeds, are left out.
        if (!(l.flags & Location_data::edge_speeds_assigned) || l.speed < min_sample_speed) continue;
        // A zero road or jam speed is skipped rather than divided by.
        if (l.road_speed != 0) {
            sum_road += l.speed / l.road_speed;
            ++n_road;
        }
        if (l.jam_speed != 0) {
            sum_jam += l.speed / l.jam_speed;
            ++n_jam;
        }
    }
    // Each ratio is blended with 250 virtual samples of 1. Ten samples of 1.2 give
    // (12+250)/(10+250), about 1.0077; with no samples both multipliers are exactly 1.
    return {(sum_road + virtual_samples) / (n_road + virtual_samples),
            (sum_jam + virtual_samples) / (n_jam + virtual_samples)};
}

// Keeps the leading run of entries younger than max_age_s and erases every entry from the first
// old one on. It returns how many remain.
size_t Location_history::purge(double max_age_s, const Shared_ptr<Route>& route) {
    size_t keep = 0;
    for (; keep < entries_.size(); ++keep) {
        Route_hint& entry = entries_[keep];
        // Whole-second age again, as in find_recent.
        if (!(double(age_ms(entry) / 1000) < max_age_s)) break;
        // An old route's link would keep offsets that mean nothing on the
        // new one; the position itself stays useful.
        if (entry.route.weak_count() == 0) continue;  // linked to no route
        // A link that has expired, or that points at another route, is cleared by resetting the
        // entry to a default hint that keeps only its location.
        Shared_ptr<Route> linked = entry.route.lock();
        if (!linked || linked.get() != route.get()) {
            Location_data location = entry.location;
            entry = Route_hint();
            entry.location = location;
        }
    }
    entries_.erase(entries_.begin() + std::ptrdiff_t(keep), entries_.end());
    platform::log_printf("Location_history::purge(max_age: %lf): %d items remain", max_age_s, int(entries_.size()));
    return entries_.size();
}

}  // namespace navcore
