#include "navcore/router/edge_geometry_cache.h"

#include <cmath>
#include <limits>

#include "navcore/assert.h"
#include "navcore/env.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/map_path.h"

namespace navcore {
namespace {

double nabs(double v) { return std::fabs(v); }

Map_rect path_box(obj_id road) {
    Shared_ptr<Global_dataset> dataset = Env_ref::get().dataset;
    if (!dataset) return Map_rect::empty_box();
    return dataset->objects().get_path(road).box;
}

}  // namespace

Shared_ptr<Route> Edge_geometry_cache::build_route(const Path_records& records, const std::vector<Key_point>& hints) {
    Mutex_guard guard(mutex_);
    auto start = records.begin(), finish = records.end();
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
            piece->box = path_box(record.road_id);
            piece->length = record.length;
            it = pieces_.emplace(record.road_id, piece).first;
        } else {
            double length = record.length;
            NAVCORE_ASSERT(nabs(length - it->second->length) <= std::numeric_limits<double>::epsilon());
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
