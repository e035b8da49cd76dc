#include "zozodi/route/RouteVertices.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "navcore/env.h"
#include "navcore/geo_math.h"
#include "navcore/router/route.h"
#include "navcore/store2/global_dataset.h"

namespace zozodi {

namespace {

// Radians to degrees, as the route commands have always converted them.
constexpr float kRadiansToDegrees = 57.29578f;
// Points nearer than this to the previous vertex are left out.
constexpr double kMinSpacing = 0.5;

const char* keyPointName(int32_t kind) {
    switch (kind) {
        case navcore::Key_point::start: return "start";
        case navcore::Key_point::via: return "via";
        case navcore::Key_point::finish: return "finish";
        default: return "intermediate";
    }
}

Json::Value vertex(navcore::Map_point p, const char* type, Json::Int64 offset) {
    const navcore::Geo_point geo = navcore::map_point_to_geo(p.x, p.y);
    Json::Value point(Json::objectValue);
    point["lat"] = double(float(geo.lat) * kRadiansToDegrees);
    point["lon"] = double(float(geo.lon) * kRadiansToDegrees);
    Json::Value v(Json::objectValue);
    v["point"] = point;
    v["vertexType"] = type;
    v["routeOffset"] = offset;
    return v;
}

// Offsets of real routes are far inside 64 bits; anything else is cut to
// its range rather than converted undefined.
Json::Int64 wholeMetres(double metres) {
    if (!(metres > -9.0e18)) return metres > 0 ? INT64_MAX : INT64_MIN;
    if (!(metres < 9.0e18)) return INT64_MAX;
    return Json::Int64(metres);
}

// The piece's points: its own, else the map's (none without a map).
std::vector<navcore::Map_point> piecePoints(const navcore::Edge_geometry& piece) {
    if (!piece.own_points.empty()) return piece.own_points;
    navcore::Shared_ptr<navcore::Global_dataset> dataset = navcore::Env_ref::get().dataset;
    if (!dataset) return {};
    return piece.points(dataset->objects());
}

}  // namespace

void appendRouteVertices(const navcore::Route& route, Json::Value& out) {
    const std::vector<navcore::Key_point>& keys = route.key_points;
    std::vector<bool> visited(keys.size(), false);
    // The key points on each segment, in route order: a point usually has
    // a segment of its own; one on the piece of the point before it (a
    // route that stays on one road) shares that piece.
    const std::vector<int32_t> keySegments = navcore::key_point_segments(route);
    navcore::Map_point previous{0, 0};
    const size_t segments = route.segments.size();
    for (size_t i = 0; i < segments; ++i) {
        const navcore::Route_segment& s = route.segments[i];
        if (!s.path) continue;
        std::vector<navcore::Map_point> points = piecePoints(*s.path);
        if (points.empty()) continue;
        if (s.direction == 0) std::reverse(points.begin(), points.end());
        double offset = s.start;
        const bool firstSegment = i == 0;
        const bool lastSegment = i + 1 == segments;
        std::vector<size_t> onSegment;
        for (size_t k = 0; k < keys.size(); ++k)
            if (keySegments[k] == int32_t(i)) onSegment.push_back(k);
        for (size_t j = 0; j < points.size(); ++j) {
            const navcore::Map_point p = points[j];
            const bool emit =
                firstSegment || navcore::map_point_distance(previous.x, previous.y, p.x, p.y) >= kMinSpacing;
            if (emit) {
                const char* type = j == 0 || (lastSegment && j + 1 == points.size()) ? "edgeBoundary" : "intermediate";
                for (size_t k : onSegment) {
                    if (visited[k]) continue;
                    const navcore::Key_point& key = keys[k];
                    const double delta = offset - key.hint.mean_offset();
                    if (delta > kMinSpacing) {
                        const double sum = key.hint.start_offset + key.hint.end_offset;
                        out.append(vertex({key.x, key.y}, keyPointName(key.kind), wholeMetres((sum + 1.0) * 0.5)));
                        visited[k] = true;
                        continue;
                    }
                    if (delta > -kMinSpacing) {
                        // The point stands for the key point, which is thus
                        // passed: it must not come again as its own vertex.
                        type = keyPointName(key.kind);
                        visited[k] = true;
                    }
                    break;
                }
                out.append(vertex(p, type, wholeMetres(offset + 0.5)));
                previous = p;
            }
            if (j + 1 < points.size())
                offset += navcore::map_point_distance(p.x, p.y, points[j + 1].x, points[j + 1].y);
        }
    }
}

}  // namespace zozodi
