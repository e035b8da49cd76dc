/*
 * Computes premultiplied colours and builds the font description a text style draws with; the
 * constructor keeps the given text and halo colours and stores a premultiplied draw copy of each
 * beside them.
 */
#include "navcore/render/font_descriptor.h"

#include <utility>

namespace navcore {

Rgba_colour premultiplied_colour(Rgba_colour c) {
    if (c.a == 255) return c;
    if (c.a == 0) return Rgba_colour(0, 0, 0, 0);
    // Scales each channel by alpha with a shift by 8, so (200, 100, 50, 128) gives (100, 50, 25,
    // 128).
    auto mul = [&](uint8_t channel) { return static_cast<uint8_t>((channel * c.a) >> 8); };
    return Rgba_colour(mul(c.r), mul(c.g), mul(c.b), c.a);
}

Font_descriptor::Font_descriptor(Shared_ptr<Font> font_, int32_t height_, Rgba_colour colour_, bool italic_,
                                 bool bold_, Rgba_colour halo_colour_, bool halo_, int32_t baseline_height_)
    : colour(colour_),
      halo_colour(halo_colour_),
      draw_colour(premultiplied_colour(colour_)),
      draw_halo_colour(premultiplied_colour(halo_colour_)),
      italic(italic_),
      bold(bold_),
      halo(halo_),
      font(std::move(font_)),
      height(height_),
      baseline_height(baseline_height_) {}

}  // namespace navcore
