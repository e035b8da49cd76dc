#pragma once
// The statistics overlay of a render: the timings and counters of the
// render state, the caches and the machine's memory, as lines of text over
// the map.
#include <cstdint>
#include <vector>

#include "navcore/engine_string.h"

namespace navcore {

class Render_manager;
struct Font_descriptor;
struct Map_path;
template <class T>
class Map_obj_cache;

struct Render_stats;

// Records 23 and 25 of the statistics: the render's total and its set-up.
constexpr int total_timer = 22;
constexpr int setup_timer = 24;

// The render pass's statistics steps. A render starts with a cleared block
// (the old one kept aside) and its total and set-up timers running; a call
// that resumes an interrupted render takes the kept block back with this
// call's set-up added to it, so the total of a render that needed several
// calls runs from the start of the first. The end stops the total and
// draws the overlay when the developer option or the display mode asks.
void start_render_stats(Render_manager& rm, Render_stats& kept);
void resume_render_stats(Render_manager& rm, Render_stats& kept);
void finish_render_stats(Render_manager& rm, bool show_brief, bool show_full);

struct Stats_line {
    String text;
    int32_t x = 0;  // pen, target pixels
    int32_t y = 0;
};

// The lines and their pens. `rect` is the viewport rectangle the overlay
// sits in (x0, y0, x1, y1); the full overlay grows upwards from 5 mm above
// its bottom, the brief one is the render's total time 5 pixels above it.
// The centre is in radians.
std::vector<Stats_line> render_stats_lines(Render_manager& rm, const int32_t rect[4], double centre_lon,
                                           double centre_lat, bool full);
// Logs every line ("stat: ...") and draws it into the target buffer.
void draw_render_stats(Render_manager& rm, int32_t x0, int32_t y0, int32_t x1, int32_t y1, double centre_lon,
                       double centre_lat, bool full);
// Draws one line with a copy of the statistics text style.
void draw_stats_text(Render_manager& rm, const Stats_line& line);

// The memory estimate of a path cache, taken under its mutex: per path 220
// bytes, and per point array its bytes rounded down to a multiple of 8,
// plus 20.
uint32_t path_cache_bytes(Map_obj_cache<Map_path>& cache);

}  // namespace navcore
