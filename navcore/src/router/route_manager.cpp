/*
 * Runs route work items on a dedicated thread as a Work_queue. It also holds the router
 * properties, the current route and the guidance, follower and display listeners that requests
 * read. Properties, listeners and the applied routing database are guarded by props_lock, and the
 * current route by the queue's own lock. Shutdown aborts the running item, sends a stop item that
 * ends the thread's step loop and waits for it, then marks the queue stopped. The destructor runs
 * shutdown and waits for the thread before closing its handle.
 */
#include "navcore/router/route_manager.h"

#include "navcore/env.h"
#include "navcore/named_mutex.h"
#include "navcore/platform_info.h"
#include "navcore/router/route_guidance.h"
#include "navcore/router/route_request.h"
#include "navcore/router/router.h"
#include "navcore/router/router_route_listener.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "platform/wait.h"

namespace navcore {
namespace {

// Ends the queue's thread: its handle returns false.
class Stop_item final : public Work_item {
public:
    // should_run always accepts it; the queue's stop priority decides where it sits among pending
    // items.
    int32_t kind() const override { return 0; }
    int32_t priority() const override { return Work_queue::stop_priority; }
    bool should_run(int32_t&, std::string&) override { return true; }
    bool handle(Work_queue&) override { return false; }
};

}  // namespace

Route_manager::Route_manager(const std::string& props_folder, bool start_thread) : props_folder_(props_folder) {
    // Properties are loaded before any thread can read them.
    reload_router_props();
    if (!start_thread) return;
    // The thread starts last: everything it reads exists by then.
    thread_live_.store(true, std::memory_order_release);
    thread_ = platform::thread_create(&Route_manager::run, this, "RouteManager", 0, false);
    // On failure thread_ stays null, so shutdown and the priority hooks skip all thread work.
    if (!thread_) {
        thread_live_.store(false, std::memory_order_release);
        platform::log_printf("Route_manager: unable to start its thread");
    }
}

Route_manager::~Route_manager() {
    shutdown();
    // The stop item is done before its thread has left the queue's step:
    // the thread itself ends before the queue goes.
    // (Not when the thread itself lets go of the last reference.)
    if (thread_ && thread_id_.load(std::memory_order_acquire) != platform::current_thread_id())
        platform::wait_for(thread_, 1000);
    // A thread that outlived its wait still uses the object's queue: leave
    // its handle open rather than pull anything from under it.
    if (thread_ && !thread_running()) platform::close_handle(thread_);
}

int Route_manager::run(void* self) {
    auto* manager = static_cast<Route_manager*>(self);
    // Publishing the id lets the destructor tell whether it is running on this thread.
    manager->thread_id_.store(platform::current_thread_id(), std::memory_order_release);
    // step returns false once the stop item's handle has run.
    while (manager->step()) {
    }
    // Items sent after the stop item, before the stopped flag, never run.
    manager->drop_pending();
    manager->thread_live_.store(false, std::memory_order_release);
    return 0;
}

void Route_manager::shutdown() {
    // Only the first call does the work; later calls return at once.
    if (shut_down_.exchange(true, std::memory_order_acq_rel)) return;
    platform::log_printf("Route_manager::shutdown()");
    if (thread_) {
        // Asks the running item to abort so the stop item does not wait behind a long routing run.
        if (Shared_ptr<Work_item> running_item = running()) running_item->request_abort();
        Shared_ptr<Work_item> stop(new Stop_item);
        send(stop);
        // When stop_wait_ is set, it replaces the item's own one-second wait.
        bool ran = stop_wait_ ? stop_wait_(*stop, 1000) : stop->wait_done(1000);
        if (!ran) platform::log_printf("Route_manager::shutdown(): the stop item did not run in time");
    }
    // set_stopped runs even if the stop item timed out or there is no thread.
    set_stopped();
    platform::log_printf("Route_manager::shutdown(): done");
}

bool Route_manager::update_routing_db() {
    // Moving the router takes the router's lock: take the locks in the order
    // route requests take them, whoever calls, so that props_lock is never
    // held while waiting for the router.
    Mutex_guard open_close(navcore_global_mutexes().db_open_close);
    Mutex_guard router_lock(navcore_global_mutexes().router);
    Mutex_guard guard(props_lock);
    const Env& env = Env_ref::get();
    Shared_ptr<Router> router = env.router;
    // Fails when there is no router or no open map. The database changes only when the pending one
    // is opened and differs from the applied one.
    if (!router || !map_is_open()) return false;
    const uint32_t pending = map_db();
    if (pending == 0 || !env.pager->is_opened(pending)) return false;
    if (pending != applied_db()) {
        router->set_routing_db(pending);
        // ensure_crouter runs when there is no crouter or its database differs from the routing
        // database.
        if (router->crouter_db() != router->routing_db() || !router->crouter()) router->ensure_crouter();
        // Properties are reloaded with keep set, so the current strategy and option values survive
        // wherever the reloaded set still offers them.
        reload_router_props();
        set_applied_db(pending);
    }
    return true;
}

void Route_manager::set_guidance(Shared_ptr<Route_guidance> guidance) {
    Mutex_guard guard(props_lock);
    guidance_ = std::move(guidance);
}

void Route_manager::set_route_follower(Shared_ptr<Router_route_listener> follower) {
    Mutex_guard guard(props_lock);
    follower_ = std::move(follower);
}

void Route_manager::set_display(Shared_ptr<Route_display> display) {
    Mutex_guard guard(props_lock);
    display_ = std::move(display);
}

Shared_ptr<Route_guidance> Route_manager::guidance() {
    Mutex_guard guard(props_lock);
    return guidance_;
}

Shared_ptr<Router_route_listener> Route_manager::route_follower() {
    Mutex_guard guard(props_lock);
    return follower_;
}

Shared_ptr<Route_display> Route_manager::display() {
    Mutex_guard guard(props_lock);
    return display_;
}

// Raises the thread's priority level while an abort is pending; on_item_finished sets it back to
// 0.
void Route_manager::on_abort_requested() {
    if (thread_) platform::set_thread_priority_level(thread_, 1);
}

void Route_manager::on_item_finished() {
    if (thread_) platform::set_thread_priority_level(thread_, 0);
}

Router_props Route_manager::get_router_props() {
    Mutex_guard guard(props_lock);
    return props_;
}

void Route_manager::update_router_props(Router_props props, bool keep) {
    Mutex_guard guard(props_lock);
    if (keep) {
        // The current strategy is kept only if the new props still list it. For example, a current
        // "fastest" survives only if the new strategies contain "fastest"; otherwise the incoming
        // current_strategy stands.
        if (!props_.current_strategy.empty() && props.strategies.count(props_.current_strategy)) {
            platform::log_printf("update_router_props(): retaining current strategy value (%s)",
                                 props_.current_strategy.c_str());
            props.current_strategy = props_.current_strategy;
        }
        for (auto& [id, option] : props.options) {
            auto held = props_.options.find(id);
            if (held == props_.options.end() || held->second.value.empty()) continue;
            if (!option.values.count(held->second.value)) continue;
            platform::log_printf("update_router_props(): retaining current option %s value (%s)", id.c_str(),
                                 held->second.value.c_str());
            option.value = held->second.value;
        }
    }
    // Only these four fields are replaced; any other props_ state stays.
    props_.strategies = props.strategies;
    props_.options = props.options;
    props_.default_strategy = props.default_strategy;
    props_.current_strategy = props.current_strategy;
}

void Route_manager::apply_router_props(Router& router) {
    Mutex_guard guard(props_lock);
    props_.apply(router);
}

bool Route_manager::select_strategy(const std::string& strategy) {
    Mutex_guard guard(props_lock);
    // An unknown strategy name is refused and leaves the current one in place.
    if (!props_.strategies.count(strategy)) return false;
    props_.current_strategy = strategy;
    return true;
}

Router_props Route_manager::read_program_props() {
    return read_props(std::string(get_application_directory_string()), "routes");
}

void Route_manager::reload_router_props() {
    update_router_props(props_folder_.empty() ? read_program_props() : read_props(props_folder_, "routes"), true);
}

// The request's contents are ignored; a recalculation request is queued.
void Route_manager::send(const Reroute_request&) { send(Shared_ptr<Work_item>(make_recalculation_request())); }

Shared_ptr<Route> Route_manager::get_route() const {
    Mutex_guard guard(lock());
    // Returns a copy of the shared pointer taken under the queue's lock.
    return current_route_;
}

void Route_manager::set_current_route(const Shared_ptr<Route>& route) {
    Mutex_guard guard(lock());
    current_route_ = route;
}

}  // namespace navcore
