#pragma once
// CRouter: the graph search object of one routed database. It binds the
// database's routing graph (checked first: a database whose descriptor does
// not fit its file has no graph), applies layer weights and distance
// limits by layer name to the process-wide layer table, and lists the
// roads at a junction for guidance.
//
// It also searches routes: one best-first search per leg between
// consecutive route points, legs kept in a cache so that an unchanged leg is
// not searched again, the vertex path then turned into path records.
//
// Used on the routing thread under the "router" named mutex.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "navcore/chunk_arena.h"
#include "navcore/chunk_stash.h"
#include "navcore/router/croute_point.h"
#include "navcore/router/graph_search.h"
#include "navcore/router/path_edge.h"
#include "navcore/router/road_graph.h"
#include "navcore/router/route_progress.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

class Global_dataset;

struct Junction_road {
    obj_id road = 0;  // stamped
    uint8_t direction = 0;
    friend bool operator==(const Junction_road&, const Junction_road&) = default;
};

class CRouter {
public:
    // Page-cache retention fractions set before each search.
    static constexpr double vertex_budget_fraction = 0.2;
    static constexpr double edge_budget_fraction = 0.7;
    // Bytes of search arena chunks kept between searches: a search of a
    // region's map fits, a country's state table is given back.
    static constexpr size_t search_chunks_kept = 4u << 20;

    // Makes `db_slot` the calling thread's current database and binds its
    // graph when it has a sound one.
    CRouter(Shared_ptr<Global_dataset> dataset, uint32_t db_slot);
    ~CRouter();
    CRouter(const CRouter&) = delete;
    CRouter& operator=(const CRouter&) = delete;

    uint32_t db_slot() const { return db_slot_; }
    bool has_graph() const { return graph_ != nullptr; }
    Road_graph& graph();  // fails "graph_" without a graph

    // By layer name (letter case ignored); names the dataset or this
    // database lacks are ignored without a message. The weight is stored
    // x256; "road ipm" also becomes the ipm layer.
    void set_layer_weight(std::string_view name, double weight);
    // Makes the layer table one default entry (weight 1.0, no distance
    // limit) per layer of this database.
    void reset_layer_table();
    // Stores trunc(metres / U x 2), U the distance between map points
    // (0, 0) and (1, 0).
    void set_layer_distance_limits(std::string_view name, double metres);

    // The roads leaving the target vertex of `edge`, one entry per (road,
    // direction) in edge order.
    void get_junction_roads(uint32_t edge, std::vector<Junction_road>& out);

    // Around every route computation: both drop the cursors' pages;
    // begin sets the caches' fractions again, end purges both caches.
    void begin_routing();
    void end_routing();

    // The route through `points` (start, via points, finish): path records,
    // empty when there is none or the search was aborted. `p` is the
    // time/distance preference; `new_route` false (a route from the moving
    // current position) keeps leg 0 out of the leg cache.
    Path_records mFindRoute(float p, const std::vector<Route_point>& points, uint32_t uturn_mult,
                            uint32_t uturn_time, uint32_t uturn_dist, uint8_t allow_prohibited_uturns,
                            uint8_t new_route, Route_progress* request, const Abort_flag* abort);

    // One leg from `start` to `end`; true when a path was found. Where both
    // points' places along their roads are known, the leg pays for the
    // parts of its first and last edges it drives, and when both lie on one
    // road with the end ahead the leg may run along that edge alone: then
    // no vertex is appended and `direct_edge` (when given) receives the
    // edge (else no_edge).
    bool find_segment_path(Vertex_path& out, const CRoutePoint& start, const CRoutePoint& end, uint32_t uturn_mult,
                           uint32_t uturn_time, uint32_t uturn_dist, uint8_t allow_prohibited_uturns,
                           Route_progress* request, int32_t leg_index, int32_t leg_count, const Abort_flag* abort,
                           uint32_t* direct_edge = nullptr);

    // What driving edge `e` whole costs with the current weights (no
    // u-turn); the cost of a part of it is that share of this.
    uint32_t full_edge_cost(uint32_t e);

