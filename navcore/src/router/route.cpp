/*
 * Builds and queries a route's list of segments. add_route_segment appends a piece whose start is
 * the running sum of the earlier segments' lengths, and indexes it by road id. route_has_edge uses
 * that index to test for a road in one direction. key_point_segments maps each key point to the
 * segment that carries its hint index; failing that, it takes the nearest segment of a shared
 * piece.
 */
#include "navcore/router/route.h"

namespace navcore {

void add_route_segment(Route& route, const Shared_ptr<Edge_geometry>& piece, const Path_edge& record) {
    double start = 0;
    if (!route.segments.empty()) {
        const Route_segment& last = route.segments.back();
        // A segment without a path adds no length. For example, lengths 120 and 80 give starts 0,
        // 120 and 200.
        start = last.start + (last.path ? last.path->length : 0);
    }
    Route_segment segment;
    segment.path = piece;
    segment.start = start;
    segment.direction = record.direction;
    segment.hint_index = record.hint_index;
    segment.edge_index = record.edge_index;
    route.segments.push_back(segment);
    // The index takes several entries for one road; equal_range in route_has_edge walks all of
    // them.
    route.segments_by_road.emplace(record.road_id, uint32_t(route.segments.size() - 1));
}

bool route_has_edge(const Route& route, obj_id road_id, uint8_t direction) {
    auto [begin, end] = route.segments_by_road.equal_range(road_id);
    for (auto it = begin; it != end; ++it)
        if (it->second < route.segments.size() && route.segments[it->second].direction == direction) return true;
    return false;
}

std::vector<int32_t> key_point_segments(const Route& route) {
    // -1 marks a key point for which no segment was found.
    std::vector<int32_t> out(route.key_points.size(), -1);
    for (size_t k = 0; k < route.key_points.size(); ++k) {
        const Key_point& point = route.key_points[k];
        for (size_t i = 0; i < route.segments.size() && out[k] < 0; ++i)
            if (route.segments[i].hint_index == int32_t(k)) out[k] = int32_t(i);
        if (out[k] >= 0 || !point.hint.valid || !point.hint.road_piece) continue;
        // The segment of the linked piece nearest the point's offset, when
        // that piece is an earlier point's.
        const double offset = point.hint.mean_offset();
        double best = 0;
        for (size_t i = 0; i < route.segments.size(); ++i) {
            const Route_segment& s = route.segments[i];
            // A segment qualifies only if it shares the same geometry object and its hint belongs
            // to a key point before k.
            if (s.path.get() != point.hint.road_piece.get() || s.hint_index < 0 || size_t(s.hint_index) >= k) continue;
            const double end = s.start + s.path->length;
            // off is the gap from the offset to the span [start, end], and it is zero inside the
            // span. For example, start 100, length 50 and offset 170 give 20.
            const double off = offset < s.start ? s.start - offset : offset > end ? offset - end : 0;
            if (out[k] < 0 || off < best) {
                out[k] = int32_t(i);
                best = off;
            }
        }
    }
    return out;
}

}  // namespace navcore
