/*
 * Renders UTF-8 text with FreeType into a 16-bit buffer packed as 5-6-5 RGB. draw_text walks the
 * code points with a 26.6 pen, draws each glyph through draw_glyph (its halo first when the
 * descriptor asks for one) and moves the pen by the glyph's transformed advance. draw_glyph looks
 * the bitmap up in the Font_manager cache, keyed by font, height, angle step, style, halo and
 * subpixel bins; on a miss it emboldens, rotates and rasterises a copy of the outline and offers
 * it to the cache. blend_glyph_bitmap then alpha-blends the coverage bitmap, bottom row first.
 */
#include "navcore/render/text_drawing.h"

#include FT_OUTLINE_H
#include <utf8.h>

#include <cmath>

#include "navcore/assert.h"
#include "navcore/render/render_manager.h"
#include "platform/log.h"

namespace navcore {

namespace {

constexpr int32_t italic_slant = 17560;  // tan 15 degrees, 16.16

// FreeType calls of the glyph path log their error code before the
// assertion fails.
#define FT_CHECKED(call)                                                              \
    do {                                                                              \
        if (FT_Error ft_error_ = (call); ft_error_ != 0) {                            \
            platform::log_printf("FT_OK(): failed with code 0x%x", unsigned(ft_error_)); \
            navcore_assertion_failed("FT_OK(" #call ")", __FILE__, __LINE__);          \
        }                                                                             \
    } while (0)

// A bitmap made for a key the cache already held is the caller's to free.
struct Owned_glyph {
    FT_BitmapGlyph glyph = nullptr;
    ~Owned_glyph() { FT_Done_Glyph(reinterpret_cast<FT_Glyph>(glyph)); }
};

// Draws one glyph (or its halo) of a code point and returns the bitmap's
// advance, 16.16.
FT_Vector draw_glyph(Font_manager& fonts, const Font_descriptor& fd, uint32_t code_point, const FT_Matrix& matrix,
                     float angle, int32_t unit, Pen_part px, Pen_part py, const FT_Vector& origin, bool halo,
                     agg::rendering_buffer& target) {
    Bitmap_glyph entry;
    entry.font = fd.font.get();
    entry.char_code = code_point;
    entry.height = fd.height;
    entry.angle_step = angle_step(angle);
    entry.italic = fd.italic;
    entry.bold = fd.bold;
    entry.halo = halo;
    entry.subpixel_x = subpixel_bin(px.fraction);
    entry.subpixel_y = subpixel_bin(py.fraction);
    // Declared before the lookup so that a bitmap the cache refuses stays alive through the blend
    // below and is freed only on return.
    Owned_glyph spare;
    // On a hit find_bitmap_glyph fills entry.glyph; on a miss the bitmap is built from a copy,
    // leaving the glyph from get_glyph_image untouched.
    if (!fonts.find_bitmap_glyph(entry)) {
        const uint32_t glyph_index = fonts.get_glyph_index(*entry.font, code_point);
        FT_Glyph glyph = fonts.get_glyph_image(*entry.font, glyph_index, fd.height);
        FT_Glyph glyph_copy = nullptr;
        FT_CHECKED(FT_Glyph_Copy(glyph, &glyph_copy));
        const Outline_growth growth = glyph_outline_growth(fonts, fd, unit, halo);
        // The growth strength is doubled for FT_Outline_Embolden; only outline glyphs are
        // emboldened.
        if (growth.strength != 0 && glyph_copy->format == FT_GLYPH_FORMAT_OUTLINE)
            FT_Outline_Embolden(&reinterpret_cast<FT_OutlineGlyph>(glyph_copy)->outline,
                                static_cast<FT_Pos>(2 * growth.strength));
        // Moves the outline back by the growth shift along the rotated axes, then adds the pen's
        // 26.6 subpixel fraction so the cached bitmap already carries it.
        FT_Vector translation{-growth.shift, -growth.shift};
        FT_Vector_Transform(&translation, &matrix);
        translation.x += px.fraction;
        translation.y += py.fraction;
        FT_Matrix m = matrix;
        if (halo) {
            FT_Vector vs1 = translation;
            FT_CHECKED(FT_Glyph_Transform(glyph_copy, &m, &vs1));
        } else {
            FT_Vector vs = translation;
            FT_CHECKED(FT_Glyph_Transform(glyph_copy, &m, &vs));
        }
        // The final argument lets FreeType destroy the outline glyph and replace glyph_copy with
        // the bitmap.
        FT_Error err = FT_Glyph_To_Bitmap(&glyph_copy, fonts.render_mode, nullptr, 1);
        if (err) {
            FT_Done_Glyph(glyph_copy);
            platform::log_printf("FT_OK(): failed with code 0x%x", unsigned(err));
            navcore_assertion_failed("FT_OK(FT_Glyph_To_Bitmap(&glyph_copy, font_manager.render_mode, 0, true))",
                                     __FILE__, __LINE__);
        }
        entry.glyph = reinterpret_cast<FT_BitmapGlyph>(glyph_copy);
        // If the cache did not take the bitmap, spare frees it after it has been drawn.
        if (!fonts.add_bitmap_glyph(entry)) spare.glyph = entry.glyph;
    }
    const FT_BitmapGlyph bitmap = entry.glyph;
    // origin is 26.6; adding 32 before dividing by 64 rounds it to whole pixels. y is the bitmap's
    // bottom row, because the target's rows count upward.
    const int x = bitmap->left + (origin.x + 32) / 64 + px.whole;
    const int y = bitmap->top - static_cast<int>(bitmap->bitmap.rows) + (origin.y + 32) / 64 + py.whole;
    blend_glyph_bitmap(target, halo ? fd.draw_halo_colour : fd.draw_colour, x, y, bitmap->bitmap);
    // The advance is taken from the transformed glyph, in 16.16, so it already points along the
    // text angle.
    return bitmap->root.advance;
}

}  // namespace

// Rotation by angle in 16.16; with italic it is the rotation multiplied by a horizontal shear of
// italic_slant. Example: angle 0 with italic gives xx = yy = 65536, yx = 0, xy = 17560.
FT_Matrix text_matrix(float angle, bool italic) {
    const int32_t c = static_cast<int32_t>(std::cos(static_cast<double>(angle)) * 65536.0);
    const int32_t s = static_cast<int32_t>(std::sin(static_cast<double>(angle)) * 65536.0);
    FT_Matrix m;
    m.xx = c;
    m.yx = s;
    if (italic) {
        m.xy = static_cast<int32_t>(int64_t(c) * italic_slant / 65536) - s;
        m.yy = c + static_cast<int32_t>(int64_t(s) * italic_slant / 65536);
    } else {
        m.xy = -s;
        m.yy = c;
    }
    return m;
}

FT_Vector text_origin_offset(const Font_descriptor& fd, const FT_Matrix& matrix, Vertical_text_origin origin) {
    NAVCORE_ASSERT(origin != text_bottom);
    FT_Vector v{0, 0};
    // Only text_top moves the origin, by minus baseline_height times the font height, turned with
    // the text; any other allowed origin gives (0, 0).
    if (origin == text_top) {
        v.y = -static_cast<FT_Pos>(fd.baseline_height) * fd.height;
        FT_Vector_Transform(&v, &matrix);
    }
    return v;
}

Pen_part split_pen_coordinate(int32_t p) {
    // Splits a 26.6 value into whole pixels truncated toward zero and a fraction with p's sign, so
    // whole * 64 + fraction == p. Example: -100 gives -1 and -36, 100 gives 1 and 36. Negating as
    // unsigned keeps the most negative int32 defined.
    const int32_t fraction = p < 0 ? -static_cast<int32_t>((0u - static_cast<uint32_t>(p)) & 63u) : (p & 63);
    return {p / 64, fraction};
}

// Rounds a 26.6 fraction to sixteenths of a pixel: 0..63 map to bins 0..4, e.g. 36 gives 2;
// negative fractions map to 0..-3.
int32_t subpixel_bin(int32_t fraction) { return (fraction + 8) / 16; }

// Eighths of the angle, rounded for non-negative angles, e.g. 1.0 gives 8 and 0.2 gives 2;
// negative angles round toward zero after the added 0.5, e.g. -1.0 gives -7.
int32_t angle_step(float angle) { return static_cast<int32_t>(angle * 8.0f + 0.5f); }

Outline_growth glyph_outline_growth(const Font_manager& fonts, const Font_descriptor& fd, int32_t unit, bool halo) {
    Outline_growth g;
    // A halo grows by halo plus bold strength as a percentage of unit and is shifted back by the
    // halo's share of that growth. Example: halo_strength 10, bold_strength 5, bold, unit 64: h
    // 15, strength 9, shift 4·9·10/15 = 24, then 6.
    if (halo) {
        const uint32_t h = static_cast<uint32_t>(fonts.halo_strength) +
                           (fd.bold ? static_cast<uint32_t>(fonts.bold_strength) : 0u);
        const uint32_t e = h * static_cast<uint32_t>(unit) / 100u;
        g.strength = e;
        // A zero strength sum has no halo to move back.
        if (h != 0) g.shift = static_cast<int32_t>(4u * e * static_cast<uint32_t>(fonts.halo_strength) / h) / 4;
    } else if (fd.bold) {
        // Plain bold glyphs grow by bold_strength percent of unit and are not shifted.
        g.strength = fonts.bold_strength * unit / 100;
    }
    return g;
}

void draw_text(std::string_view text, Font_manager& fonts, const Font_descriptor& fd, const int32_t pen[2], float angle,
               Vertical_text_origin vertical, Horizontal_text_origin horizontal, agg::rendering_buffer& target,
               int coord_shift) {
    // pen has coord_shift fractional bits; shifting left by 6 - coord_shift turns it into 26.6,
    // e.g. coord_shift 0 multiplies by 64. The shift is done unsigned so negative pens stay
    // defined.
    NAVCORE_ASSERT(coord_shift <= 6);
    const FT_Matrix matrix = text_matrix(angle, fd.italic);
    int32_t x = static_cast<int32_t>(static_cast<uint32_t>(pen[0]) << (6 - coord_shift));
    int32_t y = static_cast<int32_t>(static_cast<uint32_t>(pen[1]) << (6 - coord_shift));
    NAVCORE_ASSERT(vertical != text_bottom);
    const FT_Vector origin = text_origin_offset(fd, matrix, vertical);
    // The assertions allow only left alignment and a non-bottom vertical origin;
    // draw_placed_glyphs always passes text_top and text_left.
    NAVCORE_ASSERT(horizontal == text_left);
    Font* px = fd.font.get();
    NAVCORE_ASSERT(px != 0);
    // unit is the font's embolden strength at this height; glyph_outline_growth takes percentages
    // of it.
    const int32_t unit = fonts.get_embolden_strength(*px, fd.height);

    auto it = text.begin();
    while (it != text.end()) {
        const uint32_t code_point = utf8::next(it, text.end());
        // Halo and glyph use the same pen split so they line up; the halo is drawn first so the
        // glyph lands on top of it.
        const Pen_part part_x = split_pen_coordinate(x), part_y = split_pen_coordinate(y);
        if (fd.halo) draw_glyph(fonts, fd, code_point, matrix, angle, unit, part_x, part_y, origin, true, target);
        const FT_Vector advance =
            draw_glyph(fonts, fd, code_point, matrix, angle, unit, part_x, part_y, origin, false, target);
        // The advance is 16.16; adding 512 and dividing by 1024 rounds it to the 26.6 pen.
        x += static_cast<int32_t>((advance.x + 512) / 1024);
        y += static_cast<int32_t>((advance.y + 512) / 1024);
    }
}

void blend_glyph_bitmap(agg::rendering_buffer& target, Rgba_colour colour, int x, int y, const FT_Bitmap& bitmap) {
    const int rows = static_cast<int>(bitmap.rows), width = static_cast<int>(bitmap.width);
    // An empty bitmap or one without a buffer draws nothing.
    if (rows <= 0 || width <= 0 || !bitmap.buffer) return;
    const int target_width = static_cast<int>(target.width()), target_height = static_cast<int>(target.height());
    // r counts rows upward from the bitmap's bottom: with positive pitch rows are stored top down,
    // so reading starts at the last row and steps back by pitch; with negative pitch buffer is
    // already the bottom row and subtracting pitch walks up.
    const uint8_t* bottom = bitmap.pitch > 0 ? bitmap.buffer + ptrdiff_t(rows - 1) * bitmap.pitch : bitmap.buffer;
    // Columns are clipped once against the target; rows below 0 are skipped and the loop stops at
    // the first row past the top.
    const int col_begin = std::max(0, -x), col_end = std::min(width, target_width - x);
    if (col_begin >= col_end) return;
    for (int r = 0; r < rows; ++r) {
        const int ty = y + r;
        if (ty < 0) continue;
        if (ty >= target_height) break;
        const uint8_t* src = bottom - ptrdiff_t(r) * bitmap.pitch;
        uint16_t* row = reinterpret_cast<uint16_t*>(target.row_ptr(ty));
        for (int c = col_begin; c < col_end; ++c) {
            uint16_t* dst = row + (x + c);
            const unsigned cover = src[c];
            if (cover == 0) continue;
            // Coverage times colour alpha over 256: cover 255 with alpha 255 gives 255 and is
            // written as the packed colour; cover 128 with alpha 255 gives 128.
            const unsigned alpha = ((cover + 1) * colour.a) >> 8;
            if (alpha == 255) {
                *dst = static_cast<uint16_t>(((colour.r & 0xF8) << 8) | ((colour.g & 0xFC) << 3) | (colour.b >> 3));
                continue;
            }
            const int p = *dst;
            // Unpacks the 5-6-5 pixel to 8-bit channels with their low bits zero.
            const int r8 = (p >> 8) & 0xF8, g8 = (p >> 3) & 0xFC, b8 = (p << 3) & 0xF8;
            // Each channel blends as old + (new - old) * a / 256, kept scaled by 256, so masking
            // or shifting the sum drops its top 5, 6 and 5 bits straight into place.
            const int a = static_cast<int>(alpha);
            *dst = static_cast<uint16_t>((((colour.r - r8) * a + (r8 << 8)) & 0xF800) |
                                           ((((colour.g - g8) * a + (g8 << 8)) >> 5) & 0x07E0) |
                                           (((colour.b - b8) * a + (b8 << 8)) >> 11));
        }
    }
}

float measure_legend_text(const Text_context& context, std::string_view text, const Font_descriptor& fd) {
    if (text.empty()) return 0.0f;
    uint32_t sum = 0;  // int32 with wrap-around
    auto it = text.begin();
    while (it != text.end()) {
        const uint32_t code_point = utf8::next(it, text.end());
        sum += static_cast<uint32_t>(context.font_manager->get_glyph_advance(*fd.font, fd.height, code_point));
    }
    // Advances are 26.6; multiplying by 1/64 gives pixels.
    return static_cast<float>(static_cast<int32_t>(sum)) * (1.0f / 64.0f);
}

int32_t draw_placed_glyphs(Font_manager& fonts, agg::rendering_buffer& target, const Placed_glyph_lists& glyphs) {
    int32_t drawn = 0;
    for (const auto& legend : glyphs) {
        for (const Placed_glyph& glyph : legend) {
            char text[8];
            // Each glyph is encoded to UTF-8 on its own and drawn as one-character text at its own
            // pen, which is already 26.6 (coord_shift 6), placed from its top.
            char* end = utf8::append(glyph.code_point, text);
            NAVCORE_ASSERT(glyph.fd);
            const int32_t pen[2] = {glyph.x, glyph.y};
            draw_text(std::string_view(text, size_t(end - text)), fonts, *glyph.fd, pen, glyph.angle, text_top,
                      text_left, target, 6);
            ++drawn;
        }
    }
    // Counts every glyph handed to draw_text.
    return drawn;
}

int32_t draw_placed_glyphs(Render_manager& rm, const Placed_glyph_lists& glyphs) {
    // A target buffer must be set, through set_target_buffer, before placed glyphs are drawn.
    NAVCORE_ASSERT(rm.target_buffer);
    return draw_placed_glyphs(rm.font_manager, *rm.target_buffer, glyphs);
}

}  // namespace navcore

#undef FT_CHECKED
