#pragma once
// The legend stage of a render: once every layer is drawn, the frame's
// legends are placed by the display mode's placement strategy and their
// glyphs drawn over the map.
#include <cstdint>

namespace navcore {

class Render_manager;
struct Display_mode_packet;

// The number of glyphs drawn.
int32_t run_legend_stage(Render_manager& rm, Display_mode_packet& mode);

}  // namespace navcore