    // The best-first search of one leg. Appends the path (start vertex
    // first) to `out` and its vertex count to `vertex_count`; false when no
    // target can be reached, the search was aborted, or an exception was
    // raised inside it (reported quietly through report_exception).
    bool search_path(Road_graph& graph, Vertex_path& out, obj_id start_road, const std::vector<uint32_t>& starts,
                     uint32_t& vertex_count, uint32_t uturn_mult, uint32_t uturn_time, uint32_t uturn_dist,
                     uint8_t allow_prohibited_uturns, Endfun& endfun, Route_progress* request, int32_t leg_index,
                     int32_t leg_count, const Abort_flag* abort);
    // The same from start vertices that each cost what reaching them does.
    // A search whose end function ends along the start's own edge (a
    // direct end) succeeds with no vertex appended.
    bool search_costed_path(Road_graph& graph, Vertex_path& out, obj_id start_road,
                            const std::vector<Search_start>& starts,
                     uint32_t& vertex_count, uint32_t uturn_mult, uint32_t uturn_time, uint32_t uturn_dist,
                     uint8_t allow_prohibited_uturns, Endfun& endfun, Route_progress* request, int32_t leg_index,
                     int32_t leg_count, const Abort_flag* abort);

    // The first cached leg between these points searched with `settings`.
    const Cached_segment* find_cached_segment(const Route_point& start, const Route_point& end,
                                              const Search_settings& settings) const;
    const std::vector<Cached_segment>& segment_cache() const { return segment_cache_; }
    void clear_segment_cache() { segment_cache_.clear(); }
    // Drops the legs that start a route (leg 0).
    void flush_first_leg_segments();

    // Turns a vertex path into path records; false when no start or finish
    // edge touches the path's ends or the search was aborted.
    bool fill_path(Path_records& out, const Vertex_path& path, const std::vector<CRoutePoint>& points,
                   Route_progress* request, const Abort_flag* abort);

    // What the current search parameters and the given u-turn options make
    // the costs depend on.
    static Search_settings current_settings(uint32_t uturn_mult, uint32_t uturn_time, uint32_t uturn_dist,
                                            uint8_t allow_prohibited_uturns);

    // The scale of the remaining-cost estimate for a distance weight, at
    // the equator (`ground_scale` 1) or scaled to a latitude by its cosine.
    static uint32_t heuristic_scale(uint32_t distance_weight, double ground_scale = 1.0);

    // Measurements: the estimate can be switched off (plain Dijkstra with
    // the same costs); the last search's expansions and arena bytes.
    void set_heuristic_enabled(bool enabled) { heuristic_enabled_ = enabled; }
    uint32_t last_expansions() const { return last_expansions_; }
    size_t last_arena_bytes() const { return last_arena_bytes_; }

private:
    bool run_search(Road_graph& graph, Vertex_path& out, obj_id start_road, const std::vector<Search_start>& starts,
                    uint32_t& vertex_count, uint32_t uturn_mult, uint32_t uturn_time, uint32_t uturn_dist,
                    uint8_t allow_prohibited_uturns, Endfun& endfun, Route_progress* request, int32_t leg_index,
                    int32_t leg_count, const Abort_flag* abort);

    // The layer's index in this database, or false.
    bool layer_index(std::string_view name, uint32_t& index) const;
    void set_fractions();

    Shared_ptr<Global_dataset> dataset_;
    uint32_t db_slot_;
    std::unique_ptr<Road_graph> graph_;
    std::vector<Cached_segment> segment_cache_;
    // The route's points and the joined legs of the last mFindRoute.
    std::vector<CRoutePoint> route_points_;
    Vertex_path path_;
    // The chunks of the search's arenas, kept from one search to the next
    // (declared first: the arenas give their chunks back to it).
    Chunk_stash search_chunks_{search_chunks_kept};
    // The search's arenas: the state table and the heap, and the states.
    Chunk_arena table_arena_;
    Chunk_arena state_arena_;
    bool heuristic_enabled_ = true;
    uint32_t last_expansions_ = 0;
    size_t last_arena_bytes_ = 0;
};

}  // namespace navcore
