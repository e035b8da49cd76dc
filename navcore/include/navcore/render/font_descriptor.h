#pragma once
// The text style of labels: colours as given and premultiplied for drawing,
// style flags, the font (shared), height in pixels and the baseline in 1/64
// of the height.
#include <cstdint>

#include "navcore/render/font_manager.h"
#include "navcore/render/prop_value.h"

namespace navcore {

// r, g and b times alpha (>> 8); unchanged at alpha 255, zero at alpha 0.
Rgba_colour premultiplied_colour(Rgba_colour colour);

struct Font_descriptor {
    Font_descriptor(Shared_ptr<Font> font, int32_t height, Rgba_colour colour, bool italic, bool bold,
                    Rgba_colour halo_colour, bool halo, int32_t baseline_height);

    Rgba_colour colour;
    Rgba_colour halo_colour;
    Rgba_colour draw_colour;
    Rgba_colour draw_halo_colour;
    bool italic;
    bool bold;
    bool halo;
    Shared_ptr<Font> font;
    int32_t height;
    int32_t baseline_height;
};

}  // namespace navcore
