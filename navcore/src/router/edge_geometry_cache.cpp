/*
 * Builds routes from search path records while keeping one shared Edge_geometry per road id, all
 * under one mutex. The first record for a road creates its piece, which takes its box from the
 * dataset and measures its length along the polyline. Later records for the same road must carry
 * the same graph length the piece was made with. find() and size() read the same map under the
 * lock.
 */
#include "navcore/router/edge_geometry_cache.h"

#include <cmath>
#include <limits>

#include "navcore/assert.h"
#include "navcore/geo_math.h"
#include "navcore/env.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/map_path.h"

namespace navcore {
namespace {

double nabs(double v) { return std::fabs(v); }

// The road's box, and its length along its points where it has one line of
// them (else the graph's length).
void describe_piece(Edge_geometry& piece, double graph_length) {
    // Both lengths start as the graph's length, so a piece that cannot be measured still has one.
    piece.graph_length = graph_length;
    piece.length = graph_length;
    Shared_ptr<Global_dataset> dataset = Env_ref::get().dataset;
    if (!dataset) return;
    const Map_path& path = dataset->objects().get_path(piece.id);
    piece.box = path.box;
    // Paths with several parts, or with fewer than two points, keep the graph's length. Without a
    // dataset even the box is left unset.
    if (path.parts.size() != 1 || path.parts[0].points.size() < 2) return;
    const std::vector<Map_point>& points = path.parts[0].points;
    double length = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i)
        length += map_point_distance(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
    piece.length = length;
}

}  // namespace

Shared_ptr<Route> Edge_geometry_cache::build_route(const Path_records& records, const std::vector<Key_point>& hints) {
    // One lock covers the whole build, so two builds never create two pieces for one road.
    Mutex_guard guard(mutex_);
    auto start = records.begin(), finish = records.end();
    // Empty records or empty hints fail these assertions.
    NAVCORE_ASSERT(start != finish);
    NAVCORE_ASSERT(!hints.empty());
    Shared_ptr<Route> route(new Route);
    route->key_points = hints;
    route->segments.reserve(records.size());
    for (const Path_edge& record : records) {
        auto it = pieces_.find(record.road_id);
        if (it == pieces_.end()) {
            Shared_ptr<Edge_geometry> piece(new Edge_geometry);
            piece->id = record.road_id;
            describe_piece(*piece, record.length);
            it = pieces_.emplace(record.road_id, piece).first;
        } else {
            double length = record.length;
            // The check is on the graph's length the piece was made with.
            if (!(nabs(length - it->second->graph_length) <= std::numeric_limits<double>::epsilon()))
                navcore_assertion_failed("nabs(length - it->second->length) <= std::numeric_limits<double>::epsilon()",
                                         __FILE__, __LINE__);
        }
        add_route_segment(*route, it->second, record);
    }
    return route;
}

Shared_ptr<Edge_geometry> Edge_geometry_cache::find(obj_id road) const {
    Mutex_guard guard(mutex_);
    auto it = pieces_.find(road);
    return it == pieces_.end() ? Shared_ptr<Edge_geometry>() : it->second;
}

size_t Edge_geometry_cache::size() const {
    Mutex_guard guard(mutex_);
    return pieces_.size();
}

}  // namespace navcore
