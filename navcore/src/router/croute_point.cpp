/*
 * Collects the graph edges around a route point and gives the search its start or end vertices and
 * the share of an edge to drive. The constructor scans a window of edge indices around each of the
 * point's two given edges. It keeps the given edge itself and every edge in the window that lies
 * on the point's road. departures() filters these candidates by direction, and vertices() turns
 * them into a list of vertices without repeats, unless the point carries its own list.
 * keep_candidates_from() narrows the stored candidates to those leaving one source vertex.
 */
#include "navcore/router/croute_point.h"

#include <algorithm>
#include <cinttypes>

#include "navcore/router/road_graph.h"
#include "platform/log.h"

namespace navcore {

CRoutePoint::CRoutePoint(const Route_point& point, Road_graph& graph) : point_(point) {
    // direction picks which given edge is the default. Both edges are scanned, and the flag only
    // changes how their edges are logged.
    uint32_t default_edge = point_.direction ? point_.edge_a : point_.edge_b;
    uint32_t opposite_edge = point_.direction ? point_.edge_b : point_.edge_a;
    platform::log_printf("CRoutePoint::CRoutePoint(): direction %d, default %d, opposite %d for path 0x%016" PRIx64,
                         int(point_.direction), int32_t(default_edge), int32_t(opposite_edge), point_.road_id);
    if (default_edge != no_edge) collect(graph, default_edge, true);
    if (opposite_edge != no_edge) collect(graph, opposite_edge, false);
    if (candidates_.empty()) platform::log_printf("no start/finish edges found");
}

void CRoutePoint::collect(Road_graph& graph, uint32_t given, bool is_default) {
    // The window is clamped at both ends. When window exceeds given (for example given 3),
    // scanning starts at 0, and the end never passes edge_count(). The 64-bit sum keeps given +
    // window from wrapping.
    uint32_t begin = given <= window ? 0 : given - window;
    uint32_t end = uint32_t(std::min<uint64_t>(uint64_t(given) + window, graph.edge_count()));
    for (uint32_t i = begin; i < end; ++i) {
        // The given edge is kept even when its road id differs. Other edges in the window are kept
        // only when they lie on the point's road.
        if (i != given && graph.road_id(i) != point_.road_id) continue;
        Edge_ref edge = graph.edge(i);
        uint8_t direction = edge.direction();
        uint32_t target = edge.target();
        uint64_t source_id = edge.source_id();
        bool real = (edge.flags() & edge_real) != 0;
        uint32_t source = graph.source_vertex(i);
        // Preferred means the edge runs the same way as the point: both directions are zero, or
        // both are non-zero.
        bool preferred = (direction != 0) == (point_.direction != 0);
        platform::log_printf("  %s edge %d / 0x%016" PRIx64 " (source_id %" PRId64 ", real %d, dir %d)",
                             is_default ? "default" : "opposite", int32_t(source), point_.road_id,
                             int64_t(source_id), int(real), int(direction));
        candidates_.push_back({i, source, target, preferred, direction != 0});
    }
}

void CRoutePoint::vertices(const std::vector<uint32_t>& explicit_list, bool targets,
                           std::vector<uint32_t>& out) const {
    out.clear();
    if (!explicit_list.empty()) {
        out = explicit_list;
        return;
    }
    // Keeps first-seen order and drops repeats, so two candidates with one target give one vertex.
    auto add = [&out](uint32_t v) {
        if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
    };
    for (const Candidate& c : departures()) add(targets ? c.target : c.source);
}

std::vector<CRoutePoint::Candidate> CRoutePoint::departures() const {
    // A start point with keep_direction keeps only preferred candidates. If that leaves none, all
    // candidates are returned rather than an empty list.
    const bool strict = start_point && point_.keep_direction;
    std::vector<Candidate> out;
    for (const Candidate& c : candidates_)
        if (!strict || c.preferred) out.push_back(c);
    if (out.empty()) out = candidates_;
    return out;
}

double CRoutePoint::departure_share(const Candidate& c) const {
    const double along = point_.along;
    // An along outside [0, 1], or NaN, gives a share of 0. Otherwise a forward edge leaves 1 -
    // along to drive: along 0.25 gives 0.75.
    if (!(along >= 0 && along <= 1)) return 0;
    return c.forward ? 1 - along : along;
}

double CRoutePoint::arrival_share(const Candidate& c) const {
    const double along = point_.along;
    if (!(along >= 0 && along <= 1)) return 0;
    // This is the mirror of departure_share: the part driven up to the point. A forward edge with
    // along 0.25 gives 0.25.
    return c.forward ? along : 1 - along;
}

void CRoutePoint::get_ends(std::vector<uint32_t>& out) const { vertices(point_.ends, true, out); }

void CRoutePoint::get_begins(std::vector<uint32_t>& out) const { vertices(point_.starts_set, false, out); }

void CRoutePoint::keep_candidates_from(uint32_t source) {
    // Removes every candidate not leaving source. The list may be left empty.
    std::erase_if(candidates_, [source](const Candidate& c) { return c.source != source; });
}

}  // namespace navcore
