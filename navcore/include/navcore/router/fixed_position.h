#pragma once
// CFixedPosition: the map matcher. It keeps a list of candidate edges from
// one position to the next: the first is the current match, the others
// the edges joined to it at its two ends. A position is first tried
// against that list (the linked search: stay on the edge or move onto a
// joined one within the corridor); only when that fails are the roads
// within 100 m searched afresh (the main search), after which the new
// match's joined edges are collected again (edge linking).
//
// No lock of its own: driven from one thread at a time under its owner's
// lock. The dataset is the calling thread's.
#include <cstdint>
#include <list>

#include "navcore/geo_math.h"
#include "navcore/router/mm_edge.h"
#include "navcore/store2/map_rect.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

using Mm_edge_list = std::list<Mm_edge>;

// Takes the road paths a matcher search finds.
class Mm_inserter {
public:
    virtual ~Mm_inserter() = default;
    virtual void insert(obj_id path) = 0;
};

// Appends every road path it is given, once.
class main_search_inserter final : public Mm_inserter {
public:
    explicit main_search_inserter(Mm_edge_list& list) : list_(list) {}
    void insert(obj_id path) override;

private:
    Mm_edge_list& list_;
};

// Appends the road paths joined at `node` inside `rect`: entered at their
// first polyline point, or, two-way, at their last; others leave again.
class linked_search_inserter final : public Mm_inserter {
public:
    linked_search_inserter(Mm_edge_list& list, const Map_rect& rect, int32_t link_end, int32_t node)
        : list_(list), rect_(rect), link_end_(link_end), node_(node) {}
    void insert(obj_id path) override;

private:
    Mm_edge_list& list_;
    Map_rect rect_;
    int32_t link_end_;
    int32_t node_;
};

class CFixedPosition {
public:
    CFixedPosition() = default;
    virtual ~CFixedPosition() = default;
    CFixedPosition(const CFixedPosition&) = delete;
    CFixedPosition& operator=(const CFixedPosition&) = delete;

    // Matches `pos` with `heading` (map angle); on success both become the
    // matched point and the edge's travel heading. The matched path, or 0.
    obj_id match(Map_point& pos, float& heading, bool use_heading);
    bool linked_search(Map_point& pos, float& heading, bool use_heading);
    bool main_search(Map_point& pos, float& heading, bool use_heading);
    // Collects the edges joined to the current match into the list.
    void link_edges();
    // Hands every road path whose box meets the rectangle (or the square
    // of half size `half` around `p`) to the inserter.
    void search(const Map_rect& rect, Mm_inserter& inserter);
    void search(Map_point p, int32_t half, Mm_inserter& inserter);
    void clear() { list_.clear(); }

    // Positions settled by the linked search, and main searches run.
    uint64_t linked_matches() const { return linked_matches_; }
    uint64_t main_searches() const { return main_searches_; }

    const Mm_edge_list& candidates() const { return list_; }
    Mm_edge_list& candidates() { return list_; }

    // Half sizes in metres of the main search and of edge linking, and the
    // length in map units below which a joined edge is linked through (as
    // is one shorter than the link square's half size).
    static constexpr double main_search_m = 100.0;
    static constexpr double link_square_m = 10.0;
    static constexpr float short_edge_units = 12.5f;

private:
    void prefer_nearer_joined_edge(Map_point pos);

    Mm_edge_list list_;
    uint64_t linked_matches_ = 0;
    uint64_t main_searches_ = 0;
    Map_point pos_;
    float heading_ = 0;
};

}  // namespace navcore
