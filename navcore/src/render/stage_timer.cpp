/*
 * Builds a stage timer bound to the current render state, with a null stage name stored as empty.
 */
#include "navcore/render/stage_timer.h"

#include "navcore/render/render_parts.h"

namespace navcore {

Stage_timer::Stage_timer(const char* stage_name)
    : state(current_render_state()), timer(), name(stage_name ? stage_name : "") {}

}  // namespace navcore
