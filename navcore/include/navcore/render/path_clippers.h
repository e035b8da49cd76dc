#pragma once
// Liang-Barsky clipping of tagged polygons and polylines to a clip box.
//
// These follow the shape of AGG's polygon and polyline clippers, but they
// are the renderer's own: every coordinate operation is single precision
// (the renderer is compiled without floating-point contraction, so the
// results follow the formulas), and the tag byte of each command (bits
// 8-15) travels through to the clipped output. They live in navcore so
// that they never meet AGG's classes of the same names.
#include <cstdint>

namespace navcore {

// x_min, y_min, x_max, y_max in screen pixels, min <= max.
struct Clip_box {
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;

    Clip_box() = default;
    Clip_box(float ax1, float ay1, float ax2, float ay2) : x1(ax1), y1(ay1), x2(ax2), y2(ay2) {}
    // Swaps the bounds of an axis whose minimum lies above its maximum.
    void normalize();
};

// Bit 0: x > x_max, bit 1: y > y_max, bit 2: x < x_min, bit 3: y < y_min.
constexpr unsigned clip_x_bits = 5;
constexpr unsigned clip_y_bits = 10;
unsigned clipping_flags(float x, float y, const Clip_box& box);

// The crossing points and box corners of the edge (x1, y1) - (x2, y2) that
// bound the contour's intersection with the box; 0 to 3 points written.
unsigned clip_liang_barsky(float x1, float y1, float x2, float y2, const Clip_box& box, float* x, float* y);

// Moves the end point (x, y) of the segment onto the box edge its flags
// name; false when the segment runs along the edge and cannot be moved.
bool clip_move_point(float x1, float y1, float x2, float y2, const Clip_box& box, float* x, float* y, unsigned flags);

// 0 when the segment is visible as it is, 4 when it lies beyond one side
// (or collapses), otherwise bit 0 when its start moved and bit 1 when its
// end moved onto the box.
unsigned clip_line_segment(float* x1, float* y1, float* x2, float* y2, const Clip_box& box);

// The polygon clipper: a contour's first output vertex is a move_to with
// the tag given to move_to, every later one a line_to with the same tag.
class vpgen_clip_polygon {
public:
    void clip_box(const Clip_box& box) { box_ = box; }
    const Clip_box& clip_box() const { return box_; }

    void reset() {
        vertex_ = 0;
        num_vertices_ = 0;
    }
    void move_to(float x, float y, unsigned tag);
    void line_to(float x, float y, unsigned tag);
    unsigned vertex(double* x, double* y);

private:
    Clip_box box_;
    float x1_ = 0.0f, y1_ = 0.0f;
    unsigned clip_flags_ = 0;
    float x_[4] = {}, y_[4] = {};
    unsigned num_vertices_ = 0;
    unsigned vertex_ = 0;
    unsigned cmd_ = 1;
};

// Lines of the plane beyond which nothing is seen, each with its unit
// normal (a, b) pointing away from the view: a point lies beyond line i by
// more than a margin when a x + b y > c + margin. In the perspective view
// the view's sides map onto slanted lines of the flat plane, which a clip
// box can only bound.
struct Cull_lines {
    static constexpr unsigned max_lines = 4;
    unsigned count = 0;
    double a[max_lines] = {}, b[max_lines] = {}, c[max_lines] = {};

    void add(double na, double nb, double nc);
};

// The polyline clipper: each visible piece starts with a move_to, and every
// output command carries the tag of the line_to that produced it.
class vpgen_clip_polyline {
public:
    void clip_box(const Clip_box& box) { box_ = box; }
    const Clip_box& clip_box() const { return box_; }
    // With lines, a segment whose two ends lie beyond one of them by more
    // than the margin is dropped whole, as one outside the box is; the
    // segments kept are clipped to the box alone, so that what is drawn of
    // them stays exactly as it was. Null: no lines.
    void cull(const Cull_lines* lines, double margin);

    void reset() {
        vertex_ = 0;
        num_vertices_ = 0;
        move_to_ = false;
    }
    void move_to(float x, float y);
    void line_to(float x, float y, unsigned tag);
    unsigned vertex(double* x, double* y);

private:
    Clip_box box_;
    float x1_ = 0.0f, y1_ = 0.0f;
    float x_[2] = {}, y_[2] = {};
    unsigned cmd_[2] = {};
    unsigned num_vertices_ = 0;
    unsigned vertex_ = 0;
    bool move_to_ = false;
    // The cull lines with the margin folded into their constants.
    unsigned cull_count_ = 0;
    double cull_a_[Cull_lines::max_lines] = {}, cull_b_[Cull_lines::max_lines] = {}, cull_c_[Cull_lines::max_lines] = {};
    unsigned beyond1_ = 0;  // the cull lines that (x1_, y1_) lies beyond
    unsigned beyond(float x, float y) const {
        unsigned code = 0;
        for (unsigned i = 0; i < cull_count_; ++i)
            if (cull_a_[i] * x + cull_b_[i] * y > cull_c_[i]) code |= 1u << i;
        return code;
    }
};

}  // namespace navcore
