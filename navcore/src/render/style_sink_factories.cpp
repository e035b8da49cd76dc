// Image sinks are not drawn yet: their slots take a Null_sink, and a
// style that asks for a texture says so once in the log.
#include "navcore/render/style_sink_factories.h"

#include "platform/log.h"

namespace navcore {
namespace {

std::unique_ptr<Render_sink_interface> not_drawn(const char* what) {
    platform::log_printf("apply_ldp_settings(): %s not drawn; using Null_sink", what);
    return std::make_unique<Null_sink>();
}

}  // namespace

std::unique_ptr<Render_sink_interface> make_point_marker_sink(Render_manager&, Render_state&, Ld_packet&) {
    // No marker is found: a style without one draws no points.
    return std::make_unique<Null_sink>();
}

std::unique_ptr<Render_sink_interface> make_line_texture_sink(Render_state&, const Rgba_img&, int32_t, bool) {
    return not_drawn("line texture");
}

std::unique_ptr<Render_sink_interface> make_direction_texture_sink(Render_state&, const Rgba_img&, int32_t, bool) {
    return not_drawn("direction texture");
}

std::unique_ptr<Render_sink_interface> make_body_texture_sink(Render_state&, const Rgba_img&, int32_t) {
    return not_drawn("polygon body texture");
}

}  // namespace navcore
