#pragma once
// Ending a buffered line: the map points of the render state's point
// buffer become screen vertices in the path storage of their drawing
// operation (0 points, 1 and 3 closed polygons, 2 polylines), tagged with
// the line's jam tag; the map render then runs the path stages and hands
// the result to the current layer style's sinks.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace navcore {

class Ng_render_path_sink;
struct Block_path_hier_link;
struct Render_state;

// Op 0: every point inside the viewport quadrilateral becomes a move_to in
// the point storage; all of them count in the statistics.
void append_points(Render_state& state, size_t first, size_t last);
// Ops 1 and 3: move_to, line_tos, end_poly with the close flag.
void append_polygon(Render_state& state, size_t first, size_t last);
// Op 2: one sub-path of the polyline storage (a move_to first unless
// `continue_path`), in reading order or reversed by the direction rules:
// the route's direction in direction mode, the object's first direction
// flag in the second highlight pass, forward otherwise.
void append_polyline(Render_state& state, size_t first, size_t last, bool continue_path);

// The name the buffered line is labelled with, from the sink's buffer
// names: of kind 0 (else kind 1), the first in the preferred language,
// else the last in the fallback language, else the last one.
void choose_line_name(Ng_render_path_sink& sink);
// The name choice itself; null when no name is of kind 0 or 1.
const Block_path_hier_link* pick_line_name(const std::vector<const Block_path_hier_link*>& names, uint64_t preferred,
                                           uint64_t fallback);

// The map render's flush: the name, the vertices, the path stages and the
// hand-over to the current layer style's sinks; the storages are emptied.
void flush_map_points(Ng_render_path_sink& sink);

// Hands the path stages' results to the current sink collection.
void route_to_sinks(Render_state& state, bool with_points);
// The second object highlight pass: lines to the direction textures.
void route_to_direction_sinks(Render_state& state);

}  // namespace navcore
