#pragma once
// The highlight styles: the route, the highlighted objects and the traffic
// jams are drawn with ordinary layer display packets under reserved
// "special:" names, set up like map layers under render orders of their
// own. The map screen reads and changes the route's four colours through
// the colour operations, which wait for a render of the same renderer to
// end (its render lock).
#include <cstdint>
#include <string_view>

#include "navcore/render/prop_value.h"

namespace navcore {

class Render_manager;
struct Render_state;

constexpr const char* route_highlight_style = "special:Route highlight";
constexpr const char* route_done_highlight_style = "special:Route highlight (done part)";
constexpr const char* object_highlight_default_style = "special:Object highlight";

// Render orders of the highlight styles' collections.
constexpr int32_t object_highlight_order[2] = {0x8001, 0x8002};
constexpr int32_t route_casing_order = 0x10000;
constexpr int32_t route_line_order = 0x20000;

// The route line, travelled line, route casing and travelled casing
// colours of a scheme ("day", "night") as the packets hold them (no gamma,
// not premultiplied). Reading makes each packet own its value, so a later
// change of a parent packet no longer reaches it.
void get_route_colors(Render_manager& rm, std::string_view scheme, Rgba_colour& route_line, Rgba_colour& done_line,
                      Rgba_colour& route_casing, Rgba_colour& done_casing);
// Stores the four colours into the scheme's route packets, never through a
// shared parent value. The next render draws with them.
void set_route_colors(Render_manager& rm, std::string_view scheme, Rgba_colour route_line, Rgba_colour done_line,
                      Rgba_colour route_casing, Rgba_colour done_casing);

// The object highlight style of pass 0 or 1 (any other pass counts as 1):
// the renderer's object_highlight_style, or "special:Object highlight".
bool apply_object_hl_settings(Render_manager& rm, Render_state& state, int32_t pass);
// The jam style of a jam type (1, 8, 16, 32; 0 chooses by class: 1 green,
// 2 yellow, 3 red, 4 brown, else the road colour).
bool apply_jam_hl_settings(Render_manager& rm, Render_state& state, int32_t type, int32_t jam_class);

// The jam styles of a render that starts from scratch: each enabled kind
// (preferred, permanent block, permanent oneway, temporary block, green,
// yellow, red, brown) gets the next palette entry and its slot; an enabled
// road style sets the colour of roads under a jam. The collections the
// set-ups registered are the caller's to discard.
void set_up_jam_kinds(Render_manager& rm, Render_state& state);

}  // namespace navcore
