/*
 * Builds and tests label paths in 1/64-pixel legend space. A path keeps its points, one segment
 * per step with that segment's length, the total length and two corner points, and the builders
 * keep all of these in step. On top of that come offsets to either side, closed bands and glyph
 * boxes, segment and outline intersection, even-odd containment, arc-length lookup, and a parabola
 * fit that gives a line its curved shape. Path_walker caches its place so that rising arc lengths
 * are found without rescanning.
 */
#include "navcore/legendmgr/label_path.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "navcore/legendmgr/label_fixed.h"

namespace navcore {

namespace {

// A partial order: two points may be unordered, as when one is further left but higher.
bool le(Label_point p, Label_point q) { return p.x <= q.x && p.y <= q.y; }

Label_point add(Label_point p, Label_point v) { return {p.x + v.x, p.y + v.y}; }

}  // namespace

// The length is truncated and never below 1. For example, (0,0)–(3,4) gives 5. The squared length
// passes through float.
int32_t segment_length(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
    const double sq = static_cast<double>(static_cast<float>(dx * dx + dy * dy));
    const int32_t length = static_cast<int32_t>(std::sqrt(sq));
    return length == 0 ? 1 : length;
}

// These are not bounding-box corners. Two points are kept in path order, and longer paths move low
// only to a point no greater in both coordinates and high only to one no smaller in both. Fewer
// than two points give zero corners.
void Label_path::refresh_corners() {
    if (points.size() < 2) {
        low = high = Label_point{};
        return;
    }
    if (points.size() == 2) {
        low = points[0];
        high = points[1];
        return;
    }
    low = high = points[0];
    for (size_t i = 1; i < points.size(); ++i) {
        const Label_point p = points[i];
        if (le(p, low)) low = p;
        if (le(high, p)) high = p;
    }
}

Label_path path_from_points(const std::vector<Label_point>& points) {
    Label_path path;
    path.points = points;
    if (points.size() > 1) path.segments.reserve(points.size() - 1);
    for (size_t i = 1; i < points.size(); ++i) {
        path.segments.emplace_back(points[i - 1], points[i]);
        path.length += path.segments.back().length;
    }
    path.refresh_corners();
    return path;
}

// Refreshes the corners on each call, so adding n points one at a time costs O(n²).
void path_add_point(Label_path& path, Label_point p) {
    if (!path.points.empty()) {
        path.segments.emplace_back(path.points.back(), p);
        path.length += path.segments.back().length;
    }
    path.points.push_back(p);
    path.refresh_corners();
}

// Every candidate of a label is also laid out backwards: the segments are
// those of the path turned round, so their lengths (a square root each)
// are taken over rather than measured again.
Label_path reverse_path(const Label_path& path) {
    // When segments and points are out of step, the reversed path is rebuilt from its points.
    if (path.segments.size() + 1 != path.points.size()) {
        std::vector<Label_point> points(path.points.rbegin(), path.points.rend());
        return path_from_points(points);
    }
    Label_path reversed;
    reversed.points.assign(path.points.rbegin(), path.points.rend());
    reversed.segments.reserve(path.segments.size());
    for (auto it = path.segments.rbegin(); it != path.segments.rend(); ++it) {
        Label_segment s = *it;
        std::swap(s.x0, s.x1);
        std::swap(s.y0, s.y1);
        reversed.segments.push_back(s);
    }
    reversed.length = path.length;
    reversed.refresh_corners();
    return reversed;
}

// Offset of length about d, perpendicular to (dx, dy). For example, dx 3, dy 4, d 10: norm 5, m 6,
// t 8, giving (−8, 6) for side a and (8, −6) for side b. A zero vector is treated as dy = 1 so the
// norm is not zero, and a horizontal vector uses d for the y part.
Label_point side_normal(int32_t dx, int32_t dy, int32_t d, Label_side side) {
    const int64_t dyp = (dx == 0 && dy == 0) ? 1 : dy;
    const double norm = std::sqrt(static_cast<double>(static_cast<float>(int64_t(dx) * dx + dyp * dyp)));
    const int64_t m = static_cast<int64_t>(static_cast<double>(int64_t(dx) * d) / norm);
    const int64_t t = dx == 0 ? (dyp < 0 ? -int64_t(d) : int64_t(d)) : (dyp * m) / dx;
    const int64_t mp = dyp == 0 ? d : m;
    if (side == Label_side::a) return {static_cast<int32_t>(-t), static_cast<int32_t>(mp)};
    return {static_cast<int32_t>(t), static_cast<int32_t>(-mp)};
}

// A single segment is shifted by its own normal. Otherwise every output point is shifted by a
// joint, the unnormalised sum of two neighbouring normals. For example, a straight two-segment
// path moves by 2d.
Label_path offset_path(const Label_path& path, int32_t d, Label_side side) {
    const auto& segs = path.segments;
    if (path.points.size() < 2 || segs.empty()) return Label_path{};
    auto normal = [&](const Label_segment& s) { return side_normal(s.x1 - s.x0, s.y1 - s.y0, d, side); };
    std::vector<Label_point> points;
    points.reserve(segs.size() + 2);
    if (segs.size() == 1) {
        const Label_point n = normal(segs[0]);
        points.push_back(add({segs[0].x0, segs[0].y0}, n));
        points.push_back(add({segs[0].x1, segs[0].y1}, n));
        return path_from_points(points);
    }
    std::vector<Label_point> joints(segs.size() - 1);
    for (size_t k = 0; k + 1 < segs.size(); ++k) joints[k] = add(normal(segs[k]), normal(segs[k + 1]));
    points.push_back(add({segs[0].x0, segs[0].y0}, joints[0]));
    for (size_t k = 0; k + 1 < segs.size(); ++k) points.push_back(add({segs[k].x1, segs[k].y1}, joints[k]));
    points.push_back(add({segs.back().x1, segs.back().y1}, joints.back()));
    return path_from_points(points);
}

// b's points are appended last to first, so the joining segment runs from a's end to b's end.
Label_path append_reversed(const Label_path& a, const Label_path& b) {
    Label_path result = a;
    result.points.reserve(a.points.size() + b.points.size() + 1);
    for (auto it = b.points.rbegin(); it != b.points.rend(); ++it) path_add_point(result, *it);
    return result;
}

// Offsets the path by h − 2 on one side and h + 2 on the other, then closes the ring with its
// first point. For example, with height 20 and a single segment, the offsets are 8 and 12. A path
// of fewer than two points gives an empty band.
Label_path label_band(const Label_path& path, int32_t height) {
    const int32_t h = height / 2;
    Label_path band = append_reversed(offset_path(path, h - 2, Label_side::a), offset_path(path, h + 2, Label_side::b));
    if (!band.points.empty()) path_add_point(band, band.points.front());
    return band;
}

// A closed five-point rectangle of the given height, centred on the segment a–b.
Label_path glyph_box(Label_point a, Label_point b, int32_t height) {
    const Label_point n = side_normal(b.x - a.x, b.y - a.y, height / 2, Label_side::b);  // (t, -m')
    const Label_point back{-n.x, -n.y};
    return path_from_points({add(a, n), add(b, n), add(b, back), add(a, back), add(a, n)});
}

// Gives false only when one path's corners all lie at or below-left of the other's low corner;
// every other case is treated as a possible overlap.
bool corner_boxes_overlap(const Label_path& a, const Label_path& b) {
    if (le(a.low, b.low) && le(a.high, b.low) && le(a.low, b.high) && le(a.high, b.high)) return false;
    if (le(b.high, a.high) && le(b.low, a.high) && le(b.high, a.low) && le(b.low, a.low)) return false;
    return true;
}

// After a bounding-box reject, t and u are solved in 16.16 fixed point with endpoints included.
// Parallel and collinear segments report no crossing. The crossing point is interpolated along p
// and rounded.
bool segments_intersect(const Label_segment& p, const Label_segment& q, Label_point* at) {
    if (std::max(p.y0, p.y1) < std::min(q.y0, q.y1) || std::min(p.y0, p.y1) > std::max(q.y0, q.y1)) return false;
    if (std::max(p.x0, p.x1) < std::min(q.x0, q.x1) || std::min(p.x0, p.x1) > std::max(q.x0, q.x1)) return false;
    // Wide intermediates: coordinates of a few hundred pixels in 26.6
    // already overflow 32-bit products.
    using wide = __int128;
    const wide qdy = wide(q.y0) - q.y1, qdx = wide(q.x0) - q.x1;
    const wide pdx = wide(p.x1) - p.x0, pdy = wide(p.y1) - p.y0;
    const wide denom = qdy * pdx - pdy * qdx;
    if (denom == 0) return false;
    const wide t = (qdy * (wide(q.x0) - p.x0) - (wide(q.y0) - p.y0) * qdx) * 65536 / denom;
    const wide u = (pdx * (wide(q.y0) - p.y0) - pdy * (wide(q.x0) - p.x0)) * 65536 / denom;
    if (t < 0 || t > 65536 || u < 0 || u > 65536) return false;
    if (at) {
        const fixed tf = static_cast<fixed>(t);
        at->x = fixed_to_int(fixed(p.x0) * (fixed_one - tf) + fixed(p.x1) * tf);
        at->y = fixed_to_int(fixed(p.y0) * (fixed_one - tf) + fixed(p.y1) * tf);
    }
    return true;
}

bool paths_intersect(const Label_path& a, const Label_path& b) {
    if (!corner_boxes_overlap(a, b) || a.segments.empty()) return false;
    for (const Label_segment& s : a.segments)
        for (const Label_segment& r : b.segments)
            if (segments_intersect(s, r)) return true;
    return false;
}

// The outline's box spans every point; an empty path leaves the box at its default.
Label_outline outline_of(Label_path path) {
    Label_outline o;
    if (!path.points.empty()) {
        o.x0 = o.x1 = path.points[0].x;
        o.y0 = o.y1 = path.points[0].y;
    }
    for (const Label_point& p : path.points) {
        o.x0 = std::min(o.x0, p.x);
        o.y0 = std::min(o.y0, p.y);
        o.x1 = std::max(o.x1, p.x);
        o.y1 = std::max(o.y1, p.y);
    }
    o.path = std::move(path);
    return o;
}

namespace {

// Even-odd rule on the closed polygon of the path's points.
bool holds_point(const Label_path& polygon, Label_point p) {
    // Counts crossings of a rightward ray from p; edges with both ends on the same side of p.y are
    // skipped, which also skips horizontal edges.
    const auto& v = polygon.points;
    bool inside = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        if ((v[i].y > p.y) == (v[j].y > p.y)) continue;
        const double x = double(v[j].x - v[i].x) * double(p.y - v[i].y) / double(v[j].y - v[i].y) + v[i].x;
        if (double(p.x) < x) inside = !inside;
    }
    return inside;
}

}  // namespace

