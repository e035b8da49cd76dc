#pragma once
// The route manager: the work queue of route work and its thread
// "RouteManager", the routing strategies (router properties) under
// props_lock, the routing map (the pending slot map opening sets, the slot
// the router was last moved to) and the current route under the queue's
// lock. shutdown ends the thread, so that the process's final wait for its
// threads never waits for it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "navcore/mutex.h"
#include "navcore/router/route.h"
#include "navcore/router/router_props.h"
#include "navcore/router/traffic_reroute.h"
#include "navcore/router/work_queue.h"
#include "navcore/shared_ptr.h"
#include "platform/handle.h"

namespace navcore {

class Route_guidance;
class Route_display;
class Router_route_listener;

class Route_manager : public Work_queue, public Reroute_queue {
public:
    using Work_queue::send;
    // How shutdown waits for its stop item to have run (at most `ms`).
    using Stop_wait = std::function<bool(Work_item& stop_item, uint32_t ms)>;

    // Loads the strategies from the props files of `props_folder` (a device
    // path; empty: the program folder), then starts "RouteManager" (unless
    // `start_thread` is false: the owner then runs step itself).
    explicit Route_manager(const std::string& props_folder = "", bool start_thread = true);
    // Shuts down when that has not happened.
    ~Route_manager() override;
    Route_manager(const Route_manager&) = delete;
    Route_manager& operator=(const Route_manager&) = delete;

    // Asks the running item to abort, queues the stop item (priority -1),
    // waits up to 1000 ms for the thread and sets the stopped flag; later
    // calls do nothing.
    void shutdown();
    void set_stop_wait(Stop_wait wait) { stop_wait_ = std::move(wait); }
    platform::Handle thread() const { return thread_; }
    // True while "RouteManager" runs.
    bool thread_running() const { return thread_live_.load(std::memory_order_acquire); }

    // Guards the routing properties and the map database that routes are
    // made on.
    CMutex props_lock;
    // The pager slot of the routing map; 0 while none is open. Written
    // under props_lock.
    uint32_t map_db() const { return map_db_.load(std::memory_order_acquire); }
    void set_map_db(uint32_t db_slot) { map_db_.store(db_slot, std::memory_order_release); }
    // The slot the router was last moved to.
    uint32_t applied_db() const { return applied_db_.load(std::memory_order_acquire); }
    void set_applied_db(uint32_t db_slot) { applied_db_.store(db_slot, std::memory_order_release); }

    // Under props_lock: false unless the environment has a router, a map is
    // open and the pending routing database is open; a pending database
    // other than the applied one moves the router to it (its graph search
    // rebuilt) and reads the strategies again, keeping the current choices.
    bool update_routing_db();

    // Guidance, route following and the map display, as the engine host
    // installs them; requests skip what is not installed.
    void set_guidance(Shared_ptr<Route_guidance> guidance);
    void set_route_follower(Shared_ptr<Router_route_listener> follower);
    void set_display(Shared_ptr<Route_display> display);
    Shared_ptr<Route_guidance> guidance();
    Shared_ptr<Router_route_listener> route_follower();
    Shared_ptr<Route_display> display();

    // A copy of the router properties, taken under props_lock.
    Router_props get_router_props();
    // Installs `props`; with `keep`, the current strategy and option values
    // carry over where the new props still offer them.
    void update_router_props(Router_props props, bool keep);
    // Reads the ".routes" files of the props folder again (keep).
    void reload_router_props();
    // Applies the router properties to `router` under props_lock; a route
    // request does this for every route, and a copy of the strategies for
    // each would cost more than the search of a short route.
    void apply_router_props(Router& router);
    // Makes `strategy` the current one when the props offer it; false (and
    // nothing changed) when they do not.
    bool select_strategy(const std::string& strategy);

    // New traffic: a recalculation of the current route is queued.
    bool has_current_route() override { return bool(get_route()); }
    void send(const Reroute_request& request) override;

    // The current route, under the queue's lock.
    Shared_ptr<Route> get_route() const;
    void set_current_route(const Shared_ptr<Route>& route);

    // The strategies of the props files in `folder` (a device path) whose
    // extension is `extension` (letter case ignored; hidden files left out;
    // in name order), then the built-in strategy. An unparsable file is
    // logged and skipped; an unreadable one ends the reading, keeping what
    // was read.
    static Router_props read_props(const std::string& folder, const std::string& extension);
    // What a manager made without a folder of its own (the program's) loads:
    // the ".routes" files of the program folder.
    static Router_props read_program_props();

protected:
    void on_abort_requested() override;
    void on_item_finished() override;

private:
    static int run(void* self);

    std::string props_folder_;
    Router_props props_;
    Shared_ptr<Route> current_route_;
    std::atomic<uint32_t> map_db_{0};
    std::atomic<uint32_t> applied_db_{0};
    platform::Handle thread_ = nullptr;
    std::atomic<bool> thread_live_{false};
    std::atomic<long> thread_id_{0};  // the kernel id of the running thread
    std::atomic<bool> shut_down_{false};
    Stop_wait stop_wait_;
    Shared_ptr<Route_guidance> guidance_;
    Shared_ptr<Router_route_listener> follower_;
    Shared_ptr<Route_display> display_;
};

}  // namespace navcore
