/*
 * Draws one stats overlay line, unrotated, at the line's x and y into the render's target buffer
 * with the stats text style; it does nothing when either is missing.
 */
#include "navcore/render/font_descriptor.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/render_stats_overlay.h"
#include "navcore/render/text_drawing.h"

namespace navcore {

void draw_stats_text(Render_manager& rm, const Stats_line& line) {
    if (!rm.target_buffer || !rm.stats_text_style) return;
    const Font_descriptor style = *rm.stats_text_style;
    const int32_t pen[2] = {line.x, line.y};
    draw_text(std::string_view(line.text.data(), line.text.size()), rm.font_manager, style, pen, 0.0f, text_top, text_left,
              *rm.target_buffer, 0);
}

}  // namespace navcore
