/*
 * Runs the legend pass of a render: the display mode's strategy name becomes a strategy number,
 * the manager's text context places the legends, and the placed glyphs are drawn.
 */
#include "navcore/render/legend_stage.h"

#include "navcore/legendmgr/legend_placement.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/text_drawing.h"

namespace navcore {

int32_t run_legend_stage(Render_manager& rm, Display_mode_packet& mode) {
    const String& name = mode.legend_placement_strategy.get();
    const int32_t strategy = get_AnalyzeStrategy(std::string_view(name.data(), name.size()));
    Shared_ptr<Placed_glyph_lists> placed = calculate_legend_placement(rm.text_context, strategy);
    return draw_placed_glyphs(rm, *placed);
}

}  // namespace navcore
