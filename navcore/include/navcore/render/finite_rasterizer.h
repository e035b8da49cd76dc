#pragma once
// AGG's scanline rasteriser (clipping in double precision) that takes only
// finite vertices (finite_vertices.h): the one way the map's polygons and
// filled strokes reach it. Vertex calls go through the filter; the rest is
// AGG's own.
#include <agg_rasterizer_scanline_aa.h>

#include "navcore/render/finite_vertices.h"

namespace navcore {

class Finite_rasterizer {
public:
    using Rasterizer = agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl>;

    Finite_rasterizer() = default;
    Finite_rasterizer(const Finite_rasterizer&) = delete;
    Finite_rasterizer& operator=(const Finite_rasterizer&) = delete;

    void add_vertex(double x, double y, unsigned cmd) {
        if (!filter_.pass(x, y, cmd)) {
            // AGG starts over at the next move_to after a sweep; a path
            // whose every vertex is dropped must not draw the last one again.
            if (swept_) reset();
            return;
        }
        if (agg::is_move_to(cmd)) swept_ = false;
        ras_.add_vertex(x, y, cmd);
    }
    void move_to_d(double x, double y) { add_vertex(x, y, agg::path_cmd_move_to); }
    void line_to_d(double x, double y) { add_vertex(x, y, agg::path_cmd_line_to); }
    void close_polygon() { ras_.close_polygon(); }

    template <class VertexSource>
    void add_path(VertexSource& vs, unsigned path_id = 0) {
        vs.rewind(path_id);
        if (swept_) reset();
        double x, y;
        for (unsigned cmd; !agg::is_stop(cmd = vs.vertex(&x, &y));) add_vertex(x, y, cmd);
    }

    void reset() {
        ras_.reset();
        filter_.reset();
        swept_ = false;
    }
    void clip_box(double x1, double y1, double x2, double y2) { ras_.clip_box(x1, y1, x2, y2); }
    void reset_clipping() {
        ras_.reset_clipping();
        filter_.reset();
        swept_ = false;
    }
    void filling_rule(agg::filling_rule_e rule) { ras_.filling_rule(rule); }
    void auto_close(bool on) { ras_.auto_close(on); }
    template <class GammaF>
    void gamma(const GammaF& f) {
        ras_.gamma(f);
    }

    // What agg::render_scanlines calls.
    bool rewind_scanlines() {
        swept_ = true;
        return ras_.rewind_scanlines();
    }
    template <class Scanline>
    bool sweep_scanline(Scanline& sl) {
        return ras_.sweep_scanline(sl);
    }
    int min_x() const { return ras_.min_x(); }
    int min_y() const { return ras_.min_y(); }
    int max_x() const { return ras_.max_x(); }
    int max_y() const { return ras_.max_y(); }

private:
    Rasterizer ras_;
    Finite_vertex_filter filter_;
    bool swept_ = false;  // cells sorted for drawing: the next path starts over
};

}  // namespace navcore
