#pragma once
// Route requests: the work items that compute a route (a new route, a
// recalculation, a reroute) and the one that removes it, run on the route
// manager's queue.
#include <cstdint>
#include <string>
#include <vector>

#include "navcore/router/key_point.h"
#include "navcore/router/router.h"
#include "navcore/router/work_item.h"

namespace navcore {

class Route_request_base : public Work_item {
public:
    // Failure codes reported through notify_error.
    static constexpr int32_t code_exception = 1;
    static constexpr int32_t code_empty_route = 2;
    static constexpr int32_t code_no_map = 3;
    static constexpr int32_t code_no_hints = 4;
    static constexpr int32_t code_route_exception = 5;
    // A point lies off the routing map (farther than the link radius from
    // every road of it); the message names the point.
    static constexpr int32_t code_point_off_map = 6;

    Route_request_base(std::vector<Key_point> key_points, bool enable_partial_reroute, bool flush_first_leg,
                       bool keep_position, int32_t kind, int32_t priority);

    int32_t kind() const override { return kind_; }
    int32_t priority() const override { return priority_; }
    // A map must be open, and key points given or a route made before.
    bool should_run(int32_t& code, std::string& message) override;
    // Links the points, applies the strategy, routes and hands the route
    // over; failures are reported, never thrown, except those of linking
    // and applying (the queue reports them with code 1).
    bool handle(Work_queue& queue) override;

    std::vector<Key_point> key_points;
    bool enable_partial_reroute;
    bool flush_first_leg;
    bool keep_position;
    std::vector<Route_edge> route_edges;

private:
    int32_t kind_, priority_;
};

// A new route through the user's points (kind 1, priority 2).
Shared_ptr<Route_request_base> make_new_route_request(std::vector<Key_point> key_points);
// The route again through the router's last key points (kind 2, priority 1).
Shared_ptr<Route_request_base> make_recalculation_request();
// Guidance's reroute from the current position on (kind 2, priority 1).
Shared_ptr<Route_request_base> make_reroute_request(std::vector<Key_point> key_points);

// Drops the current route everywhere (kind 3, priority 3).
class Remove_route_request : public Work_item {
public:
    int32_t kind() const override { return 3; }
    int32_t priority() const override { return 3; }
    bool should_run(int32_t&, std::string&) override { return true; }
    bool handle(Work_queue& queue) override;
    // Nothing is reported besides started and finished.
    void notify_progress(int32_t, double) override {}
    void started() override {}
    void notify_error(int32_t, const std::string&) override {}
};

}  // namespace navcore
