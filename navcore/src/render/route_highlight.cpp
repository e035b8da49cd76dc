/*
 * Draws the active route and the highlighted map objects over the rendered map. For each pass,
 * apply_route_hl_settings builds the layer style state from a style packet: snapping distances,
 * pixel widths, clip rectangles and stroker setup. It also registers a sink collection in the
 * render manager under a draw order. render_route_highlight then reads the geometry of each
 * segment into the path stages in batches, and run_route_chain hands the result to the line sink.
 * highlight_route splits the route at the current navigation offset and draws both casings before
 * both lines; highlight_objects draws the sorted ids in one or two passes. Each of these ends with
 * finish_sink_coll.
 */
#include "navcore/render/route_highlight.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "navcore/assert.h"
#include "navcore/env.h"
#include "navcore/render/apply_ldp_settings.h"
#include "navcore/render/highlight_styles.h"
#include "navcore/render/image_sinks.h"
#include "navcore/render/ld_packet.h"
#include "navcore/render/line_profile.h"
#include "navcore/render/outline_aa_sink.h"
#include "navcore/render/packet_lookup.h"
#include "navcore/render/point_flush.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/render_path_query.h"
#include "navcore/render/single_path_sink.h"
#include "navcore/route_nav_fix.h"
#include "navcore/router/route_manager.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/page_id.h"
#include "navcore/store2/page_id_set.h"
#include "navcore/store2/sp_index.h"
#include "platform/log.h"

