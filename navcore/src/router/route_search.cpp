// Routes through several points: one search per leg, legs kept in the
// router's cache, the joined vertex path turned into path records.
#include <algorithm>
#include <cinttypes>

#include "navcore/router/crouter.h"
#include "navcore/router/routing_params.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"

namespace navcore {
namespace {

bool is_aborted(const Abort_flag* abort) { return abort && abort->load(std::memory_order_acquire) != 0; }

}  // namespace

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
    s.jam_table_created = params.jam_table ? params.jam_table->created() : 0;
    return s;
}

const Cached_segment* CRouter::find_cached_segment(const Route_point& start, const Route_point& end,
                                                   const Search_settings& settings) const {
    for (const Cached_segment& c : segment_cache_)
        if (same_route_point(c.start, start) && same_route_point(c.end, end) && c.settings == settings) return &c;
    return nullptr;
}

void CRouter::flush_first_leg_segments() {
    std::erase_if(segment_cache_, [](const Cached_segment& c) { return c.leg_index == 0; });
}

bool CRouter::find_segment_path(Vertex_path& out, const CRoutePoint& start, const CRoutePoint& end,
                                uint32_t uturn_mult, uint32_t uturn_time, uint32_t uturn_dist,
                                uint8_t allow_prohibited_uturns, Route_progress* request, int32_t leg_index,
                                int32_t leg_count, const Abort_flag* abort) {
    std::vector<uint32_t> starts, targets;
    start.get_ends(starts);
    end.get_begins(targets);
    Road_graph& g = graph();
    uint32_t vertices = 0;
    if (!end.point().starts_set.empty()) {
        PartRerouteEndfun endfun(end, g);
        return search_path(g, out, start.point().road_id, starts, vertices, uturn_mult, uturn_time, uturn_dist,
                           allow_prohibited_uturns, endfun, request, leg_index, leg_count, abort);
    }
    Vertex_set_endfun endfun(std::move(targets), g);
    return search_path(g, out, start.point().road_id, starts, vertices, uturn_mult, uturn_time, uturn_dist,
                       allow_prohibited_uturns, endfun, request, leg_index, leg_count, abort);
}

Path_records CRouter::mFindRoute(float p, const std::vector<Route_point>& points, uint32_t uturn_mult,
                                 uint32_t uturn_time, uint32_t uturn_dist, uint8_t allow_prohibited_uturns,
                                 uint8_t new_route, Route_progress* request, const Abort_flag* abort) {
    platform::log_printf("CRouter::mFindRoute(): p %f, uturn_mult %d, uturn_time %d, uturn_dist %d", double(p),
                         int(uturn_mult), int(uturn_time), int(uturn_dist));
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
    const int32_t legs = int32_t(points.size() - 1);
    if (legs == 1) {
        if (!find_segment_path(path_, route_points_[0], route_points_[1], uturn_mult, uturn_time, uturn_dist,
                               allow_prohibited_uturns, request, 0, 1, abort))
            return records;
        path_.back().hint_index = points[1].hint_index;
        if (!is_aborted(abort) && new_route) segment_cache_.push_back({0, points[0], points[1], settings, path_});
    } else {
        for (int32_t i = 0; i < legs; ++i) {
            CRoutePoint& start = route_points_[size_t(i)];
            const CRoutePoint& end = route_points_[size_t(i) + 1];
            // The leg goes on from the vertex at which the previous leg
            // reached the via point.
            if (!path_.empty()) start.keep_candidates_from(path_.back().vertex);
            if (const Cached_segment* cached = find_cached_segment(points[size_t(i)], points[size_t(i) + 1], settings)) {
                platform::log_printf("mFindRoute(): using cached path for segment %d (total %d segments in cache)", i,
                                     int(segment_cache_.size()));
                path_.insert(path_.end(), cached->path.begin(), cached->path.end());
                path_.back().hint_index = points[size_t(i) + 1].hint_index;
                continue;
            }
            platform::log_printf("mFindRoute(): computing path for segment %d (total %d segments in cache)", i,
                                 int(segment_cache_.size()));
            Vertex_path leg;
            if (!find_segment_path(leg, start, end, uturn_mult, uturn_time, uturn_dist, allow_prohibited_uturns,
                                   request, i, legs, abort) ||
                is_aborted(abort))
                return records;
            leg.back().hint_index = points[size_t(i) + 1].hint_index;
            if (new_route || i != 0)
                segment_cache_.push_back({i, points[size_t(i)], points[size_t(i) + 1], settings, leg});
            path_.insert(path_.end(), leg.begin(), leg.end());
        }
    }
    if (!fill_path(records, path_, route_points_, request, abort)) records.clear();
    return records;
}

bool CRouter::fill_path(Path_records& out, const Vertex_path& given_path, const std::vector<CRoutePoint>& points,
                        Route_progress*, const Abort_flag* abort) {
    platform::log_printf("CRouter::fill_path(): %d vertices", int(given_path.size()));
    if (given_path.empty() || points.empty()) return false;
    const std::vector<Path_tail_entry>& tail = points.back().point().path_tail;
    Vertex_path path = given_path;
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
            for (; it != tail.end(); ++it) path.push_back({it->vertex, it->wsum + delta, -1});
        }
    }
    Road_graph& g = graph();
    const uint32_t distance_weight = routing_params().distance_weight;
    auto is_map_path = [](obj_id road) { return obj_type(road) == 1; };
    auto skipping = [](obj_id road) {
        platform::log_printf("CRouter::fill_path(): skipping path %016" PRIx64, road);
    };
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
    const CRoutePoint::Candidate* start = nullptr;
    for (const CRoutePoint::Candidate& c : points.front().candidates())
        if (c.target == first.vertex) {
            start = &c;
            break;
        }
    if (!start) return false;
    record(start->edge, Path_vertex{start->source, 0, -1}, first, 0);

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
