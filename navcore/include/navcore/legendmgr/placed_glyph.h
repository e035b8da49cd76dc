#pragma once
// One glyph of a placed label, as the legend placement hands it to the
// glyph renderer: the pen at the glyph's top-left corner in 26.6 pixels of
// the render target (rows counting upward), the angle in radians
// counter-clockwise, the character and its text style.
#include <cstdint>
#include <vector>

namespace navcore {

struct Font_descriptor;

struct Placed_glyph {
    int32_t x = 0;
    int32_t y = 0;
    float angle = 0.0f;
    uint32_t code_point = 0;
    const Font_descriptor* fd = nullptr;
};

// A placement result: legends, each a list of glyphs in drawing order.
using Placed_glyph_lists = std::vector<std::vector<Placed_glyph>>;

}  // namespace navcore