// The box test is inclusive; fewer than three points hold nothing.
bool outline_holds(const Label_outline& outline, Label_point p) {
    if (p.x < outline.x0 || p.x > outline.x1 || p.y < outline.y0 || p.y > outline.y1) return false;
    return outline.path.points.size() >= 3 && holds_point(outline.path, p);
}

// Boxes must touch and both outlines need three points. Any edge crossing is an overlap; otherwise
// one outline may lie wholly inside the other, which the first-point containment test catches.
bool outlines_overlap(const Label_outline& a, const Label_outline& b) {
    if (a.x1 < b.x0 || b.x1 < a.x0 || a.y1 < b.y0 || b.y1 < a.y0) return false;
    if (a.path.points.size() < 3 || b.path.points.size() < 3) return false;
    for (const Label_segment& s : a.path.segments)
        for (const Label_segment& r : b.path.segments)
            if (segments_intersect(s, r)) return true;
    return holds_point(b.path, a.path.points[0]) || holds_point(a.path, b.path.points[0]);
}

namespace {

// The point at arc length s along segment g, s clamped to its length.
Label_point point_on_segment(const Label_segment& g, int64_t s) {
    // Rounds to the nearest unit; a negative s is not clamped here and is left to the callers.
    if (s > g.length) s = g.length;
    const double t = double(s) / double(g.length);
    return {static_cast<int32_t>(std::lround(g.x0 + (double(g.x1) - g.x0) * t)),
            static_cast<int32_t>(std::lround(g.y0 + (double(g.y1) - g.y0) * t))};
}

}  // namespace

