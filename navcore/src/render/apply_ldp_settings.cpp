/*
 * Sets up the render state to draw one map layer with its layer-display packet. apply_ldp_settings
 * finds the effective packet for the layer, or for a named style, at the view's display scale. It
 * converts the packet's millimetre widths and intervals to pixels and map units and computes the
 * clip rectangles and boxes, using transform_rect_bounds and set_style_view_quad in the
 * perspective view. It then builds the label text style and a Sink_coll of point, frame, line and
 * area sinks, or of direction-texture sinks, and files it in rm.sink_map under render_order.
 * state.current_sink_coll is cleared first and set again only on success.
 */
#include "navcore/render/apply_ldp_settings.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "navcore/render/font_descriptor.h"
#include "navcore/render/line_profile.h"
#include "navcore/render/outline_aa_sink.h"
#include "navcore/render/packet_lookup.h"
#include "navcore/render/style_sink_factories.h"
#include "navcore/store2/global_dataset.h"
#include "platform/log.h"

namespace navcore {
namespace {

// This is 1/25.4, so px_of_mm turns millimetres into pixels as mm times dpi over 25.4.
constexpr float mm_per_inch_inverse = 0.03937007859349251f;

// Truncates toward zero and clamps to the int32 range; NaN, the only value unequal to itself,
// gives 0. For example, 3.9 gives 3, -3.9 gives -3 and 1e12 gives INT_MAX.
int32_t trunc_to_int(double v) {
    if (!(v == v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int32_t>(v);
}

// Widens the rectangle by m on every side and then normalizes it. For example, {10,20,110,220}
// with m 3 gives 7,17,113,223.
Clip_box grown_box(const int32_t rect[4], int32_t m) {
    Clip_box b(static_cast<float>(rect[0] - m), static_cast<float>(rect[1] - m), static_cast<float>(rect[2] + m),
               static_cast<float>(rect[3] + m));
    b.normalize();
    return b;
}

std::string_view view_of(const String& s) { return std::string_view(s.data(), s.size()); }

}  // namespace

// Miter joins (limit 4) reach twice the width from the line, and a jam
// band lies half the road's and the band's widths aside with joins of its
// own; a pixel more for the anti-aliasing.
double line_cull_margin(const Render_state& state, float line_width) {
    double widest = 0.0;
    for (const Jam_palette_entry& e : state.jam_palette) widest = std::max(widest, static_cast<double>(e.line_width));
    // For example, a line width of 4 and a widest jam band of 6 give 3·10+2 = 32 pixels.
    const double reach = 3.0 * (std::max(0.0, static_cast<double>(line_width)) + widest) + 2.0;
    // A non-finite margin returns -1, the same value step 17 stores when there is no perspective.
    return std::isfinite(reach) ? reach : -1.0;
}

// Maps all four corners through the perspective and keeps their minimum and maximum, because after
// projection any corner may be the extreme one; i == 0 seeds the bounds.
void transform_rect_bounds(const int32_t rect[4], const Map_to_screen_transform& t, int32_t out[4]) {
    const double corners[4][2] = {{double(rect[0]), double(rect[1])},
                                  {double(rect[0]), double(rect[3])},
                                  {double(rect[2]), double(rect[1])},
                                  {double(rect[2]), double(rect[3])}};
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int i = 0; i < 4; ++i) {
        double x = corners[i][0], y = corners[i][1];
        t.apply_perspective(x, y);
        if (i == 0 || x < x0) x0 = x;
        if (i == 0 || x > x1) x1 = x;
        if (i == 0 || y < y0) y0 = y;
        if (i == 0 || y > y1) y1 = y;
    }
    out[0] = trunc_to_int(x0);
    out[1] = trunc_to_int(y0);
    out[2] = trunc_to_int(x1);
    out[3] = trunc_to_int(y1);
}

// In the perspective view, pulls in the lower edge (q[3]) of the rectangle seen at the packet's
// LOD threshold to the screen row where the style's smallest scale limit is reached. It then
// stores that rectangle as the viewport quad and maps it back into state.map_rect.
void set_style_view_quad(Render_manager& rm, Render_state& state, Ld_packet& p) {
    const Viewport_info& view = state.viewport;
    const float s = view.display_scale;
    auto visible = [&](float factor, int32_t out[4]) {
        visible_screen_rect(view, state.map_to_screen, state.screen_to_map, rm.display_mode == 2, factor, out);
    };
    int32_t q[4];
    visible(p.lod_treshold.peek(), q);
    const float m = std::min(p.scales.peek().second, p.visible_scale.peek().second);
    const float ratio = s / m;
    const float px = static_cast<float>(view.reference_point[0]), py = static_cast<float>(view.reference_point[1]);
    // Focal length in pixels is half the viewport width over the tangent of half the field of
    // view; for example, 800 px wide at 90° gives 400.
    const float f = static_cast<float>(static_cast<double>(state.viewport_rect[2] - state.viewport_rect[0]) /
                                       (2.0 * std::tan(static_cast<double>(view.field_of_view) * 0.5)));
    // The view's tilt, scaled by the display mode's angle multiplier at this scale.
    const float a =
        style_value_at_scale_linear_0(rm, state.dm_packet->perspective_angle_scale_multiplier.peek(), s) * view.perspective_angle;
    // With a tilt of 0.01 or less the depth stays at 1e9 rather than dividing by a sine near zero.
    // Otherwise the depth is py + f·(m/s − 1)/sin(a), since 1/ratio is m/s.
    double depth = 1e9;
    if (a > 0.01f)
        depth = static_cast<double>(py) + static_cast<double>(f) * (1.0 / static_cast<double>(ratio) - 1.0) /
                                              std::sin(static_cast<double>(a));
    double ox = px, oy = depth;
    // Projects the reference column at that depth, so oy becomes a screen row.
    rm.project_perspective_point(view, f, a, ox, oy);
    int32_t full[4];
    visible(1.0f, full);
    // Halfway between the full visible rectangle's edge and the reference row, summed in 64 bits
    // so the addition cannot overflow; for example, full[3] 600 and py 200 give 400.
    const int32_t limit = static_cast<int32_t>((static_cast<int64_t>(full[3]) + static_cast<int32_t>(py)) / 2);
    // The cut is never less than that midpoint, and q[3] can only shrink. For example, oy 300 with
    // limit 400 gives a cut of 400, so a q[3] of 500 becomes 400 while a q[3] of 350 stays.
    const int32_t cut = std::max(trunc_to_int(oy), limit);
    q[3] = std::min(cut, q[3]);
    state.set_viewport_quad(q);
    Map_to_screen_transform::screen_rect_to_map(state.map_rect, q, state.screen_to_map);
}

int apply_ldp_settings(Render_manager& rm, Render_state& state, obj_id layer_id, int32_t render_order,
                       std::string_view style_name, bool direction_textures) {
    Layer_style_state& st = state.style;
    Dm_packet& dmp = *state.dm_packet;
    const bool perspective = state.perspective_styles;
    // The render's copy of the view: the render pass took it under the
    // viewport lock.
    const Viewport_info& view = state.viewport;
    const float s = view.display_scale;
    const float dpi = rm.screen_dpi_x;
    // Millimetres to pixels, in single precision in this order.
    auto px_of_mm = [dpi](float mm) { return mm * dpi * mm_per_inch_inverse; };

    // 1.
    state.current_sink_coll = nullptr;
    // Cleared before any early return, so a 0 result leaves no text style or sink collection from
    // the previous layer.
    st.text_style = nullptr;

    // 2. The packet.
    Ld_packet* packet;
    // Without a style name, the dataset's layer name is the lookup key and the found packet's name
    // is stored back. With a style name, that name is the key and also becomes st.layer_name.
    if (style_name.empty()) {
        // At the display scale of the render's view, not of a view set
        // meanwhile.
        st.layer_name = state.dataset ? state.dataset->layer_name(layer_id) : String();
        packet = &get_effective_ld_packet_aux(rm, view_of(st.layer_name), view_of(rm.display_mode_name), s, st.packet_name);
        st.packet_name = packet->packet_name.peek();
    } else {
        packet = &get_effective_ld_packet_aux(rm, style_name, view_of(rm.display_mode_name), s, st.packet_name);
        st.layer_name = String(style_name.data(), style_name.size());
    }
    st.packet = packet;
    Ld_packet& p = *packet;
    platform::log_printf("apply_ldp_settings(): layer %s (%s)", st.layer_name.c_str(), st.packet_name.c_str());

    // 3.
    float direction_interval = 0.0f;
    if (direction_textures) {
        // For example, 10 mm at 160 dpi with multiplier 1 gives about 63 px.
        direction_interval = px_of_mm(style_value_at_scale(rm, p.direction_texture_interval.peek(), s)) *
                             dmp.width_interval_multiplier.peek();
        // An interval below 0 or above 1000 px stops the layer with 0 before anything else is set
        // up.
        if (direction_interval < 0.0f || static_cast<double>(direction_interval) > 1000.0) {
            platform::log_printf("apply_ldp_settings(): invalid direction_texture_interval; returing");
            return 0;
        }
    }
    // 4.
    if (!p.layer_enabled.peek()) {
        platform::log_printf("apply_ldp_settings(): disabled");
        return 0;
    }
    // 5.
    const Rgba_colour line_colour = p.line_color.peek();
    const Rgba_colour body_colour = p.polygon_body_color.peek();
    // 6. Snapping distance in map units.
    {
        float g = 0.0f;
        if (!p.gs_distance.peek().empty())
            g = style_value_at_scale_linear_0(rm, p.gs_distance.peek(), view.display_scale) * dmp.gs_distance_multiplier.peek();
        // Converts pixels to map units through the screen-to-map scale, truncated toward zero; a
        // non-finite or out-of-range result becomes 0.
        const double d = std::trunc(state.screen_to_map.scale * static_cast<double>(g));
        st.gs_distance = std::isfinite(d) && std::fabs(d) < 9.0e18 ? static_cast<int64_t>(d) : 0;
        st.gs_distance_2 = st.gs_distance * 2;
        // 3037000499 is the largest value whose square fits in int64, so any larger distance
        // saturates its square at INT64_MAX.
        st.gs_distance_sq = st.gs_distance < 3037000499LL && st.gs_distance > -3037000499LL ? st.gs_distance * st.gs_distance
                                                                                           : INT64_MAX;
        if (state.trace)
            platform::log_printf(" gs_distance %lf, gs_distance_2 %lf, gs_distance_sq %lf", static_cast<double>(st.gs_distance),
                                 static_cast<double>(st.gs_distance_2), static_cast<double>(st.gs_distance_sq));
    }
    // 7. Only translucent lines of the flat view are stroked into polygons.
    const bool stroke_lines = !perspective && line_colour.a != 255 && p.line_texture.peek().empty();
    // The packet value is written through get() only when it differs, so an unchanged packet is
    // left untouched.
    if (p.stroke_lines.peek() != stroke_lines) p.stroke_lines.get() = stroke_lines;
    // 8.
    if (p.gs_legend_distance.peek().empty()) {
        st.gs_legend_distance = 0.0f;
        st.gs_legend_distance_sq = 0.0f;
    } else {
        const float d = style_value_at_scale_linear_0(rm, p.gs_legend_distance.peek(), s) * dmp.gs_distance_multiplier.peek();
        st.gs_legend_distance = d;
        st.gs_legend_distance_sq = d * d;
    }
    // 9.
    const float multiplier = dmp.width_interval_multiplier.peek();
    // For example, 0.5 mm at 160 dpi gives about 3.15 px before the multiplier.
    st.line_width = px_of_mm(style_value_at_scale(rm, p.line_width.peek(), s)) * multiplier;
    st.frame_width = px_of_mm(style_value_at_scale(rm, p.polygon_frame_width.peek(), s)) * multiplier;
    // A width of a millionth of a pixel or less counts as no width, and a frame also needs frames
    // enabled.
    st.has_width = static_cast<double>(st.line_width) > 0.000001;
    st.has_frame = p.polygon_frames_enabled.peek() && static_cast<double>(st.frame_width) > 0.000001;
    // 10.
    {
        // For example, a line of 7.8 px and a frame of 3.2 px give a margin of 7/2 + 1 = 4.
        const int32_t m = std::max(trunc_to_int(st.line_width), trunc_to_int(st.frame_width));
        st.polygon_margin = st.polyline_margin = m / 2 + 1;
        st.point_margin = 1;
        st.points_pending = false;
    }
    // 11. Visible rectangles.
    auto visible = [&](float factor, int32_t out[4]) {
        visible_screen_rect(view, state.map_to_screen, state.screen_to_map, rm.display_mode == 2, factor, out);
    };
    // The flat view clips polygons, lines and labels to the viewport rectangle. The perspective
    // view uses the visible screen rectangle at factor 1 for polygons, and at the packet's LOD and
    // legend LOD thresholds for lines and labels, each bounded in map space.
    if (!perspective) {
        std::copy(state.viewport_rect, state.viewport_rect + 4, st.polygon_rect);
        std::copy(state.viewport_rect, state.viewport_rect + 4, st.polyline_rect);
        std::copy(state.viewport_rect, state.viewport_rect + 4, st.label_rect);
    } else {
        int32_t r[4];
        visible(1.0f, r);
        transform_rect_bounds(r, state.screen_to_map, st.polygon_rect);
        visible(p.lod_treshold.peek(), r);
        transform_rect_bounds(r, state.screen_to_map, st.polyline_rect);
        visible(p.legend_lod_treshold.peek(), r);
        transform_rect_bounds(r, state.screen_to_map, st.label_rect);

        // 12. How far into the distance the style's paths are read.
        set_style_view_quad(rm, state, p);
    }
    // 13.
    st.polygon_box = grown_box(st.polygon_rect, st.polygon_margin);
    st.polyline_box = grown_box(st.polyline_rect, st.polyline_margin);
    // Points share the polyline rectangle but use the one-pixel point margin.
    st.point_box = grown_box(st.polyline_rect, st.point_margin);
    platform::log_printf("clip box w/h: polygon %d/%d, polyline/point %d/%d", st.polygon_rect[2] - st.polygon_rect[0],
                         st.polygon_rect[3] - st.polygon_rect[1], st.polyline_rect[2] - st.polyline_rect[0],
                         st.polyline_rect[3] - st.polyline_rect[1]);
    // 14.
    state.outline_renderer.clip_box(st.polyline_box.x1, st.polyline_box.y1, st.polyline_box.x2, st.polyline_box.y2);
    // 15.
    st.round_caps = !perspective && st.line_width >= 5.0f;
    // 16.
    if (stroke_lines && st.has_width) {
        platform::log_printf("apply_ldp_settings(): layer %s (%s): stroking lines", st.layer_name.c_str(),
                             st.packet_name.c_str());
        agg::vcgen_stroke& g = state.tagged_stroker.generator();
        g.width(st.line_width);
        g.line_join(agg::bevel_join);
        g.inner_join(agg::inner_bevel);
        // The approximation scale falls as the width grows; an 8 px line gives 0.125/8 = 0.015625.
        g.approximation_scale(0.125 / static_cast<double>(st.line_width));
        g.line_cap(agg::square_cap);
    }
    // 17, 18.
    st.raw_polylines = perspective && p.line_texture.peek().empty();
    // Untextured perspective lines stay raw, and only the perspective view gets a cull margin;
    // elsewhere it is -1.
    st.cull_margin = perspective ? line_cull_margin(state, st.line_width) : -1.0;
    st.place_strategy = get_PlaceStrategy(view_of(p.legend_point_place_strategy.peek()));
    // 19. The labels' text style.
    if (p.enable_legends.peek() && (!perspective || static_cast<double>(p.legend_lod_treshold.peek()) > 0.001)) {
        const Gamma_correction& gc = rm.gamma_correction;
        Rgba_colour colour = p.legend_font_color.peek();
        Rgba_colour halo = p.legend_font_halo_color.peek();
        // Gamma correction changes only the colour channels of the text and halo colours, never
        // alpha.
        for (Rgba_colour* c : {&colour, &halo}) {
            c->r = gamma_correct_channel(gc, c->r);
            c->g = gamma_correct_channel(gc, c->g);
            c->b = gamma_correct_channel(gc, c->b);
        }
        const float height_px =
            px_of_mm(style_value_at_scale(rm, p.legend_font_height.peek(), s)) * dmp.font_height_multiplier.peek() + 0.5f;
        const uint32_t height = height_px > 0.0f ? static_cast<uint32_t>(height_px) : 0u;
        auto style = std::make_unique<Font_descriptor>(
            rm.font_manager.get_font(p.legend_font_name.peek(), 0), static_cast<int32_t>(height), colour,
            p.legend_font_italic.peek(), p.legend_font_bold.peek(), halo, p.legend_font_halo.peek(),
            static_cast<int32_t>(p.legend_font_baseline_height.peek() * 64.0f));
        st.text_style = style.get();
        // rm.render_styles owns the descriptor, and st.text_style only points at it.
        rm.render_styles.push_back(std::move(style));
    }
    // 20, 21.
    st.legend_name_format = parse_ldp_mode(view_of(p.legend_name_format.peek().empty() ? dmp.legend_name_format.peek()
                                                                                        : p.legend_name_format.peek()));
    // Render order 0x8004 gets plain scanlines; every other order gets tag-coloured ones.
    st.scanline_mode = render_order == 0x8004 ? Scanline_solid_sink::plain : Scanline_solid_sink::tag_coloured;

    Sink_coll coll;
    coll.layer_name = st.layer_name;
    // The view's colour source passes through prepare_style_colour and filters each style colour
    // used below.
    Viewport_colour_source* filter = view.source.get();
    if (direction_textures) {
        // 22.
        const int32_t interval = static_cast<int32_t>(direction_interval);
        // A direction-texture pass gets only the direction sinks, and an empty texture name leaves
        // its slot unset.
        if (!p.direction_texture_both.peek().empty())
            coll.sinks[Sink_coll::direction_a] =
                make_direction_texture_sink(state, p.direction_texture_both.peek(), interval, st.round_caps);
        if (!p.direction_texture.peek().empty())
            coll.sinks[Sink_coll::direction_b] =
                make_direction_texture_sink(state, p.direction_texture.peek(), interval, st.round_caps);
        coll.style_name = st.packet_name;
        coll.style_name += "(direction textures)";
    } else {
        // 23. Points.
        coll.sinks[Sink_coll::point] = make_point_marker_sink(rm, state, p);
        // 24. Frames.
        if (!p.polygon_frames_enabled.peek()) {
            // With frames off, the frame slot still holds a sink, one that draws nothing.
            coll.sinks[Sink_coll::frame] = std::make_unique<Null_sink>();
        } else {
            coll.sinks[Sink_coll::frame] = std::make_unique<Outline_aa_sink>(
                state, st.line_width, get_line_profile(rm, st.frame_width, state.dm_packet),
                prepare_style_colour(rm.gamma_correction, filter, p.polygon_frame_color.peek()), 1, st.round_caps, false,
                st.polyline_margin);
        }
        // 25. Lines.
        const Rgba_colour line = prepare_style_colour(rm.gamma_correction, filter, line_colour);
        // A line texture comes first, then stroking, then outline drawing; stroke_lines is already
        // false whenever a texture exists.
        if (!p.line_texture.peek().empty()) {
            const int32_t interval =
                trunc_to_int(px_of_mm(style_value_at_scale(rm, p.line_texture_interval.peek(), s)) * multiplier);
            coll.sinks[Sink_coll::line] = make_line_texture_sink(state, p.line_texture.peek(), interval, st.round_caps);
        } else if (stroke_lines) {
            coll.sinks[Sink_coll::line] =
                std::make_unique<Scanline_aa_solid_sink>(state, line, Scanline_solid_sink::non_zero, st.scanline_mode);
        } else {
            coll.sinks[Sink_coll::line] =
                std::make_unique<Outline_aa_sink>(state, st.line_width, get_line_profile(rm, st.line_width, state.dm_packet),
                                                  line, 1, st.round_caps, perspective, st.polyline_margin);
        }
        // 26. Areas.
        const int32_t filling =
            p.polygon_even_odd_fill_enable.peek() ? Scanline_solid_sink::even_odd : Scanline_solid_sink::non_zero;
        // A body texture wins over the body colour. Otherwise, with frames on the body goes to
        // Scanline_bin_solid_sink, and without them to the anti-aliased sink, both using the fill
        // rule chosen above.
        if (!p.polygon_body_texture.peek().empty()) {
            coll.sinks[Sink_coll::area] = make_body_texture_sink(state, p.polygon_body_texture.peek(), filling);
        } else {
            const Rgba_colour body = prepare_style_colour(rm.gamma_correction, filter, body_colour);
            if (p.polygon_frames_enabled.peek())
                coll.sinks[Sink_coll::area] = std::make_unique<Scanline_bin_solid_sink>(state, body, filling, st.scanline_mode);
            else
                coll.sinks[Sink_coll::area] = std::make_unique<Scanline_aa_solid_sink>(state, body, filling, st.scanline_mode);
        }
        coll.style_name = st.packet_name;
    }
    // 27. After the entries of equal order.
    auto it = rm.sink_map.emplace(render_order, std::move(coll));
    // The state points at the stored collection, not at the local coll whose contents were moved.
    state.current_sink_coll = &it->second;
    // 1 means the layer is ready; both early exits return 0.
    return 1;
}

}  // namespace navcore
