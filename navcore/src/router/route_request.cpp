/*
 * Defines the route work items that run on the Route_manager's queue. A route request first checks
 * for an open map and for key points or stored hints. Then, under the database and router locks,
 * it links each unlinked point to the routing graph and asks the router for a route. It hands the
 * route to guidance, the follower and the display, reporting progress and errors through the
 * notify calls. The factories differ in partial reroute, first-leg flush, position keeping, kind
 * and priority; a remove request clears the current route from every listener.
 */
#include "navcore/router/route_request.h"

#include <cstdio>
#include <exception>

#include "navcore/env.h"
#include "navcore/mutex.h"
#include "navcore/named_mutex.h"
#include "navcore/router/crouter.h"
#include "navcore/router/route_guidance.h"
#include "navcore/router/route_manager.h"
#include "navcore/router/router_route_listener.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"

namespace navcore {
namespace {

Route_manager& manager_of(Work_queue& queue) {
    // Items run only on a Route_manager; any other queue fails the assertion.
    auto* manager = dynamic_cast<Route_manager*>(&queue);
    NAVCORE_ASSERT(manager != nullptr);
    return *manager;
}

}  // namespace

Route_request_base::Route_request_base(std::vector<Key_point> points, bool partial, bool flush, bool keep,
                                       int32_t kind, int32_t priority)
    : key_points(std::move(points)),
      enable_partial_reroute(partial),
      flush_first_leg(flush),
      keep_position(keep),
      kind_(kind),
      priority_(priority) {}

bool Route_request_base::should_run(int32_t& code, std::string& message) {
    if (!map_is_open()) {
        code = code_no_map;
        message = "a map must be opened before routing";
        return false;
    }
    Shared_ptr<Router> router = Env_ref::get().router;
    // An empty key point list is accepted only if the router holds hints from an earlier request.
    if (key_points.empty() && (!router || router->last_hints().empty())) {
        code = code_no_hints;
        message = "route hints (geographic points linked to routing graph) must be valid";
        return false;
    }
    platform::log_printf("Route_request_base::should_run(): %d", 1);
    return true;
}

bool Route_request_base::handle(Work_queue& queue) {
    platform::log_printf("Route_request_base::handle()");
    Route_manager& manager = manager_of(queue);
    // These locks are taken in the same order that update_routing_db takes them.
    Mutex_guard open_close(navcore_global_mutexes().db_open_close);
    Mutex_guard router_lock(navcore_global_mutexes().router);
    if (!manager.update_routing_db()) {
        // The map was closed meanwhile: say so, so that a waiting caller does
        // not take the silence for a route.
        notify_error(code_no_map, "a map must be opened before routing");
        return true;
    }
    Shared_ptr<Router> router = Env_ref::get().router;
    notify_progress(0, 0.0);
    manager.apply_router_props(*router);
    // An empty request, as from a recalculation, reuses the router's last hints.
    if (key_points.empty()) key_points = router->last_hints();
    if (flush_first_leg && router->crouter()) router->flush_first_leg_paths();
    const size_t n = key_points.size();
    for (size_t i = 0; i < n && !abort_requested(); ++i) {
        Key_point& k = key_points[i];
        // Only points marked for relink or not yet linked are linked again; the rest keep their
        // hints.
        if (k.relink || !k.hint_linked) {
            Key_point linked;
            try {
                linked = router->create_route_hint(k.x, k.y, k.heading, k.hint_param1, k.heading_valid, k.kind,
                                                   k.hint_param2, k.hint_param3, k.hint_param4, 0.0);
            } catch (const E_point_off_routing_map& e) {
                // Nothing is routed: the current route, if any, stays.
                char text[64];
                std::snprintf(text, sizeof text, "point %d of %d ", int(i + 1), int(n));
                notify_error(code_point_off_map, std::string(text) + e.message());
                platform::log_printf("Route_request_base::handle(): point %d off the routing map; aborting", int(i));
                return true;
            }
            k = linked;
            k.hint_linked = 1;
        }
        // hint_index records the point's position, which is the value a segment's hint_index
        // refers to.
        k.hint_index = int32_t(i);
        // Progress rises by 1/n per point. For example, 4 points report 0.25, 0.5, 0.75 and 1.0.
        notify_progress(0, double(i + 1) / double(n));
    }
    // Without partial reroute the previous edges are cleared, so routing starts without them.
    if (!enable_partial_reroute) router->last_edges().clear();
    Shared_ptr<Route> route;
    try {
        route = router->route(key_points, router->last_edges(), !keep_position, enable_partial_reroute,
                              !keep_position, this, &abort_flag());
    } catch (const std::exception& e) {
        notify_error(code_route_exception, e.what());
        platform::log_printf("Route_request_base::handle(): exception %s; aborting", e.what());
        return true;
    }
    // A null route or a route with no segments leaves the current route unchanged.
    if (!route || route->segments.empty()) {
        notify_error(code_empty_route, "empty route");
        platform::log_printf("Route_request_base::handle(): empty route returned; aborting");
        return true;
    }
    notify_progress(3, 0.0);
    Shared_ptr<Route_guidance> guidance = manager.guidance();
    // Guidance is reset before the route is installed and receives the route afterwards.
    if (guidance) {
        guidance->start_dispatch_thread();
        guidance->reset_for_new_route();
    }
    manager.set_current_route(route);
    // route_edges keeps the router's edges for the display highlights below.
    route_edges = router->last_edges();
    if (Shared_ptr<Router_route_listener> follower = manager.route_follower())
        follower->update_route(!keep_position, route);
    if (guidance) {
        guidance->update_route(route);
        guidance->start_guidance();
        if (Env_ref::get().guidance_debug_mode) guidance->send_command(Route_guidance::command_recalculate_all, 0);
    }
    if (Shared_ptr<Route_display> display = manager.display()) display->set_route_highlights(route_edges);
    notify_progress(3, 1.0);
    return true;
}

Shared_ptr<Route_request_base> make_new_route_request(std::vector<Key_point> key_points) {
    // A new route uses no partial reroute, no flush and no kept position, with kind 1 and priority
    // 2. Recalculation and reroute instead flush the first leg, keep the position, and use kind 2
    // and priority 1.
    return Shared_ptr<Route_request_base>(new Route_request_base(std::move(key_points), false, false, false, 1, 2));
}

Shared_ptr<Route_request_base> make_recalculation_request() {
    return Shared_ptr<Route_request_base>(new Route_request_base({}, true, true, true, 2, 1));
}

Shared_ptr<Route_request_base> make_reroute_request(std::vector<Key_point> key_points) {
    return Shared_ptr<Route_request_base>(new Route_request_base(std::move(key_points), false, true, true, 2, 1));
}

bool Remove_route_request::handle(Work_queue& queue) {
    platform::log_printf("Remove_route_request::handle()");
    Route_manager& manager = manager_of(queue);
    Shared_ptr<Route_guidance> guidance = manager.guidance();
    // Clears in the same order that a new route is delivered: guidance, current route, router,
    // follower, display.
    if (guidance) {
        guidance->start_dispatch_thread();
        guidance->reset();
    }
    manager.set_current_route(Shared_ptr<Route>());
    if (Shared_ptr<Router> router = Env_ref::get().router) router->forget_route();
    if (guidance) guidance->update_route(Shared_ptr<Route>());
    if (Shared_ptr<Router_route_listener> follower = manager.route_follower())
        follower->update_route(true, Shared_ptr<Route>());
    if (Shared_ptr<Route_display> display = manager.display()) {
        display->set_route_highlights({});
        display->clear_guidance_markers();
    }
    return true;
}

}  // namespace navcore
