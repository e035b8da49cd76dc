#pragma once
// Route_nav_fix: route guidance's record of recent map-matched positions,
// newest first, each with the path (edge) it was matched to and the tick it
// was recorded at. Other threads ask it which named street the vehicle was
// last on; every access takes the history lock.
#include <cstdint>
#include <deque>
#include <functional>

#include "navcore/named_mutex.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

class Map_objects;

class Route_nav_fix {
public:
    using Clock = std::function<int64_t()>;  // milliseconds, monotonic

    // The history keeps the newest `capacity` positions.
    explicit Route_nav_fix(Clock clock = nullptr, size_t capacity = 64);

    // Records a position matched to `edge` (a path id; 0: off the map),
    // now or at an earlier tick.
    void record(obj_id edge);
    void record_at(obj_id edge, int64_t tick_ms);

    // The edge of the newest position that lies on a path with a name and
    // a first hierarchy link. With a maximum age other than 0 the walk
    // stops at the first position at least that many whole seconds old.
    // 0 when there is none.
    obj_id find_last_named_edge(double max_age_s, Map_objects& objects);

private:
    struct Entry {
        obj_id edge;
        int64_t tick_ms;
    };

    Clock clock_;
    size_t capacity_;
    Named_mutex mutex_{"Route_nav_fix::history"};
    std::deque<Entry> history_;
};

}  // namespace navcore
