#pragma once
// The viewport of a render manager and the two transforms between map and
// screen that it gives. The setters and the transform update belong to the
// render manager.
#include <cstdint>

#include "navcore/shared_ptr.h"

namespace navcore {

// An optional colour filter the map screen hands over with the viewport:
// style colours pass through it as floats in 0 .. 255/256.
class Viewport_colour_source {
public:
    virtual ~Viewport_colour_source() = default;
    virtual void filter_colour(float& r, float& g, float& b, float& a) = 0;
};

struct Viewport_info {
    float map_angle = 0.0f;
    float screen_angle = 0.0f;
    float map_scale_x = 0.0f;  // map units per pixel; both set together
    float map_scale_y = 0.0f;
    float display_scale = 0.0f;  // N of 1:N
    bool display_scale_frozen = false;
    int32_t rect[4] = {};             // x0, y0, x1, y1 pixels
    int32_t reference_point[2] = {};  // px, py
    float perspective_angle = 1.0471976f;  // pi/3
    float field_of_view = 1.3089969f;      // 5 pi/12
    float visible_depth = 5.0f;
    int32_t anchor_screen[2] = {};
    int32_t anchor_map[2] = {};
    Shared_ptr<Viewport_colour_source> source;
};

// A float coordinate as a pixel or map unit: add 0.5 and truncate toward
// zero (2.5 -> 3, -2.2 -> -1, -2.7 -> -2). False, with `out` untouched, for
// values that are not finite or fall outside 32 bits.
bool round_coordinate(double v, int32_t& out);

// Perspective steps between a rectangle (x0, y0, x1, y1; corners taken as
// x0 y0, x1 y0, x1 y1, x0 y1) and a quadrilateral of four corners, in AGG's
// trans_perspective order (see below). False when the figure is degenerate.
bool perspective_rect_to_quad(const double rect[4], const double quad[8], double out[9]);
bool perspective_quad_to_rect(const double quad[8], const double rect[4], double out[9]);
void apply_perspective_matrix(const double m[9], double& x, double& y);

// The affine part and an optional perspective step. The coefficients are
// kept in double: map units reach 2^31, where single precision would move
// the picture by whole pixels.
struct Map_to_screen_transform {
    // x' = sx x + shx y + tx, y' = shy x + sy y + ty
    double sx = 1.0, shy = 0.0, shx = 0.0, sy = 1.0, tx = 0.0, ty = 0.0;
    double scale = 1.0;  // sqrt|sx sy - shx shy|
    // The perspective step (AGG's trans_perspective order: sx, shy, w0,
    // shx, sy, w1, tx, ty, w2); identity.
    double perspective[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    double flat_rect[4] = {};
    double quad[8] = {};
    bool has_perspective = false;
    // False when the transform cannot convert: a zero or non-finite map
    // scale, or a perspective step that could not be built. Such a
    // transform holds only zeros, and nothing is drawn through it.
    bool valid = true;
    int32_t subpixel_scale = 256;

    // All six affine coefficients 0 (the screen-to-map transform before the
    // first update); not valid.
    static Map_to_screen_transform zero() {
        Map_to_screen_transform t;
        t.sx = t.sy = 0.0;
        t.scale = 0.0;
        t.valid = false;
        return t;
    }

    void recompute_scale();
    void apply_affine(double& x, double& y) const;
    void apply_perspective(double& x, double& y) const;
    // Map to screen: affine, then perspective when set.
    void map_to_screen(double& x, double& y) const;
    // Screen to map: perspective when set, then affine.
    void screen_to_map(double& x, double& y) const;
    // False for a map point behind the eye of a perspective view: the
    // perspective step would mirror it onto the screen above the horizon.
    bool in_front_of_eye(double x, double y) const;
    // The screen-to-map transform of a map-to-screen one (and the reverse
    // for the affine part): the same flat rectangle and quadrilateral, the
    // perspective step from the quadrilateral back onto the rectangle. An
    // invalid transform gives an invalid one.
    Map_to_screen_transform inverse() const;

    // The bounding box (x0 <= x1, y0 <= y1) of the rectangle's four
    // corners through a screen-to-map transform, each coordinate rounded.
    // False when the transform is invalid or a corner cannot be converted.
    static bool screen_rect_to_map(int32_t out[4], const int32_t rect[4], const Map_to_screen_transform& t);
};

// The render buffer's pixels as the map view's screen coordinates and back
// (the map view owns that conversion; a view that shows the buffer as it
// stands is the identity).
class Map_view_pixels {
public:
    virtual ~Map_view_pixels() = default;
    virtual void buffer_to_screen(int32_t bx, int32_t by, int32_t& sx, int32_t& sy) const = 0;
    virtual void screen_to_buffer(int32_t sx, int32_t sy, float& bx, float& by) const = 0;
};

class Identity_map_view : public Map_view_pixels {
public:
    void buffer_to_screen(int32_t bx, int32_t by, int32_t& sx, int32_t& sy) const override {
        sx = bx;
        sy = by;
    }
    void screen_to_buffer(int32_t sx, int32_t sy, float& bx, float& by) const override {
        bx = static_cast<float>(sx);
        by = static_cast<float>(sy);
    }
};

}  // namespace navcore
