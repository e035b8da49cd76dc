/*
 * Holds the path storages of one render and runs the stages that fill them. Polygons, polylines
 * and points are clipped and polylines are optionally stroked; in the perspective view everything
 * is then transformed to the screen with a second clip. At construction, Path_chain takes from its
 * Render_state three viewport boxes grown by the style margins, plus the sides of the visible map
 * area for culling in perspective. select_final points the final_* pointers at either the flat or
 * the perspective results.
 */
#include "navcore/render/path_stages.h"

#include <cmath>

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
    // Clears the thirteen storages listed: both passes and the frame paths.
    for (Tagged_path_storage* s :
         {&polygon_paths, &polyline_paths, &point_paths, &clipped_polygons, &clipped_polylines, &chain_points, &frame_paths,
          &stroked_polylines, &persp_polygons, &persp_polylines, &persp_points, &persp_stroked, &frame_outlines})
        s->remove_all();
}

namespace {

// Grows rect (x1, y1, x2, y2) by m on each side and normalises it, so {0,0,800,600} with m=20
// gives {-20,-20,820,620}. A negative m larger than half the size still yields an ordered box.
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

// Maps each side of the margin-grown viewport through screen_to_map and returns it as a line in
// the map plane. Each line is oriented so that the viewport centre lies where na*x + nb*y is below
// c. Returns no lines outside the perspective view, when the transform is unusable, or when the
// centre does not map to a finite point.
Cull_lines flat_view_sides(const Render_state& s, int32_t m) {
    Cull_lines lines;
    const Map_to_screen_transform& t = s.screen_to_map;
    if (!s.perspective_styles || !t.valid || !t.has_perspective) return lines;
    const double x0 = double(s.viewport_rect[0]) - m, y0 = double(s.viewport_rect[1]) - m;
    const double x1 = double(s.viewport_rect[2]) + m, y1 = double(s.viewport_rect[3]) + m;
    const double corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const double* p = t.perspective;
    // The perspective divisor of a screen point; its sign against the centre's tells which side of
    // the eye the point maps to.
    auto divisor = [p](double x, double y) { return p[2] * x + p[5] * y + p[8]; };
    double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const double seen = divisor(cx, cy);
    t.apply_perspective(cx, cy);
    if (!(seen != 0.0) || !std::isfinite(cx) || !std::isfinite(cy)) return lines;
    for (int i = 0; i < 4; ++i) {
        double ax = corners[i][0], ay = corners[i][1];
        double bx = corners[(i + 1) % 4][0], by = corners[(i + 1) % 4][1];
        // Behind the eye the step mirrors: that side bounds nothing.
        if (!(divisor(ax, ay) * seen > 0.0) || !(divisor(bx, by) * seen > 0.0)) continue;
        t.apply_perspective(ax, ay);
        t.apply_perspective(bx, by);
        // Normal of the mapped side, perpendicular to b minus a.
        double na = by - ay, nb = ax - bx;
        const double length = std::hypot(na, nb);
        if (!std::isfinite(length) || !(length > 0.0)) continue;
        na /= length;
        nb /= length;
        // A side that runs along an axis of the plane is one the clip box
        // bounds already.
        if (std::fabs(na) < 1e-9 || std::fabs(nb) < 1e-9) continue;
        const double inside = na * (cx - ax) + nb * (cy - ay);
        if (!std::isfinite(inside) || inside == 0.0) continue;
        // Flipped so that the centre gives a negative value.
        if (inside > 0.0) {
            na = -na;
            nb = -nb;
        }
        lines.add(na, nb, na * ax + nb * ay);
    }
    return lines;
}

Path_chain::Path_chain(Render_state& s) : state(s) {
    grow(s.viewport_rect, s.style.polygon_margin, persp_polygon_box_);
    grow(s.viewport_rect, s.style.polyline_margin, persp_polyline_box_);
    grow(s.viewport_rect, s.style.point_margin, persp_point_box_);
    // What lies beyond these is outside the perspective polyline box too,
    // so the perspective polylines stay as they were.
    view_sides_ = flat_view_sides(s, s.style.polyline_margin);
}

// Stage order matters: stroking and the perspective pass read the first-pass storages, so those
// must be filled first.
void Path_chain::run_path_stages(bool perspective_polylines) {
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
    // Culling applies only in the perspective view and with a non-negative cull margin, which is
    // added to each line's constant.
    s.clip_polyline_source.vpgen().cull(perspective && s.style.cull_margin >= 0.0 ? &view_sides_ : nullptr,
                                        s.style.cull_margin);
    s.clip_polyline_source.transform(nullptr);
    append_source(p.clipped_polylines, s.clip_polyline_source);
    // 3. Points.
    append_source(p.chain_points, p.point_paths);
    // 4. Stroking.
    s.stats.counters[7] += static_cast<int32_t>(p.clipped_polylines.total_vertices());
    // Nothing is added to stroked_polylines unless the style's packet asks for stroking.
    if (s.style.packet && s.style.packet->stroke_lines.get()) append_source(p.stroked_polylines, s.tagged_stroker);
    // 5. Perspective: transformed, polygons and polylines clipped again.
    if (perspective) {
        const Map_to_screen_transform* t = &s.map_to_screen;
        Clip_polygon_adaptor<Tagged_path_storage> polygons(p.clipped_polygons);
        polygons.vpgen().clip_box(box_of(persp_polygon_box_));
        polygons.transform(t);
        append_source(p.persp_polygons, polygons);
        // Without perspective_polylines, nothing is added to persp_polylines.
        if (perspective_polylines) {
            Clip_polyline_adaptor<Tagged_path_storage> polylines(p.clipped_polylines);
            polylines.vpgen().clip_box(box_of(persp_polyline_box_));
            polylines.transform(t);
            append_source(p.persp_polylines, polylines);
        }
        Perspective_source points(p.chain_points, t);
        append_source(p.persp_points, points);
        Perspective_source stroked(p.stroked_polylines, t);
        append_source(p.persp_stroked, stroked);
    }
}

}  // namespace navcore
