// The image sinks of a layer style.
#include "navcore/render/style_sink_factories.h"

#include "navcore/render/image_sinks.h"
#include "navcore/render/ld_packet.h"
#include "navcore/render/point_markers.h"

namespace navcore {

// The layer still gets a sink when no marker image is found or it is empty: a Null_sink. Otherwise
// the marker sink takes the packet's image transparency and legend rank.
std::unique_ptr<Render_sink_interface> make_point_marker_sink(Render_manager& rm, Render_state& state, Ld_packet& packet) {
    // The packet names its file ("Point marker image name override"); its
    // own name stands in for a packet that does not.
    Shared_ptr<Rgba_img> marker = get_point_marker(rm, &packet, packet.packet_name.peek().c_str());
    if (!marker || marker->empty()) return std::make_unique<Null_sink>();
    return std::make_unique<Point_marker_sink>(state, marker, packet.point_marker_image_transparency.peek(),
                                               packet.legend_rank.peek());
}

// Line textures become an outline anti-aliased image sink, with interval and round_caps passed
// through unchanged.
std::unique_ptr<Render_sink_interface> make_line_texture_sink(Render_state& state, const Rgba_img& texture,
                                                              int32_t interval, bool round_caps) {
    return std::make_unique<Outline_aa_image_sink>(state, texture, interval, round_caps);
}

// Built exactly like a line texture sink: the same sink type with the same arguments.
std::unique_ptr<Render_sink_interface> make_direction_texture_sink(Render_state& state, const Rgba_img& texture,
                                                                   int32_t interval, bool round_caps) {
    return std::make_unique<Outline_aa_image_sink>(state, texture, interval, round_caps);
}

// Area bodies get a scanline anti-aliased texture sink that is given the texture's address and the
// filling value.
std::unique_ptr<Render_sink_interface> make_body_texture_sink(Render_state& state, const Rgba_img& texture,
                                                              int32_t filling) {
    return std::make_unique<Scanline_aa_texture_sink>(state, &texture, filling);
}

}  // namespace navcore
