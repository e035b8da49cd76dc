#pragma once
// Router: the engine's routing front, one per engine, published in the
// environment where the route manager, the strategies and the engine host
// find it. It routes on one map database (routing_db_), keeps the graph
// search object built for it (crouter_, made on demand), links route
// points to the road graph (create_route_hint) with a cache of the links
// made, and answers which layers carry roads.
//
// Shared between threads: the route manager's calls run under the
// "router" named mutex (re-entrant); the database slots are atomics that
// other threads read without it.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "navcore/router/edge_geometry_cache.h"
#include "navcore/router/hint_cache.h"
#include "navcore/router/key_point.h"
#include "navcore/router/route.h"
#include "navcore/router/route_progress.h"
#include "navcore/router/route_search_options.h"
#include "navcore/errors.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

class CRouter;
class Router_position_source;
class Router_route_listener;

// A route point farther than the link radius from every road of the
// routing map the hint search could use: a point on another map, in the
// sea or beyond the map's edge. No route starts, passes or ends there.
class E_point_off_routing_map : public E_base_mixin {
public:
    E_point_off_routing_map(std::string_view message, double distance_m)
        : E_base_mixin("E_point_off_routing_map", message), message_(message), distance_m_(distance_m) {}
    // The message alone, without the kind and code around it: where the
    // point lies and how far the nearest road is.
    const std::string& message() const noexcept { return message_; }
    // Metres to the nearest usable road found.
    double distance() const noexcept { return distance_m_; }

private:
    std::string message_;
    double distance_m_;
};

// An edge of the previous route, for a partial reroute; nothing fills the
// list yet.
struct Route_edge {
    obj_id road_id = 0;
    uint32_t edge_index = 0;
    uint8_t direction = 0;
};
struct Env;

class Router {
public:
    explicit Router(int options = 0);
    ~Router();
    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;

    // A router published as the environment's router: in the given
    // environment copy, which the caller publishes inside its
    // Env_write_lock, or taking a writer's lock of its own.
    static Shared_ptr<Router> create(int options, Env& env);
    static Shared_ptr<Router> create(int options = 0);

    int options() const { return options_; }

    // Dataset-wide ids of the road layers (layer type 2) of the calling
    // thread's dataset, in ascending order; empty without a dataset.
    std::vector<obj_id> get_valid_layers() const;

    // Under the "router" mutex: routes on `db_slot` from now on and forgets
    // the links made on the previous database.
    void set_routing_db(uint32_t db_slot);
    uint32_t routing_db() const { return routing_db_.load(); }
    uint32_t crouter_db() const { return crouter_db_.load(); }

    // Makes the routing database the calling thread's current one, builds
    // the graph search object for it when routing is enabled in the
    // environment (else the previous one, possibly none, stays), and
    // empties the hint cache.
    void ensure_crouter();
    Shared_ptr<CRouter> crouter() const { return crouter_; }

    // How far a route point may lie from the road it is linked to, metres.
    static constexpr double link_radius_m = 1000;

    // Links a route point to the road graph: the cached link for the same
    // arguments, else the best road piece near (x, y) (within `radius_m`,
    // 0 meaning 100 m, then the nearest roads). A start point without a
    // heading takes the current position's when that lies within 100 m and
    // has a course (a vehicle moving faster than a walk).
    // Fails "entry.valid" when the map has no usable road at all, throws
    // E_point_off_routing_map when every usable road lies farther than the
    // link radius, and fails "false" for a kind other than 1, 2 or 3.
    Key_point create_route_hint(int32_t x, int32_t y, float heading, uint32_t hint_param1, uint32_t flags,
                                int32_t kind, int32_t hint_param2, uint8_t hint_param3, int32_t hint_param4,
                                double radius_m);

    bool allow_ipm_finish() const { return allow_ipm_finish_; }
    void set_allow_ipm_finish(bool allow) { allow_ipm_finish_ = allow; }

    size_t hint_cache_size() const { return hint_cache_.size(); }
    void clear_hint_cache();

    // Where the current position is read; none: no heading is adopted.
    void set_position_source(Shared_ptr<Router_position_source> source);
    // Told that the route is gone when a new one has been found.
    void set_route_listener(Shared_ptr<Router_route_listener> listener);

    // The route through `hints` (linked key points, start first, finish
    // last), empty when none was found (fewer than two hints, no path, an
    // abort). Under the "router" mutex. Fails "px != 0" without a graph
    // search object (routing disabled) or without a jam table.
    Shared_ptr<Route> route(const std::vector<Key_point>& hints, std::vector<Route_edge>& edges,
                            bool reset_position, bool enable_partial_reroute, bool new_route,
                            Route_progress* request, const Abort_flag* abort);

    // Forgets the last route: the leg cache, last_edges_ and last_hints_.
    void forget_route();
    // Under the "router" mutex: drops the graph search object, whose page
    // caches keep pages of the routing database pinned, and the hint cache.
    // Called before that database closes; the next routing builds a new one.
    void release_graph();
    // Drops the cached legs that start at the moving position (leg 0).
    void flush_first_leg_paths();
    // Clears the calling thread's routing-enabled flag and drops the graph
    // search object.
    void disable_routing();

    // The strategies' search parameters.
    Route_search_options& search_options() { return search_options_; }
    void reset_search_options();
    // "Jam weight" as the current strategy gives it; the search does not
    // read it.
    int32_t jam_weight = 1;

    const std::vector<Key_point>& last_hints() const { return last_hints_; }
    std::vector<Route_edge>& last_edges() { return last_edges_; }
    uint32_t jam_table_time() const { return jam_table_time_; }
    const Edge_geometry_cache& edge_geometry_cache() const { return edge_geometry_cache_; }

private:
    int options_;
    std::atomic<uint32_t> routing_db_{0};
    std::atomic<uint32_t> crouter_db_{0};
    bool allow_ipm_finish_ = false;
    Shared_ptr<CRouter> crouter_;
    Hint_cache hint_cache_;
    Shared_ptr<Router_position_source> position_source_;
    Shared_ptr<Router_route_listener> route_listener_;
    Route_search_options search_options_;
    std::vector<Key_point> last_hints_;
    std::vector<Route_edge> last_edges_;
    uint32_t jam_table_time_ = 0;
    Edge_geometry_cache edge_geometry_cache_;
};

}  // namespace navcore
