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

struct Map_to_screen_transform {
    // x' = sx x + shx y + tx, y' = shy x + sy y + ty
    float sx = 1.0f, shy = 0.0f, shx = 0.0f, sy = 1.0f, tx = 0.0f, ty = 0.0f;
    float scale = 1.0f;  // sqrt|sx sy - shx shy|
    // The perspective step (AGG's trans_perspective order: sx, shy, w0,
    // shx, sy, w1, tx, ty, w2); identity.
    float perspective[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    float flat_rect[4] = {};
    float quad[8] = {};
    bool has_perspective = false;
    int32_t subpixel_scale = 256;

    // All six affine coefficients 0 (the screen-to-map transform before the
    // first update).
    static Map_to_screen_transform zero() {
        Map_to_screen_transform t;
        t.sx = t.sy = 0.0f;
        t.scale = 0.0f;
        return t;
    }
};

}  // namespace navcore
