#pragma once
// Location_history: the map-matched fixes of the last minutes, newest
// first, each a Route_hint with its location. Route following appends to
// it and purges it on every fix (on the GPS thread); the lookups find the
// newest entry that meets a condition within an age limit.
//
// The history lock is `lock`. Every operation but the constructor expects
// the caller to hold it; pointers returned stay valid only while it is held.
//
// Ages are the clock's "now" minus an entry's location.time, as unsigned
// 32-bit milliseconds (tick counts wrap).
#include <cstdint>
#include <deque>
#include <functional>

#include "navcore/named_mutex.h"
#include "navcore/router/route_hint.h"
#include "navcore/shared_ptr.h"

namespace navcore {

class Map_objects;
struct Route;

struct Speed_multipliers {
    double speed_limit_mult = 1.0;
    double predicted_speed_mult = 1.0;
};

class Location_history {
public:
    using Clock = std::function<int64_t()>;  // milliseconds

    explicit Location_history(Clock clock);

    Named_mutex lock{"Location_history::lock"};

    // Lookups from the newest entry. With a maximum age other than 0 the
    // walk stops, unexamined, at the first entry at least that many whole
    // seconds old.
    const Route_hint* find_recent_reliable(double max_age_s) const;
    // Matched with edge speeds, on a path with names and a first street
    // reference (read through `objects`).
    const Route_hint* find_recent_named(double max_age_s, Map_objects& objects) const;
    const Route_hint* find_recent_course_valid(double max_age_s) const;
    // Linked to a route, on it, within `threshold_m` of it.
    const Route_hint* find_recent_near_route(double threshold_m, double max_age_s) const;

    void push_front(const Route_hint& hint);
    // The history must not be empty.
    void replace_newest(const Route_hint& hint);
    // A default hint when the history is empty.
    Route_hint newest_or_empty() const;

    // The driver's speed against the roads' speeds and against the traffic
    // speeds over the last `window_s` seconds: the mean ratio of samples at
    // 5 km/h or more, blended with 250 virtual samples of ratio 1.
    Speed_multipliers speed_multipliers(double window_s) const;

    // Removes the entries at least `max_age_s` whole seconds old and every
    // entry after them; younger entries linked to a route other than
    // `route` keep only their location. Logs and returns the count left.
    size_t purge(double max_age_s, const Shared_ptr<Route>& route);

    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    const Route_hint& operator[](size_t i) const { return entries_[i]; }
    void clear() { entries_.clear(); }

private:
    uint32_t age_ms(const Route_hint& entry) const;
    template <class Condition>
    const Route_hint* find_recent(double max_age_s, Condition condition) const;

    Clock clock_;
    std::deque<Route_hint> entries_;
};

}  // namespace navcore
