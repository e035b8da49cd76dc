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
        bool forward = false;    // runs along the road's stored points
        friend bool operator==(const Candidate&, const Candidate&) = default;
    };

    // Edges scanned on each side of a given edge.
    static constexpr uint32_t window = 256;

    CRoutePoint(const Route_point& point, Road_graph& graph);

    const Route_point& point() const { return point_; }
    const std::vector<Candidate>& candidates() const { return candidates_; }
    // The first point of a route departs only the requested way when it can
    // and its record keeps its direction (a known heading).
    bool start_point = false;

    // Departure vertices (the explicit ends when given, else candidates'
    // targets) and arrival vertices (the join set when given, else the
    // candidates' sources), each once, into `out` (emptied first). At a
    // start point that keeps its direction candidates that run against
    // the requested way count only when no other does.
    void get_ends(std::vector<uint32_t>& out) const;
    void get_begins(std::vector<uint32_t>& out) const;

    // The candidates a leg leaving the point may start on: those whose
    // targets get_ends lists (and whose sources get_begins lists).
    std::vector<Candidate> departures() const;

    // The share of a candidate's edge driven when a leg leaves the point
    // on it (from the point to the edge's target) and when a leg arrives
    // at the point on it (from the edge's source to the point); 0 when the
    // point's place along its road is not known.
    double departure_share(const Candidate& c) const;
    double arrival_share(const Candidate& c) const;

    // Keeps only the candidates that leave `source`.
    void keep_candidates_from(uint32_t source);

private:
    void collect(Road_graph& graph, uint32_t given, bool is_default);
    void vertices(const std::vector<uint32_t>& explicit_list, bool targets, std::vector<uint32_t>& out) const;

    Route_point point_;
    std::vector<Candidate> candidates_;
};

}  // namespace navcore
