#pragma once
// Route_nav_fix: route guidance's route-following state. It keeps a record
// of recent map-matched positions, newest first, each with the path (edge)
// it was matched to and the tick it was recorded at, which other threads
// ask which named street the vehicle was last on; the current position,
// which the GPS thread writes and guidance, the renderer and rerouting
// read as copies; and the listeners told of route point progress.
//
// Locks: the history lock before the hint and listener locks. Listeners
// are called with the listener lock held, on the notifying thread.
#include <cstdint>
#include <deque>
#include <functional>
#include <set>

#include "navcore/named_mutex.h"
#include "navcore/router/key_point.h"
#include "navcore/router/route_hint.h"
#include "navcore/router/router_route_listener.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

class Map_objects;

// Where the vehicle stands to a route point: state 0 unknown, 1 ahead,
// 2 at it, 3 passed; distance in metres along the route (the point's
// offset less the vehicle's).
struct Route_point_progress {
    int32_t state = 0;
    double distance = 0;
    friend bool operator==(const Route_point_progress&, const Route_point_progress&) = default;
};

// Implemented by whoever follows route point progress (the routing
// controller).
class Route_nav_fix_listener {
public:
    virtual ~Route_nav_fix_listener() = default;
    virtual void notify(const Key_point& point, const Route_point_progress& progress) = 0;
};

class Route_nav_fix : public Router_route_listener {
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

    // The router's news of a route (empty: the route is gone). Route
    // following does not follow routes yet: nothing to do.
    void update_route(bool reset_position, const Shared_ptr<Route>& route) override;

    // The current position, as a copy taken under the hint lock.
    Route_hint get_current_hint();
    void set_current_hint(const Route_hint& hint);

    // Listeners in the set's order (by address); each is told once even
    // when added twice.
    void add_listener(const Shared_ptr<Route_nav_fix_listener>& listener);
    void remove_listener(const Shared_ptr<Route_nav_fix_listener>& listener);
    // Calls every listener under the listener lock; a null listener fails
    // "px != 0".
    void notify_listeners(const Key_point& point, const Route_point_progress& progress);

private:
    struct Entry {
        obj_id edge;
        int64_t tick_ms;
    };

    Clock clock_;
    size_t capacity_;
    Named_mutex mutex_{"Route_nav_fix::history"};
    std::deque<Entry> history_;

    Named_mutex hint_mutex_{"Route_nav_fix::hint"};
    Route_hint current_hint_;
    Named_mutex listener_mutex_{"Route_nav_fix::listeners"};
    std::set<Shared_ptr<Route_nav_fix_listener>> listeners_;
};

}  // namespace navcore
