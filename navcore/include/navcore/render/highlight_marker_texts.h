#pragma once
// The last step of a completed render: each highlight marker's text, its
// top-left corner at the marker's point on the screen.
#include <cstdint>

#include "navcore/render/viewport_info.h"

namespace navcore {

class Render_manager;

// A marker's map point on the screen: affine part, then the perspective
// step when the transform has one, + 0.5 and truncated. False when the
// result does not fit 32 bits.
bool highlight_marker_screen_point(const Map_to_screen_transform& t, int32_t map_x, int32_t map_y, int32_t out[2]);

void draw_highlight_marker_texts(Render_manager& rm, const Map_to_screen_transform& map_to_screen);

}  // namespace navcore
