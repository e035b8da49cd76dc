#pragma once
// The sinks of a layer style that draw images: point markers, line and
// body textures, direction textures. Each answers null or a sink for its
// slot.
#include <cstdint>
#include <memory>

#include "navcore/render/render_sink.h"

namespace navcore {

class Render_manager;
class Rgba_img;
struct Ld_packet;
struct Render_state;

// The style's point marker sink: a Null_sink when it has no marker.
std::unique_ptr<Render_sink_interface> make_point_marker_sink(Render_manager& rm, Render_state& state, Ld_packet& packet);
std::unique_ptr<Render_sink_interface> make_line_texture_sink(Render_state& state, const Rgba_img& texture,
                                                              int32_t interval, bool round_caps);
std::unique_ptr<Render_sink_interface> make_direction_texture_sink(Render_state& state, const Rgba_img& texture,
                                                                   int32_t interval, bool round_caps);
std::unique_ptr<Render_sink_interface> make_body_texture_sink(Render_state& state, const Rgba_img& texture,
                                                              int32_t filling_rule);

}  // namespace navcore
