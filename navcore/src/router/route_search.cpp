// Routes through several points: one search per leg, legs kept in the
// router's cache, the joined vertex path turned into path records.
#include <algorithm>
#include <cinttypes>
#include <cmath>

#include "navcore/router/crouter.h"
#include "navcore/router/routing_params.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"

namespace navcore {
namespace {

// A null flag can never abort. Otherwise any nonzero value, read with acquire ordering, counts as
// an abort request.
bool is_aborted(const Abort_flag* abort) { return abort && abort->load(std::memory_order_acquire) != 0; }

}  // namespace

// Gathers every input that changes a leg's result: the weights from routing_params, the u-turn
// arguments, the IPM layer, the layer weight entries, and whether a jam table exists and when it
// was created. find_cached_segment compares these with ==, so a cached leg is reused only when
// none of them changed.
Search_settings CRouter::current_settings(uint32_t uturn_mult, uint32_t uturn_time, uint32_t uturn_dist,
                                          uint8_t allow_prohibited_uturns) {
    const Routing_params& params = routing_params();
    Search_settings s;
    s.distance_weight = params.distance_weight;
    s.time_weight = params.time_weight;
    s.uturn_mult = uturn_mult;
    s.uturn_time = uturn_time;
    s.uturn_dist = uturn_dist;
    s.allow_prohibited_uturns = allow_prohibited_uturns;
    s.ipm_layer_id = params.ipm_layer_id;
    s.layers = Layer_weight_table::instance().entries();
    s.has_jam_table = bool(params.jam_table);
    // A jam table with a different created() value makes every leg cached before it miss the
    // cache.
    s.jam_table_created = params.jam_table ? params.jam_table->created() : 0;
    return s;
}

// Linear scan that returns the first cached leg with the same end points and equal settings. The
// pointer refers into segment_cache_, so it lasts only until the cache next grows or shrinks;
// mFindRoute copies the leg out before pushing.
const Cached_segment* CRouter::find_cached_segment(const Route_point& start, const Route_point& end,
                                                   const Search_settings& settings) const {
    for (const Cached_segment& c : segment_cache_)
        if (same_route_point(c.start, start) && same_route_point(c.end, end) && c.settings == settings) return &c;
    return nullptr;
}

void CRouter::flush_first_leg_segments() {
    // Drops every cached first leg and keeps legs 1 and up.
    std::erase_if(segment_cache_, [](const Cached_segment& c) { return c.leg_index == 0; });
}

// The edge's cost at slot 0 plus its length scaled by distance_weight in 1/256 units. For example,
// length 1000 with weight 128 adds (1000 * 128) >> 8 = 500. The 64-bit product keeps the
// multiplication from overflowing before the shift.
uint32_t CRouter::full_edge_cost(uint32_t e) {
    Road_graph& g = graph();
    const uint32_t distance_weight = routing_params().distance_weight;
    return g.cost(e, 0) + uint32_t((uint64_t(g.edge(e).length()) * distance_weight) >> 8);
}

namespace {

// Scales cost by share, clamped to at most 1. A share that is zero, negative or NaN gives 0, since
// !(share > 0) is true for NaN. Cost 300 with share 0.25 gives 75, and share 1.7 gives 300.
uint32_t share_of(uint32_t cost, double share) {
    if (!(share > 0)) return 0;
    const double v = std::round(double(cost) * std::min(share, 1.0));
    return v >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(v);
}

}  // namespace

// Picks one of three searches. If the end point has a start set, it runs a partial-reroute search
// with PartRerouteEndfun. If both points have an along position, it runs a costed search: each
// start costs the share of its departure edge still to drive, and each arrival is priced by its
// share of the finish edge, with a single-edge direct leg as a rival. Otherwise it runs a costed
// search from zero costs to the end's begin vertices. It returns false when the search fails.
bool CRouter::find_segment_path(Vertex_path& out, const CRoutePoint& start, const CRoutePoint& end,
                                uint32_t uturn_mult, uint32_t uturn_time, uint32_t uturn_dist,
                                uint8_t allow_prohibited_uturns, Route_progress* request, int32_t leg_index,
                                int32_t leg_count, const Abort_flag* abort, uint32_t* direct_edge) {
    // Reset first so the caller sees no_edge on every failure and on the branches without a direct
    // leg.
    if (direct_edge) *direct_edge = no_edge;
    Road_graph& g = graph();
    uint32_t vertices = 0;
    if (!end.point().starts_set.empty()) {
        std::vector<uint32_t> starts;
        start.get_ends(starts);
        PartRerouteEndfun endfun(end, g);
        return search_path(g, out, start.point().road_id, starts, vertices, uturn_mult, uturn_time, uturn_dist,
                           allow_prohibited_uturns, endfun, request, leg_index, leg_count, abort);
    }
    // Partial edge costs, and the direct single-edge leg, need both points placed along their
    // roads.
    const bool placed = start.point().along >= 0 && end.point().along >= 0;
    const std::vector<CRoutePoint::Candidate> departures = start.departures();
    std::vector<Search_start> starts;
    if (!start.point().ends.empty()) {
        // Explicit end vertices on the start point take precedence; each starts at cost 0.
        for (uint32_t v : start.point().ends) starts.push_back({v, 0});
    } else {
        // Placed points leave only on edges that can be driven (a closed
        // direction is no way out), unless none can.
        const bool any_open =
            placed && std::any_of(departures.begin(), departures.end(),
                                  [&](const CRoutePoint::Candidate& c) { return g.time_factor(c.edge) != no_speed_factor; });
        for (const CRoutePoint::Candidate& c : departures) {
            if (any_open && g.time_factor(c.edge) == no_speed_factor) continue;
            // Unplaced points start at cost 0. When several departures reach the same vertex, the
            // cheaper cost wins.
            const uint32_t cost = placed ? share_of(full_edge_cost(c.edge), start.departure_share(c)) : 0;
            auto known = std::find_if(starts.begin(), starts.end(),
                                      [&](const Search_start& s) { return s.vertex == c.target; });
            if (known == starts.end())
                starts.push_back({c.target, cost});
            else
                known->g = std::min(known->g, cost);
        }
    }
    // Without positions, the search ends at any of the end point's begin vertices, with no arrival
    // costs.
    if (!placed) {
        std::vector<uint32_t> targets;
        end.get_begins(targets);
        Vertex_set_endfun endfun(std::move(targets), g);
        return search_costed_path(g, out, start.point().road_id, starts, vertices, uturn_mult, uturn_time,
                                  uturn_dist, allow_prohibited_uturns, endfun, request, leg_index, leg_count, abort);
    }
    // Arrival: the part of each finish edge from its source to the point.
    std::vector<uint32_t> targets;
    // Kept parallel to targets: arrivals[k] lists the finish edges leaving targets[k].
    std::vector<std::vector<Arrival>> arrivals;
    // Groups the end candidates by source vertex, adding a vertex once and an edge at most once
    // per vertex.
    for (const CRoutePoint::Candidate& c : end.candidates()) {
        auto it = std::find(targets.begin(), targets.end(), c.source);
        if (it == targets.end()) {
            targets.push_back(c.source);
            arrivals.emplace_back();
            it = targets.end() - 1;
        }
        std::vector<Arrival>& at = arrivals[size_t(it - targets.begin())];
        if (std::none_of(at.begin(), at.end(), [&](const Arrival& a) { return a.edge == c.edge; }))
            at.push_back({c.edge, end.arrival_share(c)});
    }
    Vertex_set_endfun endfun(std::move(targets), std::move(arrivals), g);
    // Both points on one road, the end ahead on a departure edge: the leg
    // may stay on it.
    uint32_t direct = no_edge;
    // Only when both points lie on the same road can the leg stay on one of the start's departure
    // edges.
    if (start.point().road_id == end.point().road_id) {
        const double from = start.point().along, to = end.point().along;
        for (const CRoutePoint::Candidate& c : departures) {
            if (g.time_factor(c.edge) == no_speed_factor) continue;
            // A forward departure needs to >= from, and a backward one needs to <= from. For
            // example, from 0.4 to 0.25 admits only a backward departure.
            if (c.forward ? to < from : to > from) continue;
            // The gap between the two along values is the share of the edge's full cost, clamped
            // to 1 by share_of. For example, from 0.2 to 0.5 costs 0.3 of the edge.
            const uint32_t cost = share_of(full_edge_cost(c.edge), std::fabs(to - from));
            // The first usable departure is always offered. Later ones are offered only when
            // cheaper than endfun.best().
            if (direct == no_edge || cost < endfun.best()) {
                endfun.offer_direct(cost);
                direct = c.edge;
            }
        }
    }
    // The graph search competes with the direct offer. endfun.direct() afterwards tells whether
    // the direct offer stayed best.
    if (!search_costed_path(g, out, start.point().road_id, starts, vertices, uturn_mult, uturn_time, uturn_dist,
                            allow_prohibited_uturns, endfun, request, leg_index, leg_count, abort))
        return false;
    if (endfun.direct() && direct_edge) *direct_edge = direct;
    return true;
}

// Resets the route state, builds a CRoutePoint per point, then searches leg by leg, reusing cached
// legs only when there is more than one leg. It joins the legs' vertex paths into path_ and
// converts them into records with fill_path. Empty records mean fewer than two points, a failed
// leg, an aborted multi-leg search, an empty leg, or a fill_path failure.
Path_records CRouter::mFindRoute(float p, const std::vector<Route_point>& points, uint32_t uturn_mult,
                                 uint32_t uturn_time, uint32_t uturn_dist, uint8_t allow_prohibited_uturns,
                                 uint8_t new_route, Route_progress* request, const Abort_flag* abort) {
    platform::log_printf("CRouter::mFindRoute(): p %f, uturn_mult %d, uturn_time %d, uturn_dist %d", double(p),
                         int(uturn_mult), int(uturn_time), int(uturn_dist));
    // Weights must be set before current_settings reads routing_params, so the cache key reflects
    // p.
    set_weights_from_preference(p);
    route_points_.clear();
    path_.clear();
    Path_records records;
    if (points.size() < 2) return records;
    Road_graph& g = graph();
    for (const Route_point& rp : points) route_points_.emplace_back(rp, g);
    route_points_.front().start_point = true;

    const Search_settings settings =
        current_settings(uturn_mult, uturn_time, uturn_dist, allow_prohibited_uturns);
    // For example, points A, B and C give two legs, A to B and B to C.
    const int32_t legs = int32_t(points.size() - 1);
    // The vertex the route reached the last point from (the source of the
    // edge it arrived on), and the edge of a first leg that stays on the
    // start's edge.
    uint32_t arrival = no_vertex;
    uint32_t first_direct = no_edge;
    for (int32_t i = 0; i < legs; ++i) {
        CRoutePoint& start = route_points_[size_t(i)];
        const CRoutePoint& end = route_points_[size_t(i) + 1];
        // The leg goes on from the vertex at which the previous leg
        // reached the via point.
        if (arrival != no_vertex) start.keep_candidates_from(arrival);
        Vertex_path leg;
        uint32_t direct = no_edge;
        // A route of one leg is searched every time (its leg is still kept
        // for routes through more points that begin the same way).
        const Cached_segment* cached =
            legs > 1 ? find_cached_segment(points[size_t(i)], points[size_t(i) + 1], settings) : nullptr;
        if (cached) {
            platform::log_printf("mFindRoute(): using cached path for segment %d (total %d segments in cache)", i,
                                 int(segment_cache_.size()));
            leg = cached->path;
            direct = cached->direct_edge;
        } else {
            if (legs > 1)
                platform::log_printf("mFindRoute(): computing path for segment %d (total %d segments in cache)", i,
                                     int(segment_cache_.size()));
            // With several legs, an abort noticed after a successful search still ends the route;
            // a single leg's result is used anyway.
            if (!find_segment_path(leg, start, end, uturn_mult, uturn_time, uturn_dist, allow_prohibited_uturns,
                                   request, i, legs, abort, &direct) ||
                (legs > 1 && is_aborted(abort)))
                return records;
            // Aborted legs are never cached. A first leg is cached only when new_route is set;
            // later legs always are.
            if (!is_aborted(abort) && (new_route || i != 0))
                segment_cache_.push_back({i, points[size_t(i)], points[size_t(i) + 1], settings, leg, direct});
        }
        // A direct leg adds no vertices. arrival becomes the source of the start candidate on that
        // edge, and it keeps its old value if no candidate matches.
        if (direct != no_edge) {
            // No vertex: the leg stays on the edge the point lies on, which
            // the path enters (or entered) at that edge's source.
            for (const CRoutePoint::Candidate& c : start.candidates())
                if (c.edge == direct) {
                    arrival = c.source;
                    break;
                }
            if (i == 0) first_direct = direct;
            continue;
        }
        // An empty leg that is not direct fails the whole route.
        if (leg.empty()) return records;
        // The leg's last vertex carries the next point's hint_index, which fill_path copies into
        // the records.
        leg.back().hint_index = points[size_t(i) + 1].hint_index;
        path_.insert(path_.end(), leg.begin(), leg.end());
        arrival = path_.back().vertex;
    }
    // path_ stays empty only when every leg was direct, and the first of them gives the edge.
    if (path_.empty()) {
        // Every leg stays on the start's edge: the route is that edge.
        if (first_direct == no_edge) return records;
        Road_graph& graph_ref = graph();
        const obj_id road = graph_ref.road_id(first_direct);
        // Only roads of obj_type 1 make records, the same test fill_path applies.
        if (obj_type(road) != 1) return records;
        uint32_t source = no_vertex;
        for (const CRoutePoint::Candidate& c : route_points_.front().candidates())
            if (c.edge == first_direct) source = c.source;
        Edge_ref ref = graph_ref.edge(first_direct);
        // A single record from the edge's source (no_vertex if no start candidate matches) to its
        // target, with weights 0, hint indexes -1 and the whole edge length.
        records.push_back({road, first_direct, source, 0, -1, ref.target(), 0, -1, ref.direction(),
                           double(ref.length()), 0});
        return records;
    }
    // A failed fill_path clears any records it added part way.
    if (!fill_path(records, path_, route_points_, request, abort)) records.clear();
    return records;
}

// Copies the path and appends the finish point's path_tail beyond the join vertex. It then records
// the start edge, one edge per pair of consecutive vertices, and the finish edge unless a tail was
// appended. It returns false on empty input, a missing start or finish candidate, or an abort.
bool CRouter::fill_path(Path_records& out, const Vertex_path& given_path, const std::vector<CRoutePoint>& points,
                        Route_progress*, const Abort_flag* abort) {
    platform::log_printf("CRouter::fill_path(): %d vertices", int(given_path.size()));
    if (given_path.empty() || points.empty()) return false;
    const std::vector<Path_tail_entry>& tail = points.back().point().path_tail;
    Vertex_path path = given_path;
    // Appends the tail entries after the last entry at the path's last vertex, shifting their
    // weights by the join difference. If the join entry has wsum 500 and the path ends at 800, the
    // delta is 300 and a tail entry of 650 becomes 950. If the vertex is not in the tail, nothing
    // is appended.
    if (!tail.empty()) {
        // The old route's remainder behind the vertex where the new part
        // joined it, its costs shifted onto the new part's.
        auto it = std::find_if(tail.begin(), tail.end(),
                               [&](const Path_tail_entry& e) { return e.vertex == path.back().vertex; });
        while (it != tail.end() && it->vertex == path.back().vertex) ++it;
        platform::log_printf("CRouter::fill_path(): appending path tail (%d vertices) to path (%d vertices)",
                             int(tail.end() - it), int(path.size()));
        if (it != tail.end() && it != tail.begin()) {
            const uint32_t base = (it - 1)->wsum;
            const uint32_t delta = path.back().wsum - base;
            platform::log_printf(
                "adjusting path_tail weights by %d (edges %d - %d); tail_wsum_base %d path_back_wsum %d", int(delta),
                int(it - tail.begin()), int(tail.size()), int(base), int(path.back().wsum));
            // Appended vertices get hint_index -1.
            for (; it != tail.end(); ++it) path.push_back({it->vertex, it->wsum + delta, -1});
        }
    }
    Road_graph& g = graph();
    const uint32_t distance_weight = routing_params().distance_weight;
    auto is_map_path = [](obj_id road) { return obj_type(road) == 1; };
    auto skipping = [](obj_id road) {
        platform::log_printf("CRouter::fill_path(): skipping path %016" PRIx64, road);
    };
    // Edges on roads that fail is_map_path are only logged. The others produce a record holding
    // both vertices' weights and hint indexes and the edge's direction and length.
    auto record = [&](uint32_t edge, const Path_vertex& from, const Path_vertex& to, int32_t hint_index) {
        obj_id road = g.road_id(edge);
        if (!is_map_path(road)) {
            skipping(road);
            return;
        }
        Edge_ref ref = g.edge(edge);
        out.push_back({road, edge, from.vertex, from.wsum, from.hint_index, to.vertex, to.wsum, to.hint_index,
                       ref.direction(), double(ref.length()), hint_index});
    };

    // The start edge: the first candidate of the start point that leads to
    // the path's first vertex.
    const Path_vertex& first = path.front();
    // The start record runs from the candidate's source at weight 0 to the first path vertex.
    const CRoutePoint::Candidate* start = nullptr;
    for (const CRoutePoint::Candidate& c : points.front().candidates())
        if (c.target == first.vertex) {
            start = &c;
            break;
        }
    if (!start) return false;
    record(start->edge, Path_vertex{start->source, 0, -1}, first, 0);

    // For each pair, the first edge from u that reaches w is always taken. A later one replaces it
    // only if it is not closed and is strictly cheaper by full cost. Scanning stops after a
    // reaching edge on any route point's road, so that edge or an earlier one is kept.
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        if (is_aborted(abort)) {
            platform::log_printf("CRouter::fill_path(): interrupted");
            return false;
        }
        const Path_vertex& u = path[i];
        const Path_vertex& w = path[i + 1];
        Edge_range range = g.edges_of(u.vertex);
        bool chosen = false;
        uint32_t choice = 0, choice_cost = 0;
        for (uint32_t e = range.begin; e < range.end; ++e) {
            if (g.edge(e).target() != w.vertex) continue;
            if (!chosen) {
                chosen = true;
                choice = e;
                choice_cost = g.cost(e, 0) + uint32_t((uint64_t(g.edge(e).length()) * distance_weight) >> 8);
            } else if (g.time_factor(e) != no_speed_factor) {
                uint32_t cost = g.cost(e, 0) + uint32_t((uint64_t(g.edge(e).length()) * distance_weight) >> 8);
                if (cost < choice_cost) {
                    choice = e;
                    choice_cost = cost;
                }
            }
            obj_id road = g.road_id(e);
            bool on_point = false;
            for (const CRoutePoint& p : points) on_point = on_point || p.point().road_id == road;
            if (on_point) break;
        }
        // A pair with no connecting edge is logged and skipped, leaving a gap in the records
        // rather than failing the route.
        if (!chosen) {
            platform::log_printf("CRouter::fill_path(): vertice %" PRId64 " doesn't have a corresp. edge",
                                 int64_t(u.vertex));
            continue;
        }
        record(choice, u, w, u.hint_index);
    }

    // A finish point with the old route's tail has no finish edge.
    if (!tail.empty()) return true;
    // The finish edge: the first candidate of the finish point that leaves
    // the path's last vertex, else the first that arrives at it.
    const Path_vertex& last = path.back();
    // A candidate leaving the last vertex is preferred and recorded from last to its target.
    // Otherwise one arriving at the last vertex is recorded back to its source. The end gets
    // last's weight and hint -1.
    const CRoutePoint::Candidate* finish = nullptr;
    uint32_t other_end = 0;
    for (const CRoutePoint::Candidate& c : points.back().candidates())
        if (c.source == last.vertex) {
            finish = &c;
            other_end = c.target;
            break;
        }
    if (!finish)
        for (const CRoutePoint::Candidate& c : points.back().candidates())
            if (c.target == last.vertex) {
                finish = &c;
                other_end = c.source;
                break;
            }
    if (!finish) return false;
    record(finish->edge, last, Path_vertex{other_end, last.wsum, -1}, last.hint_index);
    return true;
}

}  // namespace navcore
