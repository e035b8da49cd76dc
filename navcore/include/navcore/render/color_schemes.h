#pragma once
// The colour schemes a map style knows. The renderer draws scheme N with
// the style set "N_1" (the flat view); a scheme exists when some packet of
// the style names that set by a pattern of its own ("day_*", "night_1"). A
// pattern that fits any name ("*") names no scheme: it styles whatever set
// is asked for, a made-up one too.
#include <string>
#include <vector>

#include "navcore/render/render_manager.h"

namespace navcore {

// Lower-case names, sorted, each once; empty when the style names none.
std::vector<std::string> color_scheme_names(Render_manager& rm);

}  // namespace navcore
