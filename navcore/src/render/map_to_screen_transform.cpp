/*
 * Maps points between map and screen coordinates with an affine matrix, followed, when
 * has_perspective is set, by a 3x3 perspective matrix that AGG builds from a rectangle and a
 * quadrilateral. screen_to_map runs the same two steps in reverse order. It therefore undoes
 * map_to_screen when called on the transform from inverse(), whose affine part and perspective are
 * both inverted. screen_rect_to_map bounds a screen rectangle in map units, and in_front_of_eye
 * tells on which side of the perspective's vanishing line a point falls.
 */
#include <agg_trans_perspective.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "navcore/render/viewport_info.h"

namespace navcore {

bool round_coordinate(double v, int32_t& out) {
    double r = std::trunc(v + 0.5);
    // NaN, infinities and values outside the int32 range are rejected before the cast, whose
    // result would otherwise be undefined.
    if (!std::isfinite(r) || r < static_cast<double>(std::numeric_limits<int32_t>::min()) ||
        r > static_cast<double>(std::numeric_limits<int32_t>::max()))
        return false;
    out = static_cast<int32_t>(r);
    return true;
}

void Map_to_screen_transform::recompute_scale() {
    // The square root of the absolute determinant is the mean factor by which lengths grow: sx =
    // sy = 2 with no shear gives 2.
    scale = std::sqrt(std::fabs(sx * sy - shx * shy));
}

void Map_to_screen_transform::apply_affine(double& x, double& y) const {
    // x0 keeps the old x because the new y still needs it.
    double x0 = x;
    x = sx * x0 + shx * y + tx;
    y = shy * x0 + sy * y + ty;
}

// Sends the rectangle (x1, y1, x2, y2) onto the four x,y corners in quad and stores the nine
// coefficients, which are written even when AGG reports failure.
bool perspective_rect_to_quad(const double rect[4], const double quad[8], double out[9]) {
    agg::trans_perspective t;
    bool ok = t.rect_to_quad(rect[0], rect[1], rect[2], rect[3], quad);
    t.store_to(out);
    return ok;
}

bool perspective_quad_to_rect(const double quad[8], const double rect[4], double out[9]) {
    agg::trans_perspective t;
    bool ok = t.quad_to_rect(quad, rect[0], rect[1], rect[2], rect[3]);
    t.store_to(out);
    return ok;
}

void Map_to_screen_transform::apply_perspective(double& x, double& y) const { apply_perspective_matrix(perspective, x, y); }

void apply_perspective_matrix(const double p[9], double& x, double& y) {
    // The coefficients are read in store_to's order: p[0..2] multiply x, p[3..5] multiply y,
    // p[6..8] are constants, and the third row of each gives the homogeneous divisor.
    double m = 1.0 / (p[2] * x + p[5] * y + p[8]);
    double x0 = x;
    x = m * (p[0] * x0 + p[3] * y + p[6]);
    y = m * (p[1] * x0 + p[4] * y + p[7]);
}

void Map_to_screen_transform::map_to_screen(double& x, double& y) const {
    apply_affine(x, y);
    if (has_perspective) apply_perspective(x, y);
}

void Map_to_screen_transform::screen_to_map(double& x, double& y) const {
    // The perspective comes first here because, on an inverted transform, it undoes the step that
    // map_to_screen applied last.
    if (has_perspective) apply_perspective(x, y);
    apply_affine(x, y);
}

bool Map_to_screen_transform::in_front_of_eye(double x, double y) const {
    if (!has_perspective) return true;
    // The perspective acts on affine output, so the point is moved into that space before its
    // divisor is taken.
    apply_affine(x, y);
    // The flat rectangle's middle is in view: a point is in front when its
    // divisor has the same sign.
    const double* p = perspective;
    const double mx = (flat_rect[0] + flat_rect[2]) / 2, my = (flat_rect[1] + flat_rect[3]) / 2;
    const double seen = p[2] * mx + p[5] * my + p[8];
    const double w = p[2] * x + p[5] * y + p[8];
    // A divisor of exactly zero on either side counts as not in front.
    return (seen > 0.0 && w > 0.0) || (seen < 0.0 && w < 0.0);
}

Map_to_screen_transform Map_to_screen_transform::inverse() const {
    if (!valid) return zero();
    Map_to_screen_transform r;
    // The 2x2 inverse swaps the diagonal, negates the shears and divides by the determinant, and
    // the translation becomes minus the inverse times t. For example, sx = sy = 2 with tx = 10
    // gives r.sx = 0.5 and r.tx = -5.
    double d = 1.0 / (sx * sy - shy * shx);
    r.sx = sy * d;
    r.shy = -shy * d;
    r.shx = -shx * d;
    r.sy = sx * d;
    r.tx = -r.sx * tx - r.shx * ty;
    r.ty = -r.shy * tx - r.sy * ty;
    r.recompute_scale();
    if (has_perspective) {
        std::copy(std::begin(flat_rect), std::end(flat_rect), r.flat_rect);
        std::copy(std::begin(quad), std::end(quad), r.quad);
        r.has_perspective = true;
        // The inverse perspective maps the quad back onto the flat rectangle; if AGG cannot build
        // it, the whole result becomes zero().
        if (!perspective_quad_to_rect(quad, flat_rect, r.perspective)) return zero();
    }
    return r;
}

bool Map_to_screen_transform::screen_rect_to_map(int32_t out[4], const int32_t rect[4], const Map_to_screen_transform& t) {
    if (!t.valid) return false;
    // All four corners are mapped because, under rotation or perspective, the image of the
    // rectangle is no longer axis-aligned; box is their minimum and maximum.
    const int32_t corners[4][2] = {{rect[0], rect[1]}, {rect[0], rect[3]}, {rect[2], rect[1]}, {rect[2], rect[3]}};
    int32_t box[4] = {};
    for (int i = 0; i < 4; ++i) {
        double x = corners[i][0], y = corners[i][1];
        t.screen_to_map(x, y);
        int32_t ix, iy;
        if (!round_coordinate(x, ix) || !round_coordinate(y, iy)) return false;
        // The first corner seeds all four bounds.
        if (i == 0 || ix < box[0]) box[0] = ix;
        if (i == 0 || iy < box[1]) box[1] = iy;
        if (i == 0 || ix > box[2]) box[2] = ix;
        if (i == 0 || iy > box[3]) box[3] = iy;
    }
    std::copy(box, box + 4, out);
    return true;
}

}  // namespace navcore
