#pragma once
// Route_nav_fix: route following. The GPS thread hands it every map-matched
// fix (update_gps_data); for each it keeps the location history, places
// the fix on the current route and publishes that position for guidance,
// tracks which route points are ahead, near or passed, keeps the route
// status the application shows, updates the current street name, and asks
// the route manager for a new route when the vehicle has left the route.
//
// Locks: the history lock before (one at a time) the hint, progress,
// status and listener locks, and before the route manager's queue lock.
// Guidance takes the hint lock alone, application readers the status lock
// alone.
//
// Every time it reads (the timers, the ages of history entries, the ticks
// of each fix) comes from its clock, so that tests can drive it.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "navcore/location_history.h"
#include "navcore/named_mutex.h"
#include "navcore/route_nav_fix_parameters.h"
#include "navcore/router/key_point.h"
#include "navcore/router/route_hint.h"
#include "navcore/router/router_route_listener.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

class Map_objects;
class MapFixedPos_t;
class Msg_sink_provider;
class Route_request_base;
class Street_name_sink;
struct Mm_edge;

// Where the vehicle stands to a route point: state 0 no link, 1 ahead,
// 2 near, 3 passed; distance in metres along the route (the point's
// offset less the vehicle's).
struct Route_point_progress {
    int32_t state = 0;
    double distance = 0;
    friend bool operator==(const Route_point_progress&, const Route_point_progress&) = default;
};

// What the application shows of the route: metres and seconds.
struct Route_status {
    double route_length = 0;
    double distance_driven = 0;
    double time_driven = 0;
    double remaining_distance = 0;
    double remaining_time = 0;
    friend bool operator==(const Route_status&, const Route_status&) = default;
};

// Implemented by whoever follows route point progress (the routing
// controller). Called on the GPS thread with route following's history and
// progress locks held: it must not wait for work that takes them (queue
// the work, or mark it pending, and return).
class Route_nav_fix_listener {
public:
    virtual ~Route_nav_fix_listener() = default;
    virtual void notify(const Key_point& point, const Route_point_progress& progress) = 0;
};

class Route_nav_fix : public Router_route_listener {
public:
    using Clock = std::function<int64_t()>;  // milliseconds, monotonic

    explicit Route_nav_fix(Clock clock = nullptr);
    ~Route_nav_fix() override;

    // One fix: its map point, compass heading (radians), speed (m/s),
    // reliability (positive: reliable) and accuracy, with the map matcher
    // and its current candidate (either may be null). Nothing happens
    // without an open map. An exception raised inside is reported quietly
    // once every lock is released, and the fix ends there. Virtual so that
    // tests can see what route following is handed.
    virtual void update_gps_data(int32_t x, int32_t y, double heading, double speed, double reliability, double accuracy,
                         const MapFixedPos_t* matched, const Mm_edge* candidate);

    // The router's news of a route (empty: the route is gone): the timers
    // start again, the route length is taken, the progress is forgotten;
    // with `reset_position` the status starts from zero.
    void update_route(bool reset_position, const Shared_ptr<Route>& route) override;

    // The edge of the newest fix on a street with a name (0: none); see
    // Location_history::find_recent_named. Takes the history lock.
    obj_id find_last_named_edge(double max_age_s, Map_objects& objects);

    // Records a fix matched to `edge` at `tick_ms` without any route work:
    // for tools and tests that need a history.
    void record_at(obj_id edge, int64_t tick_ms);

    // The status and the route point progress, copied under their locks.
    Route_status route_status();
    // Replaces the status, under its lock (tools and tests that need one
    // without driving a route).
    void set_route_status(const Route_status& status);
    std::vector<Route_point_progress> route_point_progress();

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

    // Takes the street-name sink of `provider` (null fails "px != 0").
    void msg_sink_connect(const Shared_ptr<Msg_sink_provider>& provider);
    Shared_ptr<Street_name_sink> street_name_sink() const { return street_name_sink_; }

    // The re-route request sent last (empty before the first).
    Shared_ptr<Route_request_base> pending_reroute_request();

    // The history; hold its lock while reading it.
    Location_history& history() { return history_; }
    // The parameters of the fix handled last (the defaults before any).
    const Route_nav_fix_parameters& parameters() const { return parameters_; }

    std::atomic<bool> reroute_enabled{true};
    std::atomic<int32_t> reroute_delay{2000};  // ms

private:
    void handle_fix(int32_t x, int32_t y, double heading, double speed, double reliability, double accuracy,
                    const MapFixedPos_t* matched, const Mm_edge* candidate);
    Route_hint match_to_route(const Shared_ptr<Route>& route, const Location_data& location, obj_id edge_id) const;
    void update_progress(const Route& route, const Route_hint& position);
    void update_status(const Shared_ptr<Route>& route, const Location_data& location, const Location_data& prev,
                       const Route_hint& position);
    void reroute(obj_id edge_id, uint8_t direction);
    // Whether a fix (matched to `edge_id`, or invalid_obj_id) can lie on
    // the routing map: not matched to a road of another map, and within
    // the link radius of the routing map's extent.
    bool on_routing_map(const Location_data& location, obj_id edge_id);
    void update_current_street_name(obj_id edge_id);
    void reset_timers();

    Clock clock_;
    Route_nav_fix_parameters parameters_;

    Named_mutex status_mutex_{"Route_nav_fix::status"};
    Route_status status_;
    Named_mutex progress_mutex_{"Route_nav_fix::progress"};
    std::vector<Route_point_progress> progress_;

    // Timers (ms) and the previous fix's tick; written on the GPS thread.
    int32_t rel_under_threshold_time_ = 0;
    int32_t rel_over_threshold_time_ = 0;
    int32_t course_valid_time_ = 0;
    int32_t over_reroute_threshold_time_ = 0;
    int32_t valid_non_route_fix_time_ = 0;
    int32_t last_update_ = 0;
    bool has_last_update_ = false;  // the first fix has dt 0
    int32_t dt_ = 0;
    int32_t reverse_movement_time_ = 0;
    int32_t unmatched_fix_time_ = 0;
    obj_id last_street_ = 0;

    // The routing map's extent (radians: west, south, east, north), read
    // once per routing map on the GPS thread.
    uint32_t routing_box_db_ = 0;
    std::array<double, 4> routing_box_{};

    Shared_ptr<Street_name_sink> street_name_sink_;
    Named_mutex reroute_mutex_{"Route_nav_fix::reroute"};
    Shared_ptr<Route_request_base> pending_reroute_;

    Named_mutex hint_mutex_{"Route_nav_fix::hint"};
    Route_hint current_hint_;
    Location_history history_;
    Named_mutex listener_mutex_{"Route_nav_fix::listeners"};
    std::set<Shared_ptr<Route_nav_fix_listener>> listeners_;
};

}  // namespace navcore
