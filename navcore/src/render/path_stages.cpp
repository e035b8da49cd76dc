#include "navcore/render/path_stages.h"

#include "navcore/render/ld_packet.h"
#include "navcore/render/render_parts.h"

namespace navcore {

void Path_storages::select_final(bool perspective) {
    final_polygons = perspective ? &persp_polygons : &clipped_polygons;
    final_polylines = perspective ? &persp_polylines : &clipped_polylines;
    final_points = perspective ? &persp_points : &chain_points;
    final_stroked = perspective ? &persp_stroked : &stroked_polylines;
}

void Path_storages::remove_all() {
    for (Tagged_path_storage* s :
         {&polygon_paths, &polyline_paths, &point_paths, &clipped_polygons, &clipped_polylines, &chain_points, &frame_paths,
          &stroked_polylines, &persp_polygons, &persp_polylines, &persp_points, &persp_stroked, &frame_outlines})
        s->remove_all();
}

namespace {

void grow(const int32_t rect[4], int32_t m, float out[4]) {
    Clip_box b(static_cast<float>(rect[0] - m), static_cast<float>(rect[1] - m), static_cast<float>(rect[2] + m),
               static_cast<float>(rect[3] + m));
    b.normalize();
    out[0] = b.x1;
    out[1] = b.y1;
    out[2] = b.x2;
    out[3] = b.y2;
}

Clip_box box_of(const float b[4]) { return Clip_box(b[0], b[1], b[2], b[3]); }

}  // namespace

Path_chain::Path_chain(Render_state& s) : state(s) {
    grow(s.viewport_rect, s.style.polygon_margin, persp_polygon_box_);
    grow(s.viewport_rect, s.style.polyline_margin, persp_polyline_box_);
    grow(s.viewport_rect, s.style.point_margin, persp_point_box_);
}

void Path_chain::run_path_stages() {
    Render_state& s = state;
    Path_storages& p = s.paths;
    const bool perspective = s.perspective_styles;

    // 1. Polygons: clipped in perspective view only; in the flat view the
    // rasteriser's own clip box bounds them.
    if (perspective) {
        s.clip_polygon_source.vpgen().clip_box(s.style.polygon_box);
        s.clip_polygon_source.transform(nullptr);
        append_source(p.clipped_polygons, s.clip_polygon_source);
    } else {
        append_source(p.clipped_polygons, p.polygon_paths);
    }
    // 2. Polylines, split by tag and clipped, always.
    s.clip_polyline_source.vpgen().clip_box(s.style.polyline_box);
    s.clip_polyline_source.transform(nullptr);
    append_source(p.clipped_polylines, s.clip_polyline_source);
    // 3. Points.
    append_source(p.chain_points, p.point_paths);
    // 4. Stroking.
    s.stats.counters[7] += static_cast<int32_t>(p.clipped_polylines.total_vertices());
    if (s.style.packet && s.style.packet->stroke_lines.get()) append_source(p.stroked_polylines, s.tagged_stroker);
    // 5. Perspective: transformed, polygons and polylines clipped again.
    if (perspective) {
        const Map_to_screen_transform* t = &s.map_to_screen;
        Clip_polygon_adaptor<Tagged_path_storage> polygons(p.clipped_polygons);
        polygons.vpgen().clip_box(box_of(persp_polygon_box_));
        polygons.transform(t);
        append_source(p.persp_polygons, polygons);
        Clip_polyline_adaptor<Tagged_path_storage> polylines(p.clipped_polylines);
        polylines.vpgen().clip_box(box_of(persp_polyline_box_));
        polylines.transform(t);
        append_source(p.persp_polylines, polylines);
        Perspective_source points(p.chain_points, t);
        append_source(p.persp_points, points);
        Perspective_source stroked(p.stroked_polylines, t);
        append_source(p.persp_stroked, stroked);
    }
}

}  // namespace navcore
