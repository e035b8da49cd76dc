/*
 * Clips paths to an axis-aligned box with outcodes, a Liang-Barsky segment clipper and endpoint
 * moving. The polygon generator replaces each edge by the points to append, with box corners where
 * an edge skirts the box, so outlines stay closed along the box edges. The polyline generator
 * trims each segment and starts a new sub-path wherever the line comes back into view. Each
 * move_to or line_to refills a small buffer that vertex() then drains, returning 0 when it is
 * empty, so the buffer must be drained before the next call.
 */
#include "navcore/render/path_clippers.h"

#include <utility>

namespace navcore {

void Clip_box::normalize() {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
}

// Bit 0 is right of x2, bit 1 above y2, bit 2 left of x1 and bit 3 below y1. With box (0,0,10,10),
// point (12,-3) gives 1|8 = 9.
unsigned clipping_flags(float x, float y, const Clip_box& b) {
    return static_cast<unsigned>(x > b.x2) | (static_cast<unsigned>(y > b.y2) << 1) | (static_cast<unsigned>(x < b.x1) << 2) |
           (static_cast<unsigned>(y < b.y1) << 3);
}

// Writes to x and y only the points that follow the segment start, at most three, and returns
// their count. t runs from 0 at the start to 1 at the end, and the in and out bounds are the box
// sides met first and last in the direction of travel.
unsigned clip_liang_barsky(float x1, float y1, float x2, float y2, const Clip_box& b, float* x, float* y) {
    const float nearzero = 1e-30f;
    float deltax = x2 - x1;
    float deltay = y2 - y1;
    unsigned np = 0;
    // A zero extent would make a reciprocal infinite.
    if (deltax == 0.0f) deltax = (x1 > b.x1) ? -nearzero : nearzero;
    if (deltay == 0.0f) deltay = (y1 > b.y1) ? -nearzero : nearzero;

    float xin, xout, yin, yout;
    if (deltax > 0.0f) {
        xin = b.x1;
        xout = b.x2;
    } else {
        xin = b.x2;
        xout = b.x1;
    }
    if (deltay > 0.0f) {
        yin = b.y1;
        yout = b.y2;
    } else {
        yin = b.y2;
        yout = b.y1;
    }
    const float rx = 1.0f / deltax;
    const float ry = 1.0f / deltay;
    const float tinx = (xin - x1) * rx;
    const float tiny = (yin - y1) * ry;
    float tin1, tin2;
    if (tinx < tiny) {
        tin1 = tinx;
        tin2 = tiny;
    } else {
        tin1 = tiny;
        tin2 = tinx;
    }
    if (!(tin1 <= 1.0f)) return 0;
    // The start lies before the first entry side, so the corner of both entry sides is emitted to
    // keep the outline on the box.
    if (0.0f < tin1) {
        *x++ = xin;
        *y++ = yin;
        ++np;
    }
    if (!(tin2 <= 1.0f)) return np;
    const float toutx = (xout - x1) * rx;
    const float touty = (yout - y1) * ry;
    const float tout1 = (toutx < touty) ? toutx : touty;
    if (!(tin2 > 0.0f || tout1 > 0.0f)) return np;
    // The segment is inside the box between tin2 and tout1; otherwise it only passes a corner
    // region, and one box corner stands in for it.
    if (tin2 <= tout1) {
        if (tin2 > 0.0f) {
            if (tinx > tiny) {
                *x++ = xin;
                *y++ = tinx * deltay + y1;
            } else {
                *x++ = tiny * deltax + x1;
                *y++ = yin;
            }
            ++np;
        }
        if (tout1 < 1.0f) {
            if (toutx < touty) {
                *x++ = xout;
                *y++ = toutx * deltay + y1;
            } else {
                *x++ = touty * deltax + x1;
                *y++ = yout;
            }
        } else {
            *x++ = x2;
            *y++ = y2;
        }
        ++np;
    } else {
        if (tinx > tiny) {
            *x++ = xin;
            *y++ = yout;
        } else {
            *x++ = xout;
            *y++ = yin;
        }
        ++np;
    }
    return np;
}

bool clip_move_point(float x1, float y1, float x2, float y2, const Clip_box& b, float* x, float* y, unsigned flags) {
    // Moves the point to the crossed x side first, then recomputes only the y flags of the moved
    // point and moves it to a y side if still needed. The original endpoints define the line in
    // both steps, so segment (-5,5)-(5,5) with box (0,0,10,10) and flags 4 puts the point at
    // (0,5). Returns false when the segment is parallel to the side it must reach.
    if (flags & clip_x_bits) {
        if (x1 == x2) return false;
        const float bound = (flags & 4) ? b.x1 : b.x2;
        *y = (y2 - y1) * (bound - x1) / (x2 - x1) + y1;
        *x = bound;
    }
    flags = (static_cast<unsigned>(*y > b.y2) << 1) | (static_cast<unsigned>(*y < b.y1) << 3);
    if (flags & clip_y_bits) {
        if (y1 == y2) return false;
        const float bound = (flags & 8) ? b.y1 : b.y2;
        *x = (x2 - x1) * (bound - y1) / (y2 - y1) + x1;
        *y = bound;
    }
    return true;
}

// Returns 0 when both ends are inside and unchanged, 4 when the segment is rejected, and otherwise
// bit 0 if the start was moved and bit 1 if the end was moved.
unsigned clip_line_segment(float* x1, float* y1, float* x2, float* y2, const Clip_box& b) {
    const unsigned f1 = clipping_flags(*x1, *y1, b);
    const unsigned f2 = clipping_flags(*x2, *y2, b);
    unsigned ret = 0;
    if ((f2 | f1) == 0) return 0;
    if ((f1 & clip_x_bits) != 0 && (f1 & clip_x_bits) == (f2 & clip_x_bits)) return 4;
    if ((f1 & clip_y_bits) != 0 && (f1 & clip_y_bits) == (f2 & clip_y_bits)) return 4;
    // Both moves use the unclipped endpoints, so moving the start does not change the line along
    // which the end is moved.
    const float tx1 = *x1, ty1 = *y1, tx2 = *x2, ty2 = *y2;
    if (f1) {
        if (!clip_move_point(tx1, ty1, tx2, ty2, b, x1, y1, f1)) return 4;
        if (*x1 == *x2 && *y1 == *y2) return 4;
        ret |= 1;
    }
    if (f2) {
        if (!clip_move_point(tx1, ty1, tx2, ty2, b, x2, y2, f2)) return 4;
        if (*x1 == *x2 && *y1 == *y2) return 4;
        ret |= 2;
    }
    return ret;
}

// ---- polygon clipper

void vpgen_clip_polygon::move_to(float x, float y, unsigned tag) {
    vertex_ = 0;
    num_vertices_ = 0;
    clip_flags_ = clipping_flags(x, y, box_);
    if (clip_flags_ == 0) {
        x_[0] = x;
        y_[0] = y;
        num_vertices_ = 1;
    }
    x1_ = x;
    y1_ = y;
    // The tag goes in the high byte and command 1 (move) in the low byte. vertex() turns the
    // command into 2 (line) after one point, so the first point emitted for the sub-path carries
    // the move.
    cmd_ = (tag << 8) | 1u;
}

void vpgen_clip_polygon::line_to(float x, float y, unsigned) {
    vertex_ = 0;
    num_vertices_ = 0;
    const unsigned flags = clipping_flags(x, y, box_);
    // Both ends lie in the same region: an inside edge emits its end and an outside one emits
    // nothing.
    if (clip_flags_ == flags) {
        if (flags == 0) {
            x_[0] = x;
            y_[0] = y;
            num_vertices_ = 1;
        }
    } else {
        num_vertices_ = clip_liang_barsky(x1_, y1_, x, y, box_, x_, y_);
    }
    clip_flags_ = flags;
    x1_ = x;
    y1_ = y;
}

unsigned vpgen_clip_polygon::vertex(double* x, double* y) {
    if (vertex_ < num_vertices_) {
        *x = x_[vertex_];
        *y = y_[vertex_];
        ++vertex_;
        const unsigned cmd = cmd_;
        cmd_ = (cmd_ & 0xFF00u) | 2u;
        return cmd;
    }
    return 0;
}

// ---- polyline clipper

void Cull_lines::add(double na, double nb, double nc) {
    if (count == max_lines) return;
    a[count] = na;
    b[count] = nb;
    c[count] = nc;
    ++count;
}

void vpgen_clip_polyline::cull(const Cull_lines* lines, double margin) {
    cull_count_ = lines ? lines->count : 0;
    for (unsigned i = 0; i < cull_count_; ++i) {
        cull_a_[i] = lines->a[i];
        cull_b_[i] = lines->b[i];
        cull_c_[i] = lines->c[i] + margin;
    }
    beyond1_ = 0;
}

void vpgen_clip_polyline::move_to(float x, float y) {
    vertex_ = 0;
    num_vertices_ = 0;
    x1_ = x;
    y1_ = y;
    move_to_ = true;
    if (cull_count_) beyond1_ = beyond(x, y);
}

void vpgen_clip_polyline::line_to(float x, float y, unsigned tag) {
    if (cull_count_) {
        const unsigned beyond2 = beyond(x, y);
        // A segment is dropped when both end masks share a set bit.
        const bool dropped = (beyond1_ & beyond2) != 0;
        beyond1_ = beyond2;
        if (dropped) {
            vertex_ = 0;
            num_vertices_ = 0;
            // The next piece seen starts a sub-path of its own.
            move_to_ = true;
            x1_ = x;
            y1_ = y;
            return;
        }
    }
    float x2 = x, y2 = y;
    const unsigned flags = clip_line_segment(&x1_, &y1_, &x2, &y2, box_);
    vertex_ = 0;
    num_vertices_ = 0;
    if (flags < 4) {
        // A start moved onto the box, or the first segment after a move or a dropped segment,
        // opens a new sub-path with a move command.
        if ((flags & 1) != 0 || move_to_) {
            x_[0] = x1_;
            y_[0] = y1_;
            cmd_[0] = (tag << 8) | 1u;
            num_vertices_ = 1;
        }
        x_[num_vertices_] = x2;
        y_[num_vertices_] = y2;
        cmd_[num_vertices_++] = (tag << 8) | 2u;
        // A clipped end means the line left the box, so the next visible segment must start with
        // its own move.
        move_to_ = (flags & 2) != 0;
    }
    x1_ = x;
    y1_ = y;
}

unsigned vpgen_clip_polyline::vertex(double* x, double* y) {
    if (vertex_ < num_vertices_) {
        *x = x_[vertex_];
        *y = y_[vertex_];
        return cmd_[vertex_++];
    }
    return 0;
}

}  // namespace navcore
