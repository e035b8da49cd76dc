#pragma once
// CRoutePoint: a route point bound to the graph for one route search. It
// collects the edges of the point's road near its two given edges (within
// 256 records either side, so only a few graph pages are read) and tells
// the search where a leg leaving the point starts and where a leg arriving
// at it ends. A point without candidates yields no vertices, so the legs
// touching it find no route.
#include <cstdint>
#include <vector>

#include "navcore/router/route_point.h"

namespace navcore {

class Road_graph;

class CRoutePoint {
public:
    struct Candidate {
        uint32_t edge = 0;
        uint32_t source = 0;
        uint32_t target = 0;
        bool preferred = false;  // runs the requested way
        friend bool operator==(const Candidate&, const Candidate&) = default;
    };

    // Edges scanned on each side of a given edge.
    static constexpr uint32_t window = 256;

    CRoutePoint(const Route_point& point, Road_graph& graph);

    const Route_point& point() const { return point_; }
    const std::vector<Candidate>& candidates() const { return candidates_; }
    // The first point of a route departs only the requested way when it can.
    bool start_point = false;

    // Departure vertices (the explicit ends when given, else candidates'
    // targets) and arrival vertices (the join set when given, else the
    // candidates' sources), each once, into `out` (emptied first). At a
    // start point candidates that run against the requested
    // way count only when no other does.
    void get_ends(std::vector<uint32_t>& out) const;
    void get_begins(std::vector<uint32_t>& out) const;

    // Keeps only the candidates that leave `source`.
    void keep_candidates_from(uint32_t source);

private:
    void collect(Road_graph& graph, uint32_t given, bool is_default);
    void vertices(const std::vector<uint32_t>& explicit_list, bool targets, std::vector<uint32_t>& out) const;

    Route_point point_;
    std::vector<Candidate> candidates_;
};

}  // namespace navcore
