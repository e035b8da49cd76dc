#pragma once
// Setting up the running render for one layer style: its effective packet,
// pixel sizes at the current display scale, clip boxes and visible
// rectangles (in perspective view also how far into the distance the style
// is drawn), line stroking, the labels' text style, and its sinks, entered
// into the render manager's sink map under the caller's render order.
#include <cstdint>
#include <string_view>

#include "navcore/render/ld_packet.h"
#include "navcore/render/render_manager.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

// 1 when a sink collection was entered (it becomes the render state's
// current one), 0 when the style is not drawn. An empty style name takes
// the layer's packet; otherwise the named packet at the display mode's
// style set. Everything but the packet choice reads the render state's
// copies of the view, so that a view changed meanwhile on another thread
// never mixes into one set-up.
int apply_ldp_settings(Render_manager& rm, Render_state& state, obj_id layer_id, int32_t render_order,
                       std::string_view style_name, bool direction_textures);

// In a perspective view: the render state's viewport quadrilateral and map
// rectangle become the part of the screen where the style's paths are
// read, from the near edge up to how far into the distance the packet's
// scales and LOD threshold let it reach. Paths outside it are skipped
// unread.
void set_style_view_quad(Render_manager& rm, Render_state& state, Ld_packet& packet);

// The bounding rectangle (x0 <= x1, y0 <= y1, truncated toward zero) of a
// screen rectangle's corners mapped through the transform's perspective
// step.
void transform_rect_bounds(const int32_t rect[4], const Map_to_screen_transform& transform, int32_t out[4]);

// How far (flat pixels) the perspective view's drawing of a line of this
// width, jam bands included, can reach beyond the line: a style's margin
// for dropping the segments beyond the view's sides. Negative when a width
// is unusable (nothing is dropped then).
double line_cull_margin(const Render_state& state, float line_width);

}  // namespace navcore
