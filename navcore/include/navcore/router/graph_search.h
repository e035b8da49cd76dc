#pragma once
// The pieces of one graph search: the vertices of a found path, the end
// test a search stops at, and the per-router cache of searched legs.
#include <cstdint>
#include <utility>
#include <vector>

#include "navcore/router/layer_weight_table.h"
#include "navcore/router/route_point.h"
#include "navcore/store2/map_rect.h"

namespace navcore {

class Road_graph;

// No vertex: a start vertex's predecessor, an end test's result before it
// matched. No vertex index can take it (indices are below the count).
constexpr uint32_t no_vertex = 0xFFFFFFFFu;

struct Path_vertex {
    uint32_t vertex = 0;
    uint32_t wsum = 0;  // search cost from the start of its leg
    // The key point the leg reaches, on the last vertex of each leg; else -1.
    int32_t hint_index = -1;
    friend bool operator==(const Path_vertex&, const Path_vertex&) = default;
};

using Vertex_path = std::vector<Path_vertex>;

// The part of an edge a leg drives from the edge's source to its route
// point.
struct Arrival {
    uint32_t edge = 0;
    double share = 1;
};

// Where a leg may end.
class Endfun {
public:
    virtual ~Endfun() = default;
    // The vertex the leg ended at (after test returned true).
    virtual uint32_t result() const = 0;
    // The box of the target vertices, for the estimate of the remaining cost.
    virtual Map_rect bounds() = 0;
    virtual void targets(std::vector<uint32_t>& out) = 0;
    // True when the search may stop at `vertex`, reached with cost `g`.
    virtual bool test(uint32_t vertex, uint32_t g) = 0;
    // Whether an end found before cannot be beaten by any vertex still to
    // be expanded, the smallest of whose keys (cost plus estimate) is
    // `key`; the search then stops with that end. Ends that stop in test
    // say no.
    virtual bool complete(uint32_t) const { return false; }
    // Whether the search has an end to stop with when nothing is left to
    // expand.
    virtual bool found() const { return false; }
    // Ends that lie part way along edges: the edges out of `vertex` on
    // which the route point lies (null when none, or when this end function
    // stops in test instead); the search prices each part like a step of
    // its own and offers the vertex with its total.
    virtual const std::vector<Arrival>* arrivals(uint32_t) const { return nullptr; }
    virtual void offer(uint32_t, uint32_t) {}
};

// A vertex a search starts from, with what reaching it costs (the part of
// the first edge driven from the route point).
struct Search_start {
    uint32_t vertex = 0;
    uint32_t g = 0;
};

// Ends at any vertex of a list. Without arrivals it stops at the first
// target reached. With them (per target, the edges out of it on which the
// route point lies and the share of each driven to the point) the end is
// the target of the smallest total, and the search goes on until no
// vertex left can beat it. A leg that can reach its point along the edge
// it starts on offers that cost as an end of its own (direct), which a
// target must beat.
class Vertex_set_endfun : public Endfun {
public:
    Vertex_set_endfun(std::vector<uint32_t> targets, Road_graph& graph);
    Vertex_set_endfun(std::vector<uint32_t> targets, std::vector<std::vector<Arrival>> arrivals, Road_graph& graph);
    // no_vertex when the direct end won.
    uint32_t result() const override { return result_; }
    Map_rect bounds() override;
    void targets(std::vector<uint32_t>& out) override { out = targets_; }
    bool test(uint32_t vertex, uint32_t g) override;
    bool complete(uint32_t key) const override { return found_ && !plain_ && key >= best_; }
    bool found() const override { return found_; }
    const std::vector<Arrival>* arrivals(uint32_t vertex) const override;
    void offer(uint32_t vertex, uint32_t total) override;

    void offer_direct(uint32_t cost);
    bool direct() const { return found_ && result_ == no_vertex; }
    // The total cost of the end found.
    uint32_t best() const { return best_; }

private:
    std::vector<uint32_t> targets_;
    std::vector<std::vector<Arrival>> arrivals_;
    Road_graph& graph_;
    bool plain_ = true;  // no arrival costs and no direct end: stop at once
    bool found_ = false;
    uint32_t best_ = 0;
    uint32_t result_ = no_vertex;
};

class CRoutePoint;

// Ends a leg where it joins an old route: the search runs until every
// vertex of the finish point's join set is settled, then takes the one
// with the lowest total (new part plus the old route's remainder). Only a
// finish point that carries a join set switches it on.
class PartRerouteEndfun : public Endfun {
public:
    PartRerouteEndfun(const CRoutePoint& finish, Road_graph& graph);
    uint32_t result() const override { return result_; }
    // The box of the join-set vertices.
    Map_rect bounds() override;
    void targets(std::vector<uint32_t>& out) override { out.clear(); }
    bool test(uint32_t vertex, uint32_t g) override;
    // The first join vertex of the smallest total, and that total; fails
    // "it != path_weights.end()" for an empty join set.
    std::pair<uint32_t, uint32_t> choose_best() const;

private:
    const CRoutePoint& finish_;
    Road_graph& graph_;
    std::vector<uint32_t> remaining_;  // join vertices not settled yet
    std::vector<uint32_t> path_weights;
    uint32_t result_ = no_vertex;
};

// What a search's costs depend on besides its endpoints: a cached leg is
// reused only when all of it is equal.
struct Search_settings {
    uint32_t distance_weight = 0;
    uint32_t time_weight = 0;
    uint32_t uturn_mult = 0, uturn_time = 0, uturn_dist = 0;
    uint8_t allow_prohibited_uturns = 0;
    uint32_t ipm_layer_id = 0;
    std::vector<Layer_entry> layers;
    bool has_jam_table = false;
    uint32_t jam_table_created = 0;
    friend bool operator==(const Search_settings&, const Search_settings&) = default;
};

struct Cached_segment {
    int32_t leg_index = 0;
    Route_point start, end;
    Search_settings settings;
    Vertex_path path;
    // A leg that runs along the edge its points lie on has no vertex: the
    // edge it drives; else no_edge.
    uint32_t direct_edge = 0xFFFFFFFFu;
};

// The expansions between two progress reports, as a mask: 2^k - 1 for the
// smallest 2^k not below trunc(vertex_count x step), at least 1023; all
// ones (no reports) when that count is 0.
uint32_t search_progress_mask(uint32_t vertex_count, double step);

// Route points match when their road, both edges, direction, place along
// the road and whether they keep their direction are equal.
bool same_route_point(const Route_point& a, const Route_point& b);

}  // namespace navcore
