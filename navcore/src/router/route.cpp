#include "navcore/router/route.h"

namespace navcore {

void add_route_segment(Route& route, const Shared_ptr<Edge_geometry>& piece, const Path_edge& record) {
    double start = 0;
    if (!route.segments.empty()) {
        const Route_segment& last = route.segments.back();
        start = last.start + (last.path ? last.path->length : 0);
    }
    Route_segment segment;
    segment.path = piece;
    segment.start = start;
    segment.direction = record.direction;
    segment.hint_index = record.hint_index;
    segment.edge_index = record.edge_index;
    route.segments.push_back(segment);
    route.segments_by_road.emplace(record.road_id, uint32_t(route.segments.size() - 1));
}

bool route_has_edge(const Route& route, obj_id road_id, uint8_t direction) {
    auto [begin, end] = route.segments_by_road.equal_range(road_id);
    for (auto it = begin; it != end; ++it)
        if (it->second < route.segments.size() && route.segments[it->second].direction == direction) return true;
    return false;
}

}  // namespace navcore
