#pragma once
// What the comparison with Routino needs in tests and benchmarks alike:
// seeded random points on car roads of a map, start and finish hints for
// them, the routes file of a strategy, a Routino database built from the
// same extract, and one Routino route as a length in metres.
#include <algorithm>
#include <cmath>
#include <sys/wait.h>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "navcore/geo_math.h"
#include "navcore/router/crouter.h"
#include "navcore/router/key_point.h"
#include "navcore/router/router.h"
#include "navcore/router/routing_params.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/map_path.h"

namespace navtest {

// Routino's preferences for a plain shortest route: every motorcar highway
// class it allows at 100 %, every property neutral, no turn restrictions.
inline const char* routino_neutral_preferences() {
    return "--highway-motorway=100 --highway-trunk=100 --highway-primary=100 --highway-secondary=100 "
           "--highway-tertiary=100 --highway-unclassified=100 --highway-residential=100 --highway-service=100 "
           "--highway-ferry=100 --property-paved=50 --property-multilane=50 --property-bridge=50 "
           "--property-tunnel=50 --property-footroute=50 --property-bicycleroute=50 --turns=0";
}

inline int run_piped(const std::string& command, std::string* out = nullptr) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        if (out) out->append(buffer, n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Builds Routino's database for `osm_file` in `folder`; false on failure.
inline bool build_routino_database(const std::string& folder, const std::string& osm_file) {
    return run_piped("planetsplitter --dir='" + folder + "' --prune-none '" + osm_file + "' >/dev/null 2>&1") == 0;
}

// Routino's route length in metres, none when it finds no route. `mode`
// is "--shortest" plus preferences or "--quickest". The length is measured
// along every point of its route with the great-circle distance our routes
// are measured with: each distance Routino prints between two nodes falls
// about half a metre short of the line between them (whole metres), some
// 1 to 2 % of a route, which made the same route look that much longer here.
inline std::optional<double> routino_length(const std::string& folder, const std::string& mode, navcore::Geo_point a,
                                            navcore::Geo_point b) {
    char points[256];
    std::snprintf(points, sizeof points, "--lat1=%.7f --lon1=%.7f --lat2=%.7f --lon2=%.7f", a.lat * 180 / M_PI,
                  a.lon * 180 / M_PI, b.lat * 180 / M_PI, b.lon * 180 / M_PI);
    std::string out;
    int rc = run_piped("routino-router --dir='" + folder + "' --transport=motorcar " + mode + " " + points +
                           " --output-text-all --output-stdout --quiet 2>/dev/null",
                       &out);
    if (rc != 0 || out.empty()) return std::nullopt;
    double metres = 0;
    size_t lines = 0, pos = 0;
    double last_lat = 0, last_lon = 0;
    while (pos < out.size()) {
        size_t end = out.find('\n', pos);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty() || line[0] == '#') continue;
        double lat, lon;
        if (std::sscanf(line.c_str(), "%lf %lf", &lat, &lon) != 2) continue;
        lat *= M_PI / 180;
        lon *= M_PI / 180;
        if (lines++ > 0) metres += navcore::great_circle_distance(last_lon, last_lat, lon, lat);
        last_lat = lat;
        last_lon = lon;
    }
    if (lines < 2) return std::nullopt;
    return metres;
}

// `count` pairs of points in the middle of random car roads (road paths
// of one part whose edge can be driven), seeded.
inline std::vector<std::pair<navcore::Map_point, navcore::Map_point>> random_road_point_pairs(
    navcore::CRouter& router, navcore::Map_objects& objects, int count, unsigned seed) {
    navcore::Road_graph& g = router.graph();
    std::mt19937 random(seed);
    std::uniform_int_distribution<uint32_t> pick(0, g.edge_count() - 1);
    auto point = [&]() {
        for (;;) {
            uint32_t e = pick(random);
            if (g.time_factor(e) == navcore::no_speed_factor) continue;
            const navcore::Map_path& path = objects.get_path(g.road_id(e));
            if (path.parts.size() != 1 || path.parts[0].points.size() < 2) continue;
            const std::vector<navcore::Map_point>& pts = path.parts[0].points;
            size_t i = (pts.size() - 1) / 2;
            return navcore::Map_point{int32_t((int64_t(pts[i].x) + pts[i + 1].x) / 2),
                                      int32_t((int64_t(pts[i].y) + pts[i + 1].y) / 2)};
        }
    };
    std::vector<std::pair<navcore::Map_point, navcore::Map_point>> pairs;
    for (int i = 0; i < count; ++i) {
        navcore::Map_point a = point();
        navcore::Map_point b = point();
        pairs.push_back({a, b});
    }
    return pairs;
}

// Route hints for a start at `a` and a finish at `b` (no heading), linked
// to the router's graph and numbered as a route request numbers them.
inline std::vector<navcore::Key_point> start_finish_hints(navcore::Router& router, navcore::Map_point a,
                                                          navcore::Map_point b) {
    std::vector<navcore::Key_point> hints = {
        router.create_route_hint(a.x, a.y, 0, 0, 0, navcore::Key_point::start, 1000, 0, -1, 0),
        router.create_route_hint(b.x, b.y, 0, 0, 0, navcore::Key_point::finish, 1000, 0, -1, 0)};
    hints[0].hint_index = 0;
    hints[1].hint_index = 1;
    return hints;
}

inline double percentile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t i = size_t(std::ceil(q * double(values.size()))) - 1;
    return values[std::min(i, values.size() - 1)];
}

}  // namespace navtest
