#pragma once
// The route over the map: the part ahead with "special:Route highlight",
// the travelled part with "special:Route highlight (done part)", each a
// line over a wider casing. The render pass runs the stage four times
// (casings first, then lines) after the map and the object highlight.
#include <cstdint>
#include <functional>
#include <vector>
#include <string_view>

#include "navcore/router/route_span.h"

namespace navcore {

class Path_chain;
class Render_manager;
struct Highlight_entry;
struct Render_state;

// Pass 1 is the casing (line width plus twice the frame width, the frame
// colour, order 0x10000), pass 0 the line (order 0x20000). True when the
// style is enabled and its collection was entered.
bool apply_route_hl_settings(Render_manager& rm, Render_state& state, int32_t pass, std::string_view style_name);
// Feeds the span's geometry through the route chain into the style's line
// sink; a travelled part whose style is off is drawn in the route's.
void render_route_highlight(Route_span span, int32_t pass, std::string_view style_name);
// The path stages over what the polyline storage holds, handed to the
// current collection's line sink; the storages are emptied.
void run_route_chain(Render_state& state, Path_chain& chain);
// Tests watch the chain's runs: called with the polyline storage's vertex
// count before each run. Null: none.
void set_route_chain_observer(std::function<void(unsigned)> observer);

// The render pass's highlight steps: the highlighted objects (both passes
// when the renderer names an object highlight style of its own) and the
// current route with the travelled distance of route guidance's hint.
void render_highlighted_objects(Render_manager& rm, Render_state& state, const std::vector<Highlight_entry>& objects,
                                int32_t pass);
void highlight_objects(Render_manager& rm, Render_state& state);
void highlight_route(Render_manager& rm, Render_state& state);

}  // namespace navcore
