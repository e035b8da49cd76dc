// The router's route computation: the graph search over the key points'
// roads, the route record built from its path records, and the key points
// linked again to the route they made.
#include <algorithm>
#include <cinttypes>
#include <cmath>

#include "navcore/assert.h"
#include "navcore/env.h"
#include "navcore/mutex.h"
#include "navcore/named_mutex.h"
#include "navcore/router/crouter.h"
#include "navcore/router/route_linking.h"
#include "navcore/router/route_span.h"
#include "navcore/router/router.h"
#include "navcore/router/router_route_listener.h"
#include "navcore/router/routing_params.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/jam_table.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/map_path.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"

namespace navcore {
namespace {

// Where a linked key point lies along its road, as a share of the road's
// length; -1 for a point the hint search did not link (no nearest point)
// or a road without one line of points.
double along_share(const Key_point& point, Map_objects* objects) {
    if (!objects || point.road_id == 0 || point.hint_entry_values[0] == 0) return -1;
    const Map_path& road = objects->get_path(point.road_id);
    if (road.parts.size() != 1) return -1;
    const Polyline_projection at = project_onto_polyline(road.parts[0].points, {point.x, point.y});
    if (!(at.length > 0)) return -1;
    return std::clamp(at.along / at.length, 0.0, 1.0);
}

Route_point route_point_of(const Key_point& hint, Map_objects* objects) {
    Route_point p;
    p.road_id = hint.road_id;
    p.edge_a = hint.edge_a < 0 ? no_edge : uint32_t(hint.edge_a);
    p.edge_b = hint.edge_b < 0 ? no_edge : uint32_t(hint.edge_b);
    p.hint_index = hint.hint_index;
    p.direction = hint.direction;
    p.along = along_share(hint, objects);
    // A point given without a heading may be left either way.
    p.keep_direction = hint.heading_valid ? 1 : 0;
    return p;
}

// Each key point's Route_hint on the route: the nearest of the segments on
// its road that carry its index, else (a point passed on the edge of the
// point before it, as when two points lie on one edge) of all segments on
// its road.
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
        if (candidates.empty())
            for (auto it = begin; it != end; ++it)
                add_hint_candidate_on_edge(route, route->segments[it->second], location, candidates);
        hint.hint = select_best_hint_candidates(0.0, candidates).front();
    }
}

// The route as driven: from the start's place on its first road to the
// finish's on its last, those two pieces cut there and the offsets counted
// from the start. A route whose ends are not linked to its first and last
// pieces stays whole.
Shared_ptr<Route> route_between_key_points(const Shared_ptr<Route>& whole) {
    const std::vector<Route_segment>& segments = whole->segments;
    if (segments.empty() || whole->key_points.size() < 2) return whole;
    const Route_segment& first = segments.front();
    const Route_segment& last = segments.back();
    const Route_hint& start = whole->key_points.front().hint;
    const Route_hint& finish = whole->key_points.back().hint;
    if (!start.valid || !finish.valid || start.road_piece != first.path || finish.road_piece != last.path)
        return whole;
    const double from = start.mean_offset() - first.start;
    const double to = finish.mean_offset() - last.start;
    if (from < 0 || to < 0 || (segments.size() == 1 && to < from)) return whole;
    Shared_ptr<Route> route(new Route);
    route->key_points = whole->key_points;
    route->segments.reserve(segments.size());
    double offset = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        Route_segment segment = segments[i];
        if (i == 0 && from > 0) segment = cut_segment_tail(segment, from);
        if (i + 1 == segments.size()) segment = cut_segment_head(segment, segments.size() == 1 ? to - from : to);
        segment.start = offset;
        offset += segment.path->length;
        route->segments.push_back(segment);
        route->segments_by_road.emplace(segment.path->id, uint32_t(i));
    }
    return route;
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
    Map_objects* objects = env.dataset ? &env.dataset->objects() : nullptr;
    for (const Key_point& hint : hints) points.push_back(route_point_of(hint, objects));

    Path_records records =
        crouter->mFindRoute(search_options_.time_distance_preference, points, uint32_t(search_options_.uturn_multiplier),
                            uint32_t(search_options_.uturn_added_time), uint32_t(search_options_.uturn_added_distance),
                            search_options_.allow_prohibited_uturns, new_route, request, abort);
    if (records.empty()) return {};

    last_hints_ = hints;
    if (route_listener_) route_listener_->update_route(reset_position, Shared_ptr<Route>());
    routing_params().jam_table.reset();
    crouter->end_routing();
    Shared_ptr<Route> whole = edge_geometry_cache_.build_route(records, hints);
    link_key_points(whole);
    Shared_ptr<Route> route = route_between_key_points(whole);
    if (route != whole) {
        link_key_points(route);
        // The route was cut at its start and its finish: they stand at its
        // very ends, not a projection's rounding away.
        double length = 0;
        for (const Route_segment& s : route->segments) length += s.path->length;
        Route_hint& start = route->key_points.front().hint;
        Route_hint& finish = route->key_points.back().hint;
        if (start.mean_offset() < 0.5) start.start_offset = start.end_offset = 0;
        if (std::fabs(finish.mean_offset() - length) < 0.5) finish.start_offset = finish.end_offset = length;
    }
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
