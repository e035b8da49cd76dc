#pragma once
// Vertex sources of the jam bands: the vertices whose selected tag nibble
// names a jam palette slot, and the parallel of each sub-path at a signed
// distance.
#include <agg_math_stroke.h>

#include <cstdint>
#include <vector>

#include "navcore/tagged_path_storage.h"

namespace navcore {

// Reads a storage in order and passes only the vertices whose selected
// nibble (0: bits 8-11, 1: bits 12-15) is not 0 and below `slot_limit`
// (a slot the palette has); a stop ends it.
class Tag_filter {
public:
    Tag_filter(const Tagged_path_storage& source, unsigned slot_limit) : source_(&source), slot_limit_(slot_limit) {}
    void select_nibble(unsigned nibble) { shift_ = nibble ? 12 : 8; }
    void rewind(unsigned) { pos_ = 0; }
    unsigned vertex(double* x, double* y);

private:
    const Tagged_path_storage* source_;
    unsigned slot_limit_;
    unsigned shift_ = 8;
    unsigned pos_ = 0;
};

// The parallel of each sub-path (a move_to starts one; an end_poly or the
// next move_to ends it) at half width w: a positive w puts it on the left
// of the direction of travel with the y axis pointing down (above a line
// running left to right), a negative w on the other side. Start and end
// points move straight sideways; interior points get the joins of AGG's
// stroker on its first side (outer join bevel, inner join miter, limit
// 1.01). Points closer than 1e-14 to the previous one are dropped; a
// sub-path of fewer than two points gives nothing. Every command carries
// the tag of the sub-path's last vertex.
class Offset_polyline_base {
public:
    Offset_polyline_base();
    // The width of the stroke whose side this is: the half width is w / 2.
    void width(double w);
    double half_width() const { return half_width_; }

protected:
    struct Point {
        double x, y, dist;  // dist: to the next point
    };
    // Computes the output of `points` (tag `tag`) into out_.
    void emit(unsigned tag);

    std::vector<Point> points_;
    std::vector<agg::point_d> out_;
    agg::math_stroke<agg::pod_bvector<agg::point_d, 6>> stroke_;
    agg::pod_bvector<agg::point_d, 6> join_;
    double half_width_ = 0.0;
    unsigned out_tag_ = 0;
    unsigned out_pos_ = 0;
};

template <class Source>
class Offset_polyline : public Offset_polyline_base {
public:
    explicit Offset_polyline(Source& source) : source_(&source) {}

    void rewind(unsigned path_id) {
        source_->rewind(path_id);
        out_.clear();
        out_pos_ = 0;
        has_pending_ = false;
        done_ = false;
    }

    unsigned vertex(double* x, double* y) {
        while (out_pos_ >= out_.size()) {
            if (done_) return agg::path_cmd_stop;
            read_subpath();
        }
        *x = out_[out_pos_].x;
        *y = out_[out_pos_].y;
        const unsigned cmd = out_pos_ == 0 ? agg::path_cmd_move_to : agg::path_cmd_line_to;
        ++out_pos_;
        return (out_tag_ << 8) | cmd;
    }

private:
    void add_point(double x, double y) {
        if (!points_.empty()) {
            const Point& last = points_.back();
            if (agg::calc_distance(last.x, last.y, x, y) <= agg::vertex_dist_epsilon) return;
        }
        points_.push_back({x, y, 0.0});
    }

    void read_subpath() {
        points_.clear();
        out_.clear();
        out_pos_ = 0;
        unsigned tag = 0;
        if (has_pending_) {
            add_point(pending_x_, pending_y_);
            tag = pending_tag_;
            has_pending_ = false;
        }
        for (;;) {
            double x, y;
            const unsigned cmd = source_->vertex(&x, &y);
            const unsigned low = cmd & 0xFFu;
            if (low == agg::path_cmd_stop) {
                done_ = true;
                break;
            }
            if ((cmd & 0x0Fu) == 15) break;  // end_poly
            if (low > 14) continue;
            if (low == agg::path_cmd_move_to && !points_.empty()) {
                pending_x_ = x;
                pending_y_ = y;
                pending_tag_ = (cmd >> 8) & 0xFFu;
                has_pending_ = true;
                break;
            }
            if (low == agg::path_cmd_move_to) points_.clear();
            add_point(x, y);
            tag = (cmd >> 8) & 0xFFu;
        }
        emit(tag);
    }

    Source* source_;
    double pending_x_ = 0.0, pending_y_ = 0.0;
    unsigned pending_tag_ = 0;
    bool has_pending_ = false;
    bool done_ = false;
};

}  // namespace navcore
