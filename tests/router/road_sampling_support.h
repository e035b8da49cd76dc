#pragma once
// What the hint and map-matching checks on a real map share with their
// benchmarks: seeded random points near roads, the best hint distance found
// by scoring every road path (the exhaustive answer the search must
// match), a route's polyline in driving order, and fixes along a polyline.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "navcore/geo_math.h"
#include "navcore/router/road_graph.h"
#include "navcore/router/route.h"
#include "navcore/router/route_hint_search.h"
#include "navcore/store2/distance_query.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/map_path.h"

namespace navtest {

// Every road path of the graph that some direction can be driven on, as
// one-part copies with their boxes.
struct Road_set {
    std::vector<navcore::Map_path> paths;
    std::vector<navcore::Map_rect> boxes;

    Road_set(navcore::Road_graph& g, navcore::Map_objects& objects) {
        std::set<navcore::obj_id> seen;
        for (uint32_t e = 0; e < g.edge_count(); ++e) {
            navcore::obj_id id = g.road_id(e);
            if (!seen.insert(id).second) continue;
            const navcore::Map_path& path = objects.get_path(id);
            if (path.parts.size() != 1 || path.parts[0].points.size() < 2) continue;
            navcore::Map_rect box = navcore::Map_rect::empty_box();
            for (navcore::Map_point p : path.parts[0].points) box.widen(p.x, p.y);
            paths.push_back(path);
            boxes.push_back(box);
        }
    }
};

// `count` seeded points, each up to `max_m` metres beside a random piece of
// a random road of the set.
inline std::vector<navcore::Map_point> points_near_roads(const Road_set& roads, int count, unsigned seed,
                                                         double max_m) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> pick(0, roads.paths.size() - 1);
    std::uniform_real_distribution<double> along(0, 1), aside(-max_m, max_m);
    std::vector<navcore::Map_point> out;
    while (int(out.size()) < count) {
        const std::vector<navcore::Map_point>& pts = roads.paths[pick(random)].parts[0].points;
        std::uniform_int_distribution<size_t> piece(0, pts.size() - 2);
        size_t i = piece(random);
        navcore::Map_point a = pts[i], b = pts[i + 1];
        double dx = double(b.x) - a.x, dy = double(b.y) - a.y, len = std::hypot(dx, dy);
        if (len == 0) continue;
        double t = along(random);
        double units = aside(random) / navcore::map_dx_distance(1, a.x, a.y);
        out.push_back({int32_t(std::lround(a.x + dx * t - dy / len * units)),
                       int32_t(std::lround(a.y + dy * t + dx / len * units))});
    }
    return out;
}

// The weight a hint search without a heading would give the best piece of
// every road: scored as the search scores, roads whose boxes lie beyond the
// best found so far skipped (their box distance bounds their pieces').
inline navcore::Hint_entry best_hint_by_scanning(const Road_set& roads, navcore::Map_point p) {
    navcore::Hint_search_state state;
    state.origin = p;
    const double metres_per_unit = navcore::map_dx_distance(1, p.x, p.y);
    for (size_t i = 0; i < roads.paths.size(); ++i) {
        double box_m = std::sqrt(double(navcore::rect_min_dist2(roads.boxes[i], p))) * metres_per_unit * 0.98;
        if (state.entry.valid && box_m > state.entry.weight + 1) continue;
        navcore::score_road_path(state, roads.paths[i]);
    }
    return state.entry;
}

// A route's polyline in driving order, the points where its road pieces
// meet, and its roads.
struct Driven_line {
    std::vector<navcore::Map_point> points;
    std::vector<navcore::Map_point> junctions;
    std::set<navcore::obj_id> roads;
};

inline Driven_line driven_line(const navcore::Route& route, navcore::Map_objects& objects) {
    Driven_line line;
    for (const navcore::Route_segment& s : route.segments) {
        std::vector<navcore::Map_point> pts = s.path->points(objects);
        if (!s.direction) std::reverse(pts.begin(), pts.end());  // driven against its points
        line.roads.insert(s.path->id);
        line.junctions.push_back(pts.front());
        line.junctions.push_back(pts.back());
        for (navcore::Map_point p : pts)
            if (line.points.empty() || !(line.points.back() == p)) line.points.push_back(p);
    }
    return line;
}

struct Trace_fix {
    navcore::Map_point p;
    float heading = 0;  // map angle of the piece
    navcore::Map_point from, to;  // the piece of the polyline it lies on
};

// A fix every `step_m` metres along the polyline, on it.
inline std::vector<Trace_fix> fixes_along(const std::vector<navcore::Map_point>& line, double step_m) {
    std::vector<Trace_fix> out;
    double next = 0, walked = 0;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        navcore::Map_point a = line[i], b = line[i + 1];
        double len = navcore::map_point_distance(a.x, a.y, b.x, b.y);
        if (len <= 0) continue;
        float heading = float(std::atan2(double(b.y) - a.y, double(b.x) - a.x));
        while (next <= walked + len) {
            double t = (next - walked) / len;
            out.push_back({{int32_t(std::lround(a.x + (double(b.x) - a.x) * t)),
                            int32_t(std::lround(a.y + (double(b.y) - a.y) * t))},
                           heading, a, b});
            next += step_m;
        }
        walked += len;
    }
    return out;
}

// Whether the road runs over the piece from `a` to `b` (either way): the
// map draws some roads twice over the same points, and a fix there lies
// on both.
inline bool runs_over(const navcore::Map_path& road, navcore::Map_point a, navcore::Map_point b) {
    for (const navcore::Map_path_segment& part : road.parts)
        for (size_t i = 0; i + 1 < part.points.size(); ++i) {
            navcore::Map_point p = part.points[i], q = part.points[i + 1];
            if ((p == a && q == b) || (p == b && q == a)) return true;
        }
    return false;
}

inline double metres_to_nearest(const std::vector<navcore::Map_point>& points, navcore::Map_point p) {
    double best = 1e300;
    for (navcore::Map_point q : points) best = std::min(best, navcore::map_point_distance(p.x, p.y, q.x, q.y));
    return best;
}

}  // namespace navtest
