#pragma once
// Mm_edge: a map-matching candidate, one road path near a position, turned
// into a polyline that always runs in a drivable direction (for a two-way
// road, the stored direction) and evaluated against the position and the
// direction of travel.
//
// Angles are the map angle: radians counter-clockwise from east.
#include <cstdint>
#include <vector>

#include "navcore/router/mm_segment.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

class Map_objects;
struct Map_path;

struct Mm_edge {
    // Ends of an edge, for the linked search.
    enum End : int32_t { begin_end = 0, end_end = 2, no_end = 3 };

    Mm_edge() = default;
    explicit Mm_edge(obj_id id) : edge_id(id) {}

    uint8_t direction = 1;  // 1 along the polyline, 0 against it
    int32_t rank = 0;
    obj_id edge_id = 0;
    int32_t begin_node = -1, end_node = -1;
    uint8_t forward_allowed = 0, backward_allowed = 0;
    std::vector<Mm_segment> segments;
    float total_len = 0;
    int32_t nearest = -1;
    float dist = 0;
    float heading = 0;
    int32_t score = 0;  // 0 same heading .. 2000 opposite
    int32_t pos_class = 0;  // 0 near the begin, 1 inside, 2 near the end
    uint8_t off_end = 0;
    int32_t link_end = no_end;
    int32_t link_kind = no_end;

    // Builds the polyline of the path `edge_id` read through the path
    // cache of the calling thread's dataset, or through `objects`. Fails
    // "segments.size() == 1" for a path of another number of parts and
    // "segCount > 0" for a part of fewer than two points.
    void load_geometry();
    void load_geometry(Map_objects& objects);
    void load_geometry(const Map_path& path);

    // Evaluates the candidate against a position (map units) and a heading.
    // `use_heading`: the heading is valid; `use_side`: without a valid
    // heading a two-way road's direction may follow the side of the road
    // the position lies on (driving on the right).
    void evaluate(int32_t x, int32_t y, float heading, bool use_heading, bool use_side);

    // Map units from the path's first stored point to the projection on
    // the nearest segment, whichever way the polyline runs.
    float offset_along() const;
};

// Orderings of the candidate list; every sort of it is stable.
bool by_distance(const Mm_edge& a, const Mm_edge& b);
bool by_score(const Mm_edge& a, const Mm_edge& b);  // ties by distance
bool by_rank(const Mm_edge& a, const Mm_edge& b);

// Candidates linked at the key end of the current edge first; then, in
// each group, those within their polyline before those off its ends; the
// former by score then distance, the latter by distance.
struct linked_edge_less {
    int32_t key;
    bool operator()(const Mm_edge& a, const Mm_edge& b) const;
};

}  // namespace navcore
