// The router's route computation: the graph search over the key points'
// roads, the route record built from its path records, and the key points
// linked again to the route they made.
#include <cinttypes>

#include "navcore/assert.h"
#include "navcore/env.h"
#include "navcore/mutex.h"
#include "navcore/named_mutex.h"
#include "navcore/router/crouter.h"
#include "navcore/router/route_linking.h"
#include "navcore/router/router.h"
#include "navcore/router/router_route_listener.h"
#include "navcore/router/routing_params.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/jam_table.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"

namespace navcore {
namespace {

Route_point route_point_of(const Key_point& hint) {
    Route_point p;
    p.road_id = hint.road_id;
    p.edge_a = hint.edge_a < 0 ? no_edge : uint32_t(hint.edge_a);
    p.edge_b = hint.edge_b < 0 ? no_edge : uint32_t(hint.edge_b);
    p.hint_index = hint.hint_index;
    p.direction = hint.direction;
    return p;
}

// Each key point's Route_hint on the route: the nearest of the segments on
// its road that carry its index.
void link_key_points(const Shared_ptr<Route>& route) {
    for (Key_point& hint : route->key_points) {
        NAVCORE_ASSERT(hint.hint_index != -1);
        Location_data location = hint.hint.location;
        location.map_x = hint.x;
        location.map_y = hint.y;
        std::vector<Route_hint> candidates;
        auto [begin, end] = route->segments_by_road.equal_range(hint.road_id);
        for (auto it = begin; it != end; ++it) {
            const Route_segment& segment = route->segments[it->second];
            if (segment.hint_index == hint.hint_index) add_hint_candidate_on_edge(route, segment, location, candidates);
        }
        hint.hint = select_best_hint_candidates(0.0, candidates).front();
    }
}

}  // namespace

void Router::reset_search_options() { search_options_ = Route_search_options{}; }

Shared_ptr<Route> Router::route(const std::vector<Key_point>& hints, std::vector<Route_edge>& edges,
                                bool reset_position, bool enable_partial_reroute, bool new_route,
                                Route_progress* request, const Abort_flag* abort) {
    if (hints.size() < 2) {
        platform::log_printf("Router::route(): %d hints passed, exiting", int(hints.size()));
        return {};
    }
    Mutex_guard guard(navcore_global_mutexes().router);
    Env& env = Env_ref::get();
    if (env.dataset) env.dataset->pager().set_current_db(routing_db_.load());
    if (!crouter_) ensure_crouter();
    Shared_ptr<CRouter> crouter = crouter_;
    {
        const CRouter* px = crouter.get();
        NAVCORE_ASSERT(px != 0);
    }
    crouter->begin_routing();

    Shared_ptr<Jam_table> table;
    {
        const Jam_table_ref* px = env.jam_table_ref.get();
        NAVCORE_ASSERT(px != 0);
        table = px->get();
    }
    {
        const Jam_table* px = table.get();
        NAVCORE_ASSERT(px != 0);
    }
    if (table->created() > jam_table_time_) {
        if (crouter->has_graph()) crouter->graph().reset_edge_speeds();
        jam_table_time_ = table->created();
    }
    routing_params().jam_table = table;

    std::vector<Route_point> points;
    points.reserve(hints.size());
    platform::log_printf("Router::route(): %d edges, enable_partial_reroute %d", int(edges.size()),
                         int(enable_partial_reroute));
    // A partial reroute would reuse the previous route's edges; it builds
    // the same points as full routing.
    if (!(enable_partial_reroute && !edges.empty())) platform::log_printf("Router::route(): performing full routing");
    for (const Key_point& hint : hints) points.push_back(route_point_of(hint));

    Path_records records =
        crouter->mFindRoute(search_options_.time_distance_preference, points, uint32_t(search_options_.uturn_multiplier),
                            uint32_t(search_options_.uturn_added_time), uint32_t(search_options_.uturn_added_distance),
                            search_options_.allow_prohibited_uturns, new_route, request, abort);
    if (records.empty()) return {};

    last_hints_ = hints;
    if (route_listener_) route_listener_->update_route(reset_position, Shared_ptr<Route>());
    routing_params().jam_table.reset();
    crouter->end_routing();
    Shared_ptr<Route> route = edge_geometry_cache_.build_route(records, hints);
    link_key_points(route);
    return route;
}

void Router::forget_route() {
    Mutex_guard guard(navcore_global_mutexes().router);
    if (crouter_) crouter_->clear_segment_cache();
    last_edges_.clear();
    last_hints_.clear();
}

void Router::release_graph() {
    Mutex_guard guard(navcore_global_mutexes().router);
    if (crouter_) crouter_->clear_segment_cache();
    crouter_.reset();
    hint_cache_.clear();
}

void Router::flush_first_leg_paths() {
    Mutex_guard guard(navcore_global_mutexes().router);
    if (crouter_) crouter_->flush_first_leg_segments();
}

void Router::disable_routing() {
    Env_ref::get().routing_enabled = false;
    Mutex_guard guard(navcore_global_mutexes().router);
    crouter_.reset();
}

void Router::set_route_listener(Shared_ptr<Router_route_listener> listener) {
    Mutex_guard guard(navcore_global_mutexes().router);
    route_listener_ = std::move(listener);
}

}  // namespace navcore
