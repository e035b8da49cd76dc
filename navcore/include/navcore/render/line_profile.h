#pragma once
// Line profiles of the anti-aliased outline renderer, cached by the render
// manager per half pixel of width for its whole life.
#include <agg_renderer_outline_aa.h>

#include <cstdint>

namespace navcore {

class Render_manager;
struct Display_mode_packet;

// A profile keeps the width and the gamma of the request that made it:
// later requests of the same key get it as it is. Its table is made no
// wider than max_profile_width (navcore/render/outline_width_limit.h).
class Line_profile : public agg::line_profile_aa {
public:
    // gamma <= 0: the identity.
    Line_profile(float width, float gamma);

    float requested_width;
    float gamma_value;
    uint8_t gamma_table[256];  // round(255 (i / 255)^gamma)
};

// The cache key of a width: (int)(width * 2 + 0.5) in float arithmetic.
int32_t line_profile_key(float width);
// The profile of `width` from the render manager's cache, made with the
// packet's gamma ("Enable gamma correction", "Gamma value") on a miss.
Line_profile* get_line_profile(Render_manager& rm, float width, const Display_mode_packet* packet);

}  // namespace navcore
