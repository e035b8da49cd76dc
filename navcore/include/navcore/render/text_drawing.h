#pragma once
// Map text drawn glyph by glyph into an RGB565 render target: rotated,
// slanted, emboldened and haloed glyph bitmaps from the font manager's
// bitmap cache, blended with integer arithmetic. Pen positions are 26.6
// inside; the pen's y, the outlines' y and the target's rows all count
// upward.
#include <agg_rendering_buffer.h>

#include <cstdint>
#include <string_view>

#include "navcore/legendmgr/placed_glyph.h"
#include "navcore/render/font_descriptor.h"
#include "navcore/render/font_manager.h"

namespace navcore {

class Render_manager;
struct Text_context;

// What the pen's y means.
enum Vertical_text_origin { text_top = 0, text_baseline = 1, text_bottom = 2 };
// What the pen's x means; only the left end is supported.
enum Horizontal_text_origin { text_left = 0 };

// The 16.16 text matrix {xx, xy, yx, yy}: a rotation by `angle`, slanted
// by tan 15 degrees in italic.
FT_Matrix text_matrix(float angle, bool italic);
// Where the glyphs sit relative to the pen (26.6): for text_top the
// baseline lies the style's baseline height below the pen.
FT_Vector text_origin_offset(const Font_descriptor& fd, const FT_Matrix& matrix, Vertical_text_origin origin);

// A 26.6 pen coordinate split into whole pixels (truncated toward zero) and
// the remaining 1/64 pixels (with the coordinate's sign).
struct Pen_part {
    int32_t whole;
    int32_t fraction;
};
Pen_part split_pen_coordinate(int32_t p);
// The quarter-pixel bin of a fractional pen part: -3 .. 4.
int32_t subpixel_bin(int32_t fraction);
// The angle in steps of 1/8 radian that keys cached bitmaps.
int32_t angle_step(float angle);

// How far a glyph outline grows (26.6, each side) and, for the halo, how far
// it is moved back so that it reaches past the glyph on every side.
struct Outline_growth {
    int64_t strength = 0;
    int64_t shift = 0;
};
Outline_growth glyph_outline_growth(const Font_manager& fonts, const Font_descriptor& fd, int32_t unit, bool halo);

// Draws UTF-8 text with the pen at {x, y} in units of 1/2^coord_shift
// pixel. Invalid UTF-8 throws utf8-cpp's exceptions; what was drawn stays.
void draw_text(std::string_view text, Font_manager& fonts, const Font_descriptor& fd, const int32_t pen[2], float angle,
               Vertical_text_origin vertical, Horizontal_text_origin horizontal, agg::rendering_buffer& target,
               int coord_shift);

// Blends an 8-bit coverage bitmap in one colour (channels premultiplied)
// with its bottom row on target row y and its left column on column x,
// clipped to the target.
void blend_glyph_bitmap(agg::rendering_buffer& target, Rgba_colour colour, int x, int y, const FT_Bitmap& bitmap);

// The width of a legend's text in pixels: the sum of its advances.
float measure_legend_text(const Text_context& context, std::string_view text, const Font_descriptor& fd);

// Draws every glyph of a placement result at its own position and angle;
// the number of glyphs drawn.
int32_t draw_placed_glyphs(Render_manager& rm, const Placed_glyph_lists& glyphs);
// Same, into a target with a font manager of the caller's.
int32_t draw_placed_glyphs(Font_manager& fonts, agg::rendering_buffer& target, const Placed_glyph_lists& glyphs);

}  // namespace navcore
