/*
 * Turns the points read for one map object into screen-space paths and hands them to the
 * renderers. flush_map_points first picks a name for the object. It then appends the buffered
 * points as separate markers, as one closed polygon or as one polyline, depending on the current
 * operation. It runs the path stages, routes the resulting polygons, lines, frames and points to
 * the sinks of the current sink collection, and clears the paths. Frames are rebuilt from the
 * polygon outlines on each routing where a frame sink exists and the style asks for frames.
 */
#include "navcore/render/point_flush.h"

#include "navcore/legendmgr/label_export.h"
#include "navcore/render/display_mode_packet.h"
#include "navcore/render/font_descriptor.h"
#include "navcore/render/ld_packet.h"
#include "navcore/render/map_path_sink.h"
#include "navcore/render/render_parts.h"
#include "navcore/render/render_path_query.h"
#include "navcore/store2/decoded_map_block.h"
#include "navcore/store2/global_dataset.h"
#include "platform/log.h"

namespace navcore {
namespace {

void to_screen(const Render_state& s, const Render_state::Map_point32& p, double& x, double& y) {
    x = p.x;
    y = p.y;
    s.map_to_screen.apply_affine(x, y);
}

// The polygon outlines as closed polylines, tags kept.
void append_outlines(Tagged_path_storage& outlines, const Tagged_path_storage& polygons) {
    // The start point and tag of each sub-path are remembered so that its end_poly can close the
    // outline with a line back to them; an end_poly with no open sub-path adds nothing.
    double start_x = 0, start_y = 0, x, y;
    unsigned start_tag = 0;
    bool open = false;
    for (unsigned i = 0; i < polygons.total_vertices(); ++i) {
        const unsigned cmd = polygons.vertex(i, &x, &y);
        if (path_cmd::is_move_to(cmd)) {
            start_x = x;
            start_y = y;
            start_tag = path_cmd::tag(cmd);
            open = true;
            outlines.add_vertex(x, y, cmd);
        } else if (path_cmd::is_vertex(cmd)) {
            outlines.add_vertex(x, y, cmd);
        } else if (path_cmd::is_end_poly(cmd) && open) {
            outlines.line_to(start_x, start_y, start_tag);
            open = false;
        }
    }
}

// The frames of the read polygons: their outlines clipped as lines (a
// clipped polygon's outline would run along the clip box), in perspective
// view transformed and clipped again.
void append_frames(Render_state& s) {
    Path_storages& p = s.paths;
    p.frame_outlines.remove_all();
    append_outlines(p.frame_outlines, p.polygon_paths);
    Clip_polyline_adaptor<Tagged_path_storage> flat(p.frame_outlines);
    flat.vpgen().clip_box(s.style.polyline_box);
    if (!s.perspective_styles) {
        append_source(p.frame_paths, flat);
        return;
    }
    Clip_polyline_adaptor<Clip_polyline_adaptor<Tagged_path_storage>> persp(flat);
    Clip_box box(static_cast<float>(s.viewport_rect[0] - s.style.polyline_margin),
                 static_cast<float>(s.viewport_rect[1] - s.style.polyline_margin),
                 static_cast<float>(s.viewport_rect[2] + s.style.polyline_margin),
                 static_cast<float>(s.viewport_rect[3] + s.style.polyline_margin));
    box.normalize();
    persp.vpgen().clip_box(box);
    persp.transform(&s.map_to_screen);
    append_source(p.frame_paths, persp);
}

}  // namespace

void append_points(Render_state& s, size_t first, size_t last) {
    // Counts every buffered point, including those dropped below as outside the viewport.
    s.stats.counters[6] += static_cast<int32_t>(last - first);
    // Only the low 8 bits of the jam tag go into the path commands.
    const unsigned tag = s.reading.current_jam_tag & 0xFF;
    for (size_t i = first; i < last; ++i) {
        const auto& p = s.point_buffer[i];
        // Points with a nonzero viewport outcode get no marker.
        if (viewport_outcode(s, p.x, p.y) != 0) continue;
        double x, y;
        to_screen(s, p, x, y);
        // Each point is its own move_to, so points are never joined into lines.
        s.paths.point_paths.move_to(x, y, tag);
    }
}

void append_polygon(Render_state& s, size_t first, size_t last) {
    s.stats.counters[5] += static_cast<int32_t>(last - first);
    // An empty range adds nothing, not even an end_poly.
    if (first >= last) return;
    const unsigned tag = s.reading.current_jam_tag & 0xFF;
    Tagged_path_storage& out = s.paths.polygon_paths;
    for (size_t i = first; i < last; ++i) {
        double x, y;
        to_screen(s, s.point_buffer[i], x, y);
        if (i == first)
            out.move_to(x, y, tag);
        else
            out.line_to(x, y, tag);
    }
    out.end_poly(agg::path_flags_close);
}

void append_polyline(Render_state& s, size_t first, size_t last, bool continue_path) {
    s.stats.counters[8] += static_cast<int32_t>(last - first);
    // In direction mode the segment direction decides. Otherwise, on highlight pass 1 the object's
    // first direction flag decides. In every other case the points go in read order.
    bool forward = true;
    if (s.reading.direction_mode)
        forward = s.reading.segment_direction != 0;
    else if (s.reading.highlight_pass == 1)
        forward = s.reading.object_directions[0];
    const unsigned tag = s.reading.current_jam_tag & 0xFF;
    Tagged_path_storage& out = s.paths.polyline_paths;
    const size_t n = last - first;
    for (size_t k = 0; k < n; ++k) {
        // Backwards, i runs from last - 1 down to first; for example, first 2 and last 5 give 4,
        // 3, 2.
        const size_t i = forward ? first + k : last - 1 - k;
        double x, y;
        to_screen(s, s.point_buffer[i], x, y);
        // With continue_path the first point extends the previous polyline instead of starting a
        // new one.
        if (k == 0 && !continue_path)
            out.move_to(x, y, tag);
        else
            out.line_to(x, y, tag);
    }
}

const Block_path_hier_link* pick_line_name(const std::vector<const Block_path_hier_link*>& names, uint64_t preferred,
                                           uint64_t fallback) {
    // Names of kind 0 are tried before kind 1. Within a kind, the first name in the preferred
    // language wins, then the last one in the fallback language, then the last name of that kind.
    // The result is null only when no name has kind 0 or 1.
    for (uint32_t kind = 0; kind < 2; ++kind) {
        const Block_path_hier_link *in_preferred = nullptr, *in_fallback = nullptr, *last = nullptr;
        for (const Block_path_hier_link* name : names) {
            if (name->name_kind() != kind) continue;
            if (!in_preferred && name->language == preferred) in_preferred = name;
            if (name->language == fallback) in_fallback = name;
            last = name;
        }
        if (last) return in_preferred ? in_preferred : in_fallback ? in_fallback : last;
    }
    return nullptr;
}

void choose_line_name(Ng_render_path_sink& sink) {
    Render_state& s = *sink.state;
    s.reading.name_text.clear();
    s.reading.name_reversed = false;
    // Without attributes the name stays empty and unreversed.
    if (sink.no_attributes || sink.buffer_attributes.empty()) return;
    const Block_path_hier_link* chosen = pick_line_name(sink.buffer_attributes, s.language_id, s.fallback_language_id);
    // A chosen name without text, or a sink without a dataset, leaves the name empty.
    if (chosen && chosen->text && sink.dataset)
        sink.dataset->format_name(*chosen, s.style.legend_name_format, s.reading.name_text);
}

void route_to_sinks(Render_state& s, bool with_points) {
    Sink_coll* coll = s.current_sink_coll;
    if (!coll) return;
    Path_storages& p = s.paths;
    // Each sink is called only when its paths hold at least one vertex.
    if (Render_sink_interface* area = coll->sinks[Sink_coll::area].get(); area && p.final_polygons->total_vertices() != 0)
        area->add_polygons(*p.final_polygons);
    const bool stroke = s.style.packet && s.style.packet->stroke_lines.peek();
    if (stroke) s.stats.counters[9] += static_cast<int32_t>(p.final_stroked->total_vertices());
    if (Render_sink_interface* line = coll->sinks[Sink_coll::line].get()) {
        // Raw polylines take priority. Otherwise the stroked lines are sent when the style packet
        // strokes lines, and the plain final polylines when it does not.
        Tagged_path_storage& lines = s.style.raw_polylines ? p.clipped_polylines : stroke ? *p.final_stroked : *p.final_polylines;
        if (lines.total_vertices() != 0) line->add_polylines(lines);
    }
    if (Render_sink_interface* frame = coll->sinks[Sink_coll::frame].get(); frame && s.style.has_frame) {
        append_frames(s);
        if (p.frame_paths.total_vertices() != 0) frame->add_polylines(p.frame_paths);
    }
    // Points are routed only on request; route_to_direction_sinks never sends them.
    if (with_points)
        if (Render_sink_interface* point = coll->sinks[Sink_coll::point].get(); point && p.final_points->total_vertices() != 0)
            point->add_points(*p.final_points, s.reading.path_id, s.reading.marker_name);
}

void route_to_direction_sinks(Render_state& s) {
    Sink_coll* coll = s.current_sink_coll;
    if (!coll) return;
    Path_storages& p = s.paths;
    if (Render_sink_interface* area = coll->sinks[Sink_coll::area].get(); area && p.final_polygons->total_vertices() != 0)
        area->add_polygons(*p.final_polygons);
    // Lines go to the texture of both directions when the object runs
    // both ways, else to the one-way texture; without it they are dropped.
    Render_sink_interface* both = coll->sinks[Sink_coll::direction_a].get();
    Render_sink_interface* one_way = coll->sinks[Sink_coll::direction_b].get();
    // For example, with both direction flags set and a direction_a sink present, lines go to
    // direction_a. If either flag is clear, or direction_a is absent, they go to direction_b.
    Render_sink_interface* lines =
        both && s.reading.object_directions[0] && s.reading.object_directions[1] ? both : one_way;
    if (lines && p.final_polylines->total_vertices() != 0) lines->add_polylines(*p.final_polylines);
    if (Render_sink_interface* frame = coll->sinks[Sink_coll::frame].get(); frame && s.style.has_frame) {
        append_frames(s);
        if (p.frame_paths.total_vertices() != 0) frame->add_polylines(p.frame_paths);
    }
}

void flush_map_points(Ng_render_path_sink& sink) {
    Render_state& s = *sink.state;
    choose_line_name(sink);
    const size_t n = s.point_buffer.size();
    // Ops 1 and 3 both build a polygon. Any other op appends nothing here, but still runs the
    // stages and routes whatever paths are already held.
    switch (s.reading.current_op) {
    case 0: append_points(s, 0, n); break;
    case 1:
    case 3: append_polygon(s, 0, n); break;
    case 2: append_polyline(s, 0, n, false); break;
    default: break;
    }
    // The pending flag stays set through the stage run, routing and export below, and is cleared
    // only once the paths are emptied.
    s.style.points_pending = true;
    // The buffer may be flushed only when the next path's first segment
    // arrives: its points belong to the path they were read from.
    s.reading.path_id = sink.buffer_path_id;
    // Lines drawn as read leave the perspective polylines to the label
    // export alone, which places nothing without a name and a text style.
    const bool labels = s.dm_packet && s.dm_packet->enable_legends.peek() && s.style.packet &&
                        s.style.packet->enable_legends.peek() && s.style.text_style && s.style.text_style->height > 1 &&
                        !s.reading.name_text.empty();
    // The path stages are skipped only when raw polylines are drawn and there is no label to
    // place.
    sink.chain.run_path_stages(!s.style.raw_polylines || labels);
    route_to_sinks(s, true);
    export_point_object(s);
    // Emptying the paths here keeps one object's geometry out of the next object's flush.
    s.paths.remove_all();
    s.style.points_pending = false;
}

}  // namespace navcore