namespace navcore {
namespace {

// Once the buffered polyline vertices reach this count and points are pending, the chain is run in
// the middle of a route to bound the buffers.
constexpr int32_t route_chain_batch = 1024;  // polyline vertices

// NaN is the only value with v != v and maps to 0. Other values saturate to the int32 range and
// truncate toward zero: 3e9 gives INT_MAX, -2.9 gives -2.
int32_t trunc_to_int(double v) {
    if (!(v == v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int32_t>(v);
}

// Grows the rectangle by m on each side and then normalizes it. {0,0,100,50} with m 3 gives
// (-3,-3,103,53).
Clip_box grown_box(const int32_t rect[4], int32_t m) {
    Clip_box b(static_cast<float>(rect[0] - m), static_cast<float>(rect[1] - m), static_cast<float>(rect[2] + m),
               static_cast<float>(rect[3] + m));
    b.normalize();
    return b;
}

// A function-local static, so it exists on first use. It is empty until set_route_chain_observer
// assigns it, and while it is empty no callback is made.
std::function<void(unsigned)>& chain_observer() {
    static std::function<void(unsigned)> observer;
    return observer;
}

std::string_view view_of(const String& s) { return std::string_view(s.data(), s.size()); }

// Whether a route segment lies where the map query found nothing visible
// and outside the view: it is then not read at all.
bool segment_out_of_view(Render_state& state, const Edge_geometry& piece) {
    // A segment with id 0 has no stored path to look up, so it is never skipped here.
    if (piece.id == 0) return false;
    const Page_id page = make_page_id(obj_db_slot(piece.id), obj_page_index(piece.id));
    // A page that the spatial index query saw counts as visible; otherwise the segment's own box
    // decides.
    if (state.dataset && state.dataset->sp_index().seen_pages().contains(page)) return false;
    int32_t box[4] = {piece.box.min_x, piece.box.min_y, piece.box.max_x, piece.box.max_y};
    return !path_in_viewport(state, box);
}

}  // namespace

// Returns false before changing any style state when the packet's layer is disabled, so the caller
// can try another style.
bool apply_route_hl_settings(Render_manager& rm, Render_state& state, int32_t pass, std::string_view style_name) {
    platform::log_printf("apply_route_hl_settings()");
    Layer_style_state& st = state.style;
    Dm_packet& dmp = *state.dm_packet;
    const Viewport_info& view = state.viewport;
    const float s = view.display_scale;
    String packet_name;
    Ld_packet& p = get_effective_ld_packet_aux(rm, style_name, view_of(rm.display_mode_name), s, packet_name);
    if (!p.layer_enabled.peek()) return false;
    st.packet = &p;
    st.packet_name = packet_name;
    st.layer_name = String(style_name.data(), style_name.size());
    st.text_style = nullptr;
    // Snapping distances, as for a layer.
    {
        float g = 0.0f;
        if (!p.gs_distance.peek().empty())
            g = style_value_at_scale_linear_0(rm, p.gs_distance.peek(), s) * dmp.gs_distance_multiplier.peek();
        // Screen pixels are turned into map units and truncated. Non-finite results, or results
        // beyond about 9e18, become 0 so the int64 conversion stays defined.
        const double d = std::trunc(state.screen_to_map.scale * static_cast<double>(g));
        st.gs_distance = std::isfinite(d) && std::fabs(d) < 9.0e18 ? static_cast<int64_t>(d) : 0;
        st.gs_distance_2 = st.gs_distance * 2;
        // 3037000499 is the floor of the square root of INT64_MAX, so smaller magnitudes square
        // without overflow; larger ones saturate.
        st.gs_distance_sq = st.gs_distance < 3037000499LL && st.gs_distance > -3037000499LL ? st.gs_distance * st.gs_distance
                                                                                           : INT64_MAX;
        if (p.gs_legend_distance.peek().empty()) {
            st.gs_legend_distance = 0.0f;
            st.gs_legend_distance_sq = 0.0f;
        } else {
            const float l = style_value_at_scale_linear_0(rm, p.gs_legend_distance.peek(), s) * dmp.gs_distance_multiplier.peek();
            st.gs_legend_distance = l;
            st.gs_legend_distance_sq = l * l;
        }
    }
    // The route is stroked into polygons exactly in perspective.
    const bool perspective = state.perspective_styles;
    // run_route_chain reads stroke_lines later to choose between stroked polygons and plain
    // polylines.
    if (p.stroke_lines.peek() != perspective) p.stroke_lines.get() = perspective;
    const bool stroke = perspective;
    // Widths in pixels; this Part's millimetre factor is 0.0393701.
    const float dpi = rm.screen_dpi_x;
    const float multiplier = dmp.width_interval_multiplier.peek();
    const float frame_width = style_value_at_scale(rm, p.polygon_frame_width.peek(), s) * dpi * 0.0393701f * multiplier;
    // A 2 mm width at 160 dpi with multiplier 1 gives 2 × 160 × 0.0393701 ≈ 12.6 px.
    const float line_width = style_value_at_scale(rm, p.line_width.peek(), s) * dpi * 0.0393701f * multiplier;
    // The casing pass adds the frame on both sides: a 12.6 px line with a 1.5 px frame gives 15.6
    // px.
    const float total = line_width + (pass == 1 ? 2.0f * frame_width : 0.0f);
    st.line_width = total;
    st.frame_width = frame_width;
    st.has_width = static_cast<double>(total) > 0.000001;
    st.has_frame = p.polygon_frames_enabled.peek() && static_cast<double>(frame_width) > 0.000001;
    // The margin is half the widest width plus one. 15.6 truncates to 15, and 15 / 2 + 1 = 8 px.
    const int32_t m = std::max(trunc_to_int(total), trunc_to_int(frame_width));
    st.polygon_margin = st.polyline_margin = m / 2 + 1;
    st.point_margin = 1;
    st.points_pending = false;
    // Clipping rectangles: the viewport, or in perspective the bounds of
    // its visible part mapped to the flat plane.
    if (!perspective) {
        std::copy(state.viewport_rect, state.viewport_rect + 4, st.polygon_rect);
    } else {
        int32_t r[4];
        visible_screen_rect(view, state.map_to_screen, state.screen_to_map, rm.display_mode == 2, 1.0f, r);
        transform_rect_bounds(r, state.screen_to_map, st.polygon_rect);
        // The route's own reach into the distance: the quadrilateral left by
        // the layer drawn last may stop short of it (a layer shown only up
        // to a scale near the current one), and its paths would be skipped
        // unread there.
        set_style_view_quad(rm, state, p);
    }
    std::copy(st.polygon_rect, st.polygon_rect + 4, st.polyline_rect);
    std::copy(st.polygon_rect, st.polygon_rect + 4, st.label_rect);
    // Boxes are grown by the margins, so a stroke whose centre lies just outside still draws its
    // visible edge.
    st.polygon_box = grown_box(st.polygon_rect, st.polygon_margin);
    st.polyline_box = grown_box(st.polyline_rect, st.polyline_margin);
    st.point_box = grown_box(st.polyline_rect, st.point_margin);
    state.outline_renderer.clip_box(st.polyline_box.x1, st.polyline_box.y1, st.polyline_box.x2, st.polyline_box.y2);
    if (stroke) {
        agg::vcgen_stroke& g = state.tagged_stroker.generator();
        g.width(total);
        g.line_join(agg::bevel_join);
        g.inner_join(agg::inner_bevel);
        g.approximation_scale(0.125 / static_cast<double>(total));
        g.line_cap(agg::round_cap);
    }
    st.raw_polylines = false;
    st.cull_margin = -1.0;
    st.round_caps = true;

    // The casing pass uses the frame colour, and the line pass uses the line colour.
    const Rgba_colour colour = prepare_style_colour(rm.gamma_correction, view.source.get(),
                                                    pass == 1 ? p.polygon_frame_color.peek() : p.line_color.peek());
    Sink_coll coll;
    coll.style_name = packet_name;
    coll.layer_name = st.layer_name;
    // A texture takes precedence, even in perspective. Otherwise stroked polygons go to a solid
    // scanline filler, and plain polylines go to an anti-aliased outline with the line profile.
    if (!p.line_texture.peek().empty()) {
        const int32_t interval =
            trunc_to_int(style_value_at_scale(rm, p.line_texture_interval.peek(), s) * dpi * 0.0393701f * multiplier);
        coll.sinks[Sink_coll::line] = std::make_unique<Outline_aa_image_sink>(state, p.line_texture.peek(), interval, true);
    } else if (stroke) {
        coll.sinks[Sink_coll::line] =
            std::make_unique<Scanline_aa_solid_sink>(state, colour, Scanline_solid_sink::non_zero, Scanline_solid_sink::tag_coloured);
    } else {
        coll.sinks[Sink_coll::line] = std::make_unique<Outline_aa_sink>(
            state, total, get_line_profile(rm, total, state.dm_packet), colour, 1, true, false, st.polyline_margin);
    }
    // Areas, frames and points get null sinks, so only lines reach the output.
    coll.sinks[Sink_coll::area] = std::make_unique<Null_sink>();
    coll.sinks[Sink_coll::frame] = std::make_unique<Null_sink>();
    coll.sinks[Sink_coll::point] = std::make_unique<Null_sink>();
    // The entry placed under the casing or line order becomes the current collection that
    // run_route_chain feeds.
    auto it = rm.sink_map.emplace(pass == 1 ? route_casing_order : route_line_order, std::move(coll));
    state.current_sink_coll = &it->second;
    return true;
}

void set_route_chain_observer(std::function<void(unsigned)> observer) { chain_observer() = std::move(observer); }

void run_route_chain(Render_state& state, Path_chain& chain) {
    // The observer sees the vertex count before the path stages run.
    if (chain_observer()) chain_observer()(state.paths.polyline_paths.total_vertices());
    chain.run_path_stages();
    if (Sink_coll* coll = state.current_sink_coll) {
        const bool stroke = state.style.packet && state.style.packet->stroke_lines.peek();
        Path_storages& p = state.paths;
        if (stroke) state.stats.counters[9] += static_cast<int32_t>(p.final_stroked->total_vertices());
        // Nothing is sent when the chosen storage is empty or the collection has no line sink.
        Tagged_path_storage& lines = stroke ? *p.final_stroked : *p.final_polylines;
        if (Render_sink_interface* line = coll->sinks[Sink_coll::line].get(); line && lines.total_vertices() != 0)
            line->add_polylines(lines);
    }
    // Clearing the storage and the pending flag lets the next batch start empty.
    state.paths.remove_all();
    state.style.points_pending = false;
}

// Reading state is reset first. If neither the given style nor route_highlight_style is enabled,
// nothing is drawn and direction_mode is restored.
void render_route_highlight(Route_span span, int32_t pass, std::string_view style_name) {
    Render_state& state = *current_render_state();
    Render_manager& rm = *state.render_manager;
    Path_reader reader(rm, state, Render_path_sink::route_highlight);
    Path_chain& chain = reader.sink.chain;
    state.reading.direction_mode = true;
    state.reading.highlight_pass = 0;
    state.reading.marker_name = nullptr;
    if (!apply_route_hl_settings(rm, state, pass, style_name) &&
        !apply_route_hl_settings(rm, state, pass, route_highlight_style)) {
        state.reading.direction_mode = false;
        return;
    }
    const Route& route = span.route();
    const int32_t count = static_cast<int32_t>(route.segments.size());
    for (span.current_segment_index = span.first_segment_index;
         span.current_segment_index < count && span.current_segment_index <= span.last_segment_index;
         ++span.current_segment_index) {
        const Route_segment& segment = span.current_segment();
        const Edge_geometry* px = segment.path.get();
        NAVCORE_ASSERT(px != 0);
        if (segment_out_of_view(state, *px)) continue;
        state.reading.segment_direction = segment.direction;
        // A segment without its own points is read from the map store by id. A read_path flush
        // only appends to the path storage and leaves running the chain to this function. Own
        // points are appended here as one polyline.
        if (px->own_points.empty()) {
            state.reading.path_id = px->id;
            read_path(reader);
        } else {
            state.reading.path_id = 0;
            state.point_buffer.clear();
            for (const Map_point& q : px->own_points) state.point_buffer.push_back({q.x, q.y});
            append_polyline(state, 0, state.point_buffer.size(), false);
            state.point_buffer.clear();
            state.style.points_pending = true;
        }
        // Mid-route batch, limited by route_chain_batch.
        if (state.paths.polyline_paths.total_vertices() >= route_chain_batch && state.style.points_pending)
            run_route_chain(state, chain);
    }
    // Runs the chain for whatever the last batch left.
    if (state.style.points_pending) run_route_chain(state, chain);
    state.reading.direction_mode = false;
}

void render_highlighted_objects(Render_manager& rm, Render_state& state, const std::vector<Highlight_entry>& objects,
                                int32_t pass) {
    // Pass 0 reads through highlight_first. Pass 1 reads through highlight_second, whose flush
    // routes to the direction sinks.
    state.reading.object_directions[0] = state.reading.object_directions[1] = false;
    state.reading.highlight_pass = pass;
    Path_reader first(rm, state, Render_path_sink::highlight_first);
    Path_reader second(rm, state, Render_path_sink::highlight_second);
    if (apply_object_hl_settings(rm, state, pass) && state.style.packet && state.style.packet->layer_enabled.peek()) {
        for (const Highlight_entry& object : objects) {
            state.reading.path_id = object.id;
            render_path(pass == 0 ? first : second);
        }
    }
    state.reading.highlight_pass = 0;
}

void highlight_objects(Render_manager& rm, Render_state& state) {
    const auto list = rm.highlighted_objects.copy();
    std::vector<Highlight_entry> objects(list.begin(), list.end());
    // Drawn only while completed_render_order is below 32769, in ascending id order.
    if (!objects.empty() && rm.completed_render_order < 32769) {
        std::sort(objects.begin(), objects.end(), [](const Highlight_entry& a, const Highlight_entry& b) { return a.id < b.id; });
        render_highlighted_objects(rm, state, objects, 0);
        // The second pass runs only with an object highlight style. finish_sink_coll closes the
        // first pass's collection before it starts.
        if (!rm.object_highlight_style.empty()) {
            finish_sink_coll(rm, state);
            render_highlighted_objects(rm, state, objects, 1);
        }
    }
    finish_sink_coll(rm, state);
}

void highlight_route(Render_manager& rm, Render_state& state) {
    Shared_ptr<Route_manager> manager = Env_ref::get().route_manager;
    Shared_ptr<Route> route = manager ? manager->get_route() : Shared_ptr<Route>();
    if (route && rm.completed_render_order < 131072) {
        state.jam_styles_present = false;
        Shared_ptr<Route_nav_fix> fix = Env_ref::get().nav_fix;
        // Without a navigation fix the offset is 0, so the whole route counts as remaining.
        const double d = fix ? fix->get_current_hint().mean_offset() : 0.0;
        const Route_span done(*route, 0, d);
        const Route_span remaining(*route, d, -1.0);
        // Both casings come before both lines, so the casing of one part never covers the line of
        // the other.
        render_route_highlight(remaining, 1, route_highlight_style);
        render_route_highlight(done, 1, route_done_highlight_style);
        render_route_highlight(remaining, 0, route_highlight_style);
        render_route_highlight(done, 0, route_done_highlight_style);
    }
    finish_sink_coll(rm, state);
}

}  // namespace navcore
