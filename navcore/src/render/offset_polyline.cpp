/*
 * Holds two helpers for drawing offset lines. Tag_filter reads a tagged vertex source and passes
 * on only the vertices whose 4-bit slot, taken at the chosen shift, is nonzero and below a limit.
 * Offset_polyline_base turns a stored polyline into one side of its stroke: a line shifted
 * sideways by half the width, with AGG's stroke joins at the inner points.
 */
#include "navcore/render/offset_polyline.h"

#include <cmath>

namespace navcore {

unsigned Tag_filter::vertex(double* x, double* y) {
    const unsigned n = source_->total_vertices();
    while (pos_ < n) {
        const unsigned cmd = source_->vertex(pos_++, x, y);
        // A stop command always passes through, so the consumer sees the end of the path whatever
        // its slot.
        if ((cmd & 0xFFu) == agg::path_cmd_stop) return cmd;
        const unsigned slot = (cmd >> shift_) & 0x0Fu;
        if (slot != 0 && slot < slot_limit_) return cmd;
    }
    return agg::path_cmd_stop;
}

Offset_polyline_base::Offset_polyline_base() {
    stroke_.line_join(agg::bevel_join);
    stroke_.inner_join(agg::inner_miter);
    stroke_.inner_miter_limit(1.01);
}

void Offset_polyline_base::width(double w) {
    stroke_.width(w);
    half_width_ = w * 0.5;
}

void Offset_polyline_base::emit(unsigned tag) {
    out_.clear();
    out_pos_ = 0;
    out_tag_ = tag;
    const size_t n = points_.size();
    // Fewer than two points leave the output empty.
    if (n < 2) return;
    for (size_t i = 0; i + 1 < n; ++i)
        points_[i].dist = agg::calc_distance(points_[i].x, points_[i].y, points_[i + 1].x, points_[i + 1].y);
    const double w = half_width_;
    {
        const Point& a = points_[0];
        const double ux = (points_[1].x - a.x) / a.dist, uy = (points_[1].y - a.y) / a.dist;
        // The offset is the unit direction turned by (uy, -ux) times half the width, so a negative
        // width moves to the other side. A segment along +x with w = 2 puts the point at (x, y -
        // 2).
        out_.push_back({a.x + w * uy, a.y - w * ux});
    }
    for (size_t i = 1; i + 1 < n; ++i) {
        const agg::vertex_dist v0(points_[i - 1].x, points_[i - 1].y), v1(points_[i].x, points_[i].y),
            v2(points_[i + 1].x, points_[i + 1].y);
        // calc_join writes the corner's vertices into join_ using a bevel outer join and an inner
        // miter limited to 1.01.
        stroke_.calc_join(join_, v0, v1, v2, points_[i - 1].dist, points_[i].dist);
        for (unsigned k = 0; k < join_.size(); ++k) out_.push_back(join_[k]);
    }
    {
        const Point& a = points_[n - 2];
        const Point& b = points_[n - 1];
        const double ux = (b.x - a.x) / a.dist, uy = (b.y - a.y) / a.dist;
        out_.push_back({b.x + w * uy, b.y - w * ux});
    }
}

}  // namespace navcore
