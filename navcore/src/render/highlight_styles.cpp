/*
 * Reads and writes the route highlight colours and prepares the render state for object and
 * traffic-jam highlight styles. The route functions hold the render lock, fetch the route and
 * completed-route packets for a scheme, and read or assign their line and casing colours. The
 * other functions apply named special styles through apply_ldp_settings, each with a fixed draw
 * order. set_up_jam_kinds runs these for every jam kind, collecting a palette entry and slot for
 * each style that applies, plus the premultiplied colour of the plain jam road style.
 */
#include "navcore/render/highlight_styles.h"

#include "navcore/render/apply_ldp_settings.h"
#include "navcore/render/font_descriptor.h"
#include "navcore/render/ld_packet.h"
#include "navcore/render/line_profile.h"
#include "navcore/render/packet_lookup.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/style_values.h"
#include "platform/log.h"

namespace navcore {
namespace {

// The colour operations look the route packets up at 1:10,000 in the
// scheme's style set ("day_1"), the scheme as given.
struct Route_packets {
    // References straight into the looked-up packets, so assignments through them change the style
    // in place.
    Ld_packet& route;
    Ld_packet& done;
};

Route_packets route_packets(Render_manager& rm, std::string_view scheme) {
    // The style set name is the scheme plus "_1", so "night" gives "night_1". Both lookups use
    // scale 10000 and discard the extra string output.
    const String style_set = String(scheme.data(), scheme.size()) + "_1";
    const std::string_view set(style_set.data(), style_set.size());
    String ignored;
    Ld_packet& route = get_effective_ld_packet_aux(rm, route_highlight_style, set, 10000.0f, ignored);
    Ld_packet& done = get_effective_ld_packet_aux(rm, route_done_highlight_style, set, 10000.0f, ignored);
    return {route, done};
}

bool set_up(Render_manager& rm, Render_state& state, std::string_view style, int32_t order) {
    // Applies the style for object id 0 with the last flag false; only a result of exactly 1
    // counts as success.
    return apply_ldp_settings(rm, state, obj_id(0), order, style, false) == 1;
}

}  // namespace

void get_route_colors(Render_manager& rm, std::string_view scheme, Rgba_colour& route_line, Rgba_colour& done_line,
                      Rgba_colour& route_casing, Rgba_colour& done_casing) {
    // set_route_colors takes the same lock, so it cannot change the packets halfway through these
    // reads.
    Mutex_guard guard(rm.render_lock);
    platform::log_printf("Render_manager::get_route_colors(%.*s)", static_cast<int>(scheme.size()), scheme.data());
    Route_packets p = route_packets(rm, scheme);
    // get() gives a slot that shares its value an own copy first.
    route_line = p.route.line_color.get();
    route_casing = p.route.polygon_frame_color.get();
    done_line = p.done.line_color.get();
    done_casing = p.done.polygon_frame_color.get();
}

void set_route_colors(Render_manager& rm, std::string_view scheme, Rgba_colour route_line, Rgba_colour done_line,
                      Rgba_colour route_casing, Rgba_colour done_casing) {
    Mutex_guard guard(rm.render_lock);
    platform::log_printf("Render_manager::set_route_colors(%.*s)", static_cast<int>(scheme.size()), scheme.data());
    Route_packets p = route_packets(rm, scheme);
    // Assigning through get() changes only this packet's slot, not other packets that shared its
    // value.
    p.route.line_color.get() = route_line;
    p.route.polygon_frame_color.get() = route_casing;
    p.done.line_color.get() = done_line;
    p.done.polygon_frame_color.get() = done_casing;
}

bool apply_object_hl_settings(Render_manager& rm, Render_state& state, int32_t pass) {
    // Pass 0 uses the first order with the flag false; every other pass uses the second order with
    // the flag set.
    const int which = pass == 0 ? 0 : 1;
    const String& chosen = rm.object_highlight_style;
    // An empty configured name falls back to the default object highlight style.
    const std::string_view style = chosen.empty() ? std::string_view(object_highlight_default_style)
                                                  : std::string_view(chosen.data(), chosen.size());
    return apply_ldp_settings(rm, state, obj_id(0), object_highlight_order[which], style, which == 1) == 1;
}

bool apply_jam_hl_settings(Render_manager& rm, Render_state& state, int32_t type, int32_t jam_class) {
    // A recognised type wins over the class: types 1, 8, 16 and 32 each select their own style
    // whatever jam_class is.
    switch (type) {
    case 1: return set_up(rm, state, "special:Jam highlight preferred", 0x8036);
    case 8: return set_up(rm, state, "special:Jam highlight permanent oneway", 0x8034);
    case 16: return set_up(rm, state, "special:Jam highlight temporary block", 0x8033);
    case 32: return set_up(rm, state, "special:Jam highlight permanent block", 0x8035);
    default: break;
    }
    // Otherwise the class picks the colour, so type 0 with class 3 selects the red style. Any
    // class outside 1 to 4 gets the plain road style.
    switch (jam_class) {
    case 1: return set_up(rm, state, "special:Jam highlight green", 0x8032);
    case 2: return set_up(rm, state, "special:Jam highlight yellow", 0x8031);
    case 3: return set_up(rm, state, "special:Jam highlight red", 0x8030);
    case 4: return set_up(rm, state, "special:Jam highlight brown", 0x802F);
    default: return set_up(rm, state, "special:Jam highlight road", 0x802E);
    }
}

void set_up_jam_kinds(Render_manager& rm, Render_state& state) {
    platform::log_printf("jam style setup");
    state.reading.jam_class_table.clear();
    // Preferred, permanent block, permanent oneway, temporary block, green,
    // yellow, red, brown: the order of the jam slots.
    for (int kind = 0; kind < 8; ++kind) {
        // Kinds 1 and 3 use the same styles that types 32 and 16 select.
        bool ok = false;
        switch (kind) {
        case 0: ok = apply_jam_hl_settings(rm, state, 1, 0); break;
        case 1: ok = set_up(rm, state, "special:Jam highlight permanent block", 0x8035); break;
        case 2: ok = apply_jam_hl_settings(rm, state, 8, 0); break;
        case 3: ok = set_up(rm, state, "special:Jam highlight temporary block", 0x8033); break;
        // Kinds 4 to 7 map to classes 1 to 4, so kind 6 is class 3, the red style.
        default: ok = apply_jam_hl_settings(rm, state, 0, kind - 3); break;
        }
        // A kind whose style fails to apply, or leaves no style or dm packet, gets no palette
        // entry and its slot is not written.
        if (!ok || !state.style.packet || !state.dm_packet) continue;
        Jam_palette_entry entry = make_jam_palette_entry(rm, *state.style.packet, *state.dm_packet);
        entry.line_profile = get_line_profile(rm, entry.line_width, state.dm_packet);
        state.jam_palette.push_back(entry);
        // The slot holds the index of the entry just appended.
        state.jam_slots[kind] = static_cast<int32_t>(state.jam_palette.size() - 1);
        state.jam_styles_present = true;
    }
    // Type 0 with class 0 falls through to the default road style, whose line colour becomes the
    // jam road colour.
    if (apply_jam_hl_settings(rm, state, 0, 0) && state.style.packet) {
        // Gamma and alpha as for any style colour, but no colour filter.
        const Rgba_colour c = state.style.packet->line_color.get();
        const uint8_t r = gamma_correct_channel(rm.gamma_correction, c.r);
        const uint8_t g = gamma_correct_channel(rm.gamma_correction, c.g);
        const uint8_t b = gamma_correct_channel(rm.gamma_correction, c.b);
        // Premultiplied like other draw colours: after gamma, an alpha of 128 halves each channel.
        state.jam_road_colour = premultiplied_colour(Rgba_colour(r, g, b, c.a));
    }
}

}  // namespace navcore