// A negative s counts as 0, and an s past the end stays on the last segment, clamped to its end.
// For example, with segments 10 and 20 and s = 15, the point lies 5 into the second segment.
Label_point point_along(const Label_path& path, int64_t s, size_t* segment) {
    const auto& segs = path.segments;
    if (segs.empty()) {
        if (segment) *segment = 0;
        return path.points.empty() ? Label_point{} : path.points[0];
    }
    size_t k = 0;
    if (s < 0) s = 0;
    while (k + 1 < segs.size() && s > segs[k].length) {
        s -= segs[k].length;
        ++k;
    }
    if (segment) *segment = k;
    return point_on_segment(segs[k], s);
}

// before_ holds the summed length of the segments ahead of k_. A shorter s than that restarts from
// the first segment, so nondecreasing lookups cost amortised constant time.
Label_point Path_walker::point_along(int64_t s, size_t* segment) {
    const auto& segs = path_.segments;
    if (segs.empty()) return navcore::point_along(path_, s, segment);
    if (s < 0) s = 0;
    // The segments behind k_ were passed by a length at most s: a longer
    // one passes them too.
    if (s < before_) k_ = 0, before_ = 0;
    s -= before_;
    while (k_ + 1 < segs.size() && s > segs[k_].length) {
        s -= segs[k_].length;
        before_ += segs[k_].length;
        ++k_;
    }
    if (segment) *segment = k_;
    return point_on_segment(segs[k_], s);
}

