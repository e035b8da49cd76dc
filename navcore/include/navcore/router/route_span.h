#pragma once
// Route_span: a read-only window over a route between two distances from
// its start (metres; finish -1 = to the end), walked segment by segment.
// Where a distance falls inside a segment the span holds a copy of that
// segment whose road piece is cut there, so the window begins and ends
// exactly at its distances; a start at or past the end of its segment (the
// end of the route) leaves that segment out. Lives on its user's stack; the
// route must outlive it.
#include <cstdint>

#include "navcore/router/route.h"

namespace navcore {

class Route_span {
public:
    // Fails "start <= finish || finish == -1".
    Route_span(const Route& route, double start, double finish);

    const Route& route() const { return *route_; }
    double start = 0;
    double finish = -1;
    int32_t first_segment_index = 0;
    int32_t last_segment_index = -1;
    // The walking position; first_segment_index - 1 after construction.
    int32_t current_segment_index = -1;

    // The segment at the walking position: the cut first or last segment
    // where the span cuts one, else the route's own. Fails "current_segment_index
    // >= first_segment_index && current_segment_index <= last_segment_index".
    const Route_segment& current_segment() const;
    // Steps on; false once past the last segment.
    bool next() { return ++current_segment_index <= last_segment_index; }

private:
    const Route* route_;
    Route_segment first_clipped_, last_clipped_;
    bool first_skipped_ = false;  // the start left nothing of its segment
};

Route_span make_whole_route_span(const Route& route);

// The points of a road piece in driving order (reversed for direction 0).
std::vector<Map_point> driving_points(const Route_segment& segment);

// A copy of the segment whose piece keeps the points from its start up to
// `at` metres along it in driving order (head), or from there to its end
// (tail). A tail cut at or beyond the end keeps the last point twice, so
// the piece never stands for its whole road again.
Route_segment cut_segment_head(const Route_segment& segment, double at);
Route_segment cut_segment_tail(const Route_segment& segment, double at);

}  // namespace navcore
