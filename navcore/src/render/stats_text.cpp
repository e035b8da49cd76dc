#include "navcore/render/render_stats_overlay.h"

namespace navcore {

// The overlay's lines are logged by draw_render_stats; the map's text
// renderer draws them once it is there.
void draw_stats_text(Render_manager&, const Stats_line&) {}

}  // namespace navcore