// Fits y = a·u² + b·u + c through the leftmost point, the mean of the interior points and the
// rightmost point, then samples it at five evenly spaced abscissae. For example, with w = 100,
// those are offsets 0, 25, 50, 75 and 100. It falls back to a straight left-to-right line for a
// zero width, a singular system or a rise of at least twice the width. fixdiv and fixmul may throw
// on extreme values.
Label_path shape_geographic(const Label_path& path) {
    const auto& pts = path.points;
    const size_t n = pts.size();
    if (n < 2) return Label_path{};
    if (n == 2) return path_from_points({pts.front(), pts.back()});
    Label_point left = pts[0], right = pts[0];
    for (const Label_point& p : pts) {
        if (p.x < left.x) left = p;
        if (p.x > right.x) right = p;
    }
    int64_t sx = 0, sy = 0;
    for (size_t i = 1; i + 1 < n; ++i) sx += pts[i].x, sy += pts[i].y;
    const Label_point mid{static_cast<int32_t>(sx / int64_t(n - 2)), static_cast<int32_t>(sy / int64_t(n - 2))};

    // The fit runs on abscissae scaled to 0..1 over the window (legend
    // space abscissae squared would leave the fixed-point range) and on
    // ordinates in 26.6 relative to the left point.
    const int64_t w = int64_t(right.x) - left.x;
    if (w == 0) return path_from_points({left, right});  // one abscissa: no parabola
    auto rel_x = [&](int64_t x) { return fixdiv(x - left.x, w); };
    auto rel_y = [&](const Label_point& p) { return static_cast<fixed>(int64_t(p.y) - left.y) * fixed_one; };
    const fixed x1 = rel_x(left.x), x2 = rel_x(mid.x), x3 = rel_x(right.x);
    const fixed y1 = rel_y(left), y2 = rel_y(mid), y3 = rel_y(right);
    const fixed q1 = fixmul(x1, x1), q2 = fixmul(x2, x2), q3 = fixmul(x3, x3);
    const fixed d = fixed_det3(q1, x1, fixed_one, q2, x2, fixed_one, q3, x3, fixed_one);
    if (d == 0) return path_from_points({left, right});
    const fixed da = fixed_det3(y1, x1, fixed_one, y2, x2, fixed_one, y3, x3, fixed_one);
    const fixed db = fixed_det3(q1, y1, fixed_one, q2, y2, fixed_one, q3, y3, fixed_one);
    const fixed dc = fixed_det3(q1, x1, y1, q2, x2, y2, q3, x3, y3);
    const fixed a = fixdiv(da, d), b = fixdiv(db, d), c = fixdiv(dc, d);

    // The steepness fallback is applied only after the fit has been solved.
    if (std::llabs(int64_t(right.y) - left.y) >= 2 * w) return path_from_points({left, right});
    const int64_t xs[5] = {left.x, left.x + w / 4, left.x + w / 2, left.x + (3 * w) / 4, left.x + w};
    std::vector<Label_point> out;
    out.reserve(5);
    for (int64_t x : xs) {
        const fixed u = rel_x(x);
        const fixed y = fixmul(a, fixmul(u, u)) + fixmul(b, u) + c;  // 26.6, relative to the left point
        // fixed_to_int rounds the 26.6 offset, which is added back to the left point's y.
        out.push_back({static_cast<int32_t>(x), static_cast<int32_t>(left.y + int64_t(fixed_to_int(y)))});
    }
    return path_from_points(out);
}

}  // namespace navcore
