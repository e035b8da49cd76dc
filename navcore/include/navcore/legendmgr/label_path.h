#pragma once
// Label geometry in legend space: 26.6 fixed-point pixels, x to the right
// and y counted from the top of the picture downward. A label path is a
// polyline with its segments, their lengths and two reference corners for
// a quick overlap test.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace navcore {

struct Label_point {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const Label_point&, const Label_point&) = default;
};

// The integer length of a segment, at least 1.
int32_t segment_length(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

struct Label_segment {
    Label_segment() = default;
    Label_segment(int32_t x0_, int32_t y0_, int32_t x1_, int32_t y1_)
        : x0(x0_), y0(y0_), x1(x1_), y1(y1_), length(segment_length(x0_, y0_, x1_, y1_)) {}
    Label_segment(Label_point a, Label_point b) : Label_segment(a.x, a.y, b.x, b.y) {}
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int32_t length = 1;
};

struct Label_path {
    std::vector<Label_point> points;
    std::vector<Label_segment> segments;  // segment k joins point k to k + 1
    // The extremes of the componentwise order along the walk (not the
    // bounding box): see refresh_corners.
    Label_point low;
    Label_point high;
    int32_t length = 0;  // sum of the segment lengths

    void refresh_corners();
};

enum class Label_side { a, b };

Label_path path_from_points(const std::vector<Label_point>& points);
void path_add_point(Label_path& path, Label_point p);
Label_path reverse_path(const Label_path& path);

// The normal of a segment (dx, dy) scaled to d on a side. For a segment
// running toward +x side A lies toward larger y (down the picture); a
// horizontal segment has the side A normal (0, d) whichever way it runs.
Label_point side_normal(int32_t dx, int32_t dy, int32_t d, Label_side side);
// The path moved sideways by d: at each joint by the sum of both segments'
// normals.
Label_path offset_path(const Label_path& path, int32_t d, Label_side side);
// `a` with the points of `b` appended last to first.
Label_path append_reversed(const Label_path& a, const Label_path& b);
// The closed band around a label path of legend height h: side A at
// h/2 - 2, side B at h/2 + 2.
Label_path label_band(const Label_path& path, int32_t height);
// The closed rectangle around the chord a -> b, height h: side B corners
// first, then side A.
Label_path glyph_box(Label_point a, Label_point b, int32_t height);

bool corner_boxes_overlap(const Label_path& a, const Label_path& b);
// Segments p0 -> p1 and q0 -> q1 meet (end points included); parallel and
// collinear ones never do. `at`, when given, receives the meeting point.
bool segments_intersect(const Label_segment& p, const Label_segment& q, Label_point* at = nullptr);
// Some segment of `a` crosses or touches some segment of `b`; containment
// alone is no intersection.
bool paths_intersect(const Label_path& a, const Label_path& b);

// The bounding box of a closed outline, kept with it so that the overlap
// tests of many labels reject far ones by four comparisons.
struct Label_outline {
    Label_path path;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
Label_outline outline_of(Label_path path);
// Two closed outlines overlap when their edges meet or one holds a point
// of the other: a small label wholly inside a large one overlaps it.
bool outlines_overlap(const Label_outline& a, const Label_outline& b);
// The point lies inside the closed outline (even-odd rule).
bool outline_holds(const Label_outline& outline, Label_point p);
// The point at arc length s along the path (clamped to its ends) and the
// index of the segment that holds it.
Label_point point_along(const Label_path& path, int64_t s, size_t* segment = nullptr);

// point_along for arc lengths that mostly grow, as a label's glyphs ask
// for them: each walk starts at the segment of the one before instead of
// the path's start (a long road's label would otherwise walk its path
// twice per glyph). A shorter length than the last walks from the start.
class Path_walker {
public:
    explicit Path_walker(const Label_path& path) : path_(path) {}
    Label_point point_along(int64_t s, size_t* segment = nullptr);

private:
    const Label_path& path_;
    size_t k_ = 0;
    int64_t before_ = 0;  // the length of the segments before k_
};

// A label window smoothed into the parabola through its leftmost point,
// the mean of its inner points and its rightmost point, sampled at five
// abscissae; the chord when that fails or is steeper than 2:1. Fixed-point
// range errors (std::range_error "fixmul"/"fixdiv") pass to the caller.
Label_path shape_geographic(const Label_path& path);

}  // namespace navcore
