/*
 * Gives an edge's polyline: its own points when it has any, else the single part of the road path
 * with its id. That path is taken from the given objects or from the environment's dataset, and a
 * path with other than one part fails the assertion.
 */
#include "navcore/router/edge_geometry.h"

#include "navcore/assert.h"
#include "navcore/env.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/map_path.h"

namespace navcore {

const std::vector<Map_point>& Edge_geometry::points() const {
    if (!own_points.empty()) return own_points;
    return points(Env_ref::get().dataset->objects());
}

const std::vector<Map_point>& Edge_geometry::points(Map_objects& objects) const {
    if (!own_points.empty()) return own_points;
    const std::vector<Map_path_segment>& segments = objects.get_path(id).parts;
    NAVCORE_ASSERT(segments.size() == 1);
    return segments[0].points;
}

}  // namespace navcore
