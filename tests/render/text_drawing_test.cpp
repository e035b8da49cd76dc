// Map text: the text matrix and pen arithmetic, the glyph blit and its
// clipping, cached bitmaps by angle step, emboldening and halo, placed
// glyphs, the highlight markers' texts and reference pictures of styled
// text.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "navcore/render/highlight_marker_texts.h"
#include "navcore/render/props_reader.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/text_drawing.h"
#include "text_canvas.h"

namespace {

using navcore::Font_descriptor;
using navcore::Font_manager;
using navcore::Rgba_colour;
using navcore::text_baseline;
using navcore::text_left;
using navcore::text_top;
using texttest::Canvas;

// Opaque white and black, the fixture's default text and halo colours.
const Rgba_colour white(255, 255, 255, 255);
const Rgba_colour black(0, 0, 0, 255);

// Members are built in order, so the program folder points at the build tree before the font
// manager is made and the font is fetched.
struct Text_fixture : ::testing::Test {
    texttest::Program_folder folder;
    Font_manager fonts;
    navcore::Shared_ptr<navcore::Font> font = fonts.get_font("", 0);
    Font_descriptor style(int32_t height, bool italic = false, bool bold = false, bool halo = false,
                          Rgba_colour colour = white, Rgba_colour halo_colour = black) {
        return Font_descriptor(font, height, colour, italic, bold, halo_colour, halo, 54);
    }
    // Pen coordinates are whole pixels when shift is 0; with shift 6, as later tests use, they are
    // in 1/64 pixel. Text is always left-aligned here.
    void draw(Canvas& c, std::string_view text, const Font_descriptor& fd, int32_t x, int32_t y, float angle = 0.0f,
              navcore::Vertical_text_origin origin = text_top, int shift = 0) {
        const int32_t pen[2] = {x, y};
        navcore::draw_text(text, fonts, fd, pen, angle, origin, text_left, c.buffer, shift);
    }
};

TEST(TextMatrix, RotationAndSlant) {
    struct Row {
        float angle;
        bool italic;
        FT_Fixed xx, xy, yx, yy;
    } rows[] = {
        {0.0f, false, 65536, 0, 0, 65536},
        {0.0f, true, 65536, 17560, 0, 65536},
        // sin of the float nearest pi/2 is just below 1: truncated, 65535.
        {float(std::numbers::pi / 2), false, 0, -65535, 65535, 0},
        {float(std::numbers::pi / 2), true, 0, -65535, 65535, 17559},
    };
    // The matrix is 16.16 fixed point, where 65536 is 1. Italic adds a shear of 17560 / 65536,
    // about 0.268. Turned a quarter, that shear moves to yy and, scaled by the sine just below 1,
    // truncates to 17559.
    for (const auto& r : rows) {
        FT_Matrix m = navcore::text_matrix(r.angle, r.italic);
        EXPECT_EQ(m.xx, r.xx) << r.angle << r.italic;
        EXPECT_EQ(m.xy, r.xy) << r.angle << r.italic;
        EXPECT_EQ(m.yx, r.yx) << r.angle << r.italic;
        EXPECT_EQ(m.yy, r.yy) << r.angle << r.italic;
    }
}

TEST(TextMatrix, PenPartsBinsAndAngleSteps) {
    struct Split {
        int32_t p, whole, fraction, bin;
    } splits[] = {{-70, -1, -6, 0}, {70, 1, 6, 0}, {-64, -1, 0, 0}, {-120, -1, -56, -3}, {56, 0, 56, 4}, {0, 0, 0, 0}};
    // Pens are in 1/64 pixel and split toward zero, with the fraction keeping the sign: -120 is -1
    // whole and -56. Bins are quarter pixels of 16, rounded: 56 → 4, -56 → -3, ±6 → 0.
    for (const auto& s : splits) {
        auto part = navcore::split_pen_coordinate(s.p);
        EXPECT_EQ(part.whole, s.whole) << s.p;
        EXPECT_EQ(part.fraction, s.fraction) << s.p;
        EXPECT_EQ(navcore::subpixel_bin(part.fraction), s.bin) << s.p;
    }
    // Angles up to 0.05 share step 0, and 0.07 is step 1.
    EXPECT_EQ(navcore::angle_step(0.01f), 0);
    EXPECT_EQ(navcore::angle_step(0.05f), 0);
    EXPECT_EQ(navcore::angle_step(0.07f), 1);
}

TEST(GlyphBlit, CoverageBlendsAsRgb565) {
    struct Row {
        uint8_t cover;
        Rgba_colour colour;
        uint16_t before, after;
    } rows[] = {
        {255, Rgba_colour(0x12, 0x34, 0x56, 255), 0xFFFF, uint16_t(((0x12 & 0xF8) << 8) | ((0x34 & 0xFC) << 3) | (0x56 >> 3))},
        {0, white, 0x1234, 0x1234},
        {127, white, 0x0000, 0x7BEF},
        {255, Rgba_colour(0, 0, 0, 0), 0x1234, 0x1234},  // transparent: alpha 0 blends to the pixel
    };
    // Full coverage with an opaque colour stores the colour's top 5, 6 and 5 bits. Coverage 0 or
    // alpha 0 leaves the pixel as it was, and coverage 127 of white on black gives 0x7BEF, about
    // half of each channel.
    for (const auto& r : rows) {
        Canvas c(1, 1, r.before);
        uint8_t cover = r.cover;
        FT_Bitmap bitmap{};
        bitmap.rows = 1;
        bitmap.width = 1;
        bitmap.pitch = 1;
        bitmap.buffer = &cover;
        navcore::blend_glyph_bitmap(c.buffer, r.colour, 0, 0, bitmap);
        EXPECT_EQ(c.at(0, 0), r.after) << int(r.cover);
    }
}

TEST(GlyphBlit, ClipsEachPixelAtItsOwnPlace) {
    // A 3 x 3 bitmap whose bottom row is {7, 8, 9} and top row {1, 2, 3},
    // stored top row first (positive pitch) and bottom row first (negative).
    uint8_t top_first[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    uint8_t bottom_first[9] = {7, 8, 9, 4, 5, 6, 1, 2, 3};
    struct Row {
        uint8_t* buffer;
        int pitch;
    } rows[] = {{top_first, 3}, {bottom_first, -3}};
    struct Place {
        int x, y;
    } places[] = {{-1, -1}, {2, 2}, {-2, 3}, {0, 0}, {-3, 0}, {4, 4}};
    // Both rows describe the same picture, so each must land the same way; the places put the
    // bitmap partly or wholly outside the 4 x 4 target.
    for (const auto& r : rows) {
        for (const auto& p : places) {
            FT_Bitmap bitmap{};
            bitmap.rows = 3;
            bitmap.width = 3;
            bitmap.pitch = r.pitch;
            bitmap.buffer = r.buffer;
            Canvas c(4, 4, 0);
            // Coverage c with opaque white gives alpha c: the blue channel
            // tells which coverage landed on a pixel.
            navcore::blend_glyph_bitmap(c.buffer, white, p.x, p.y, bitmap);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    const int bx = x - p.x, by = y - p.y;  // by counts up from the bitmap's bottom row
                    uint16_t expected = 0;
                    if (bx >= 0 && bx < 3 && by >= 0 && by < 3) {
                        const unsigned cover = top_first[(2 - by) * 3 + bx];
                        // For example, the bottom-right coverage 9 gives alpha (10 × 255) >> 8 = 9
                        // and blue (255 × 9) >> 11 = 1, while coverage 1 gives blue 0.
                        const unsigned alpha = ((cover + 1) * 255) >> 8;
                        expected = uint16_t(((255 * alpha) >> 11));
                    }
                    EXPECT_EQ(c.at(x, y) & 0x1F, expected) << p.x << "," << p.y << " at " << x << "," << y;
                }
        }
    }
}

TEST_F(Text_fixture, EmptyTextDrawsNothing) {
    Canvas c(32, 32, 0x1111);
    // Even a bold, haloed style must draw no pixel and cache no glyph bitmap when there is no
    // text.
    draw(c, "", style(12, false, true, true), 4, 20);
    EXPECT_EQ(c.count_not(0x1111), 0u);
    EXPECT_EQ(fonts.bitmap_glyph_count(), 0u);
}

TEST_F(Text_fixture, TopOriginPutsTheBaselineBelowThePen) {
    const Font_descriptor fd = style(12);
    // The offset is in 1/64 pixel, so -648 is 10.125 pixels.
    const FT_Vector offset = navcore::text_origin_offset(fd, navcore::text_matrix(0.0f, false), text_top);
    EXPECT_EQ(offset.x, 0);
    EXPECT_EQ(offset.y, -648);
    // Drawn with text_top, the glyph lies 9 rows (not 10) lower than with
    // text_baseline at the same pen.
    Canvas top(40, 40), base(40, 40);
    draw(top, "H", fd, 10, 25, 0.0f, text_top);
    draw(base, "H", fd, 10, 25, 0.0f, text_baseline);
    ASSERT_GT(base.count_not(0), 10u);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // Row 0 is at the bottom, so row y of the top-origin picture matches row y + 9 of the
            // baseline picture.
            const uint16_t expected = y + 9 < 40 ? base.at(x, y + 9) : 0;
            ASSERT_EQ(top.at(x, y), expected) << x << "," << y;
        }
}

TEST_F(Text_fixture, GlyphsCutByTheTargetEdgeKeepTheirPixels) {
    // The same text drawn 20 pixels further left and lower into a small
    // target shows the big target's pixels, each at its own place.
    const Font_descriptor fd = style(16, false, true, true);
    Canvas big(60, 60), small(40, 40);
    draw(big, "Wg", fd, 17, 32);
    // The two pens differ by 20 pixels on each axis, so the comparison holds only if clipping cuts
    // pixels without moving them.
    draw(small, "Wg", fd, -3, 12);
    ASSERT_GT(small.count_not(0), 20u);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(small.at(x, y), big.at(x + 20, y + 20)) << x << "," << y;
    // And pixels drawn partly outside are not lost from the big picture.
    size_t outside = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            if ((x < 20 || y < 20) && big.at(x, y) != 0) ++outside;
    EXPECT_GT(outside, 0u);
}

TEST_F(Text_fixture, NearbyAnglesShareOneBitmap) {
    Canvas c(40, 40);
    const Font_descriptor fd = style(12);
    // Bitmaps are cached per angle step and subpixel bin: 0.01 and 0.05 share step 0, and 0.07
    // makes a second bitmap.
    draw(c, "A", fd, 10, 30, 0.01f);
    EXPECT_EQ(fonts.bitmap_glyph_count(), 1u);
    draw(c, "A", fd, 10, 30, 0.05f);
    EXPECT_EQ(fonts.bitmap_glyph_count(), 1u);
    draw(c, "A", fd, 10, 30, 0.07f);
    EXPECT_EQ(fonts.bitmap_glyph_count(), 2u);
    // A pen a quarter pixel further is another bin; 1/64 pixel further is not.
    const int32_t x = 10 * 64, y = 30 * 64;
    // With shift 6, +1 is a fraction of 1, still bin 0 like the earlier draws; +16 is bin 1 and
    // makes a third bitmap.
    draw(c, "A", fd, x + 1, y, 0.0f, text_top, 6);
    EXPECT_EQ(fonts.bitmap_glyph_count(), 2u);
    draw(c, "A", fd, x + 16, y, 0.0f, text_top, 6);
    EXPECT_EQ(fonts.bitmap_glyph_count(), 3u);
}

TEST_F(Text_fixture, HaloAndBoldGrowTheOutline) {
    fonts.set_legend_strengths(100, 600);
    const int32_t unit = fonts.get_embolden_strength(*font, 12);
    struct Row {
        bool bold, halo;
        int64_t strength, shift;
    } rows[] = {
        {true, true, 7 * unit, 6 * unit},
        {false, true, 6 * unit, 6 * unit},
        {true, false, unit, 0},
        {false, false, 0, 0},
    };
    // In these rows bold adds one unit of strength and no shift, and halo adds six units to both,
    // matching 600 / 100 from the strengths set above.
    for (const auto& r : rows) {
        auto g = navcore::glyph_outline_growth(fonts, style(12, false, r.bold), unit, r.halo);
        EXPECT_EQ(g.strength, r.strength) << r.bold << r.halo;
        EXPECT_EQ(g.shift, r.shift) << r.bold << r.halo;
    }
    // No strengths at all: nothing to grow or move (no division by zero).
    fonts.set_legend_strengths(0, 0);
    auto none = navcore::glyph_outline_growth(fonts, style(12), unit, true);
    EXPECT_EQ(none.strength, 0);
    EXPECT_EQ(none.shift, 0);

    // Drawn: the halo reaches past the glyph on every side, and bold covers
    // more than plain.
    fonts.set_legend_strengths(100, 600);
    Canvas plain(40, 40), bold(40, 40), halo(40, 40, 0);
    draw(plain, "I", style(12), 15, 30);
    draw(bold, "I", style(12, false, true), 15, 30);
    // Transparent text with a white halo leaves only the halo visible, so its extent can be
    // compared with the plain glyph's.
    draw(halo, "I", style(12, false, false, true, Rgba_colour(0, 0, 0, 0), white), 15, 30);
    EXPECT_GT(bold.count_not(0), plain.count_not(0));
    auto box = [](const Canvas& c) {
        // The sentinels 99 and -1 lie outside any 40-pixel canvas, so the first lit pixel sets
        // each bound.
        int x0 = 99, x1 = -1, y0 = 99, y1 = -1;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (c.at(x, y) != 0) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        return std::array<int, 4>{x0, y0, x1, y1};
    };
    const auto g = box(plain), h = box(halo);
    EXPECT_LT(h[0], g[0]);
    EXPECT_LT(h[1], g[1]);
    EXPECT_GT(h[2], g[2]);
    EXPECT_GT(h[3], g[3]);
}

TEST_F(Text_fixture, PlacedGlyphsDrawAtTheirOwnPositionsAndAngles) {
    const Font_descriptor fd = style(14, false, false, true);
    // Two lists of glyphs, each glyph with its own pen in 1/64 pixel, angle, code point and style;
    // the returned count covers both lists.
    navcore::Placed_glyph_lists placed(2);
    placed[0].push_back({10 * 64 + 20, 50 * 64, 0.0f, 'K', &fd});
    placed[0].push_back({30 * 64, 40 * 64 + 7, 0.6f, 0x0416, &fd});
    placed[1].push_back({50 * 64, 20 * 64, 1.5707964f, 'z', &fd});
    Canvas by_placement(80, 60), by_hand(80, 60);
    EXPECT_EQ(navcore::draw_placed_glyphs(fonts, by_placement.buffer, placed), 3);
    // Drawing each glyph alone with the same pen, angle and shift 6 must give identical pixels.
    draw(by_hand, "K", fd, 10 * 64 + 20, 50 * 64, 0.0f, text_top, 6);
    draw(by_hand, "\xD0\x96", fd, 30 * 64, 40 * 64 + 7, 0.6f, text_top, 6);
    draw(by_hand, "z", fd, 50 * 64, 20 * 64, 1.5707964f, text_top, 6);
    EXPECT_EQ(by_placement.pixels, by_hand.pixels);
    EXPECT_GT(by_placement.count_not(0), 50u);

    // A glyph with no style fails an assertion.
    placed[1].push_back({0, 0, 0.0f, 'x', nullptr});
    EXPECT_THROW(navcore::draw_placed_glyphs(fonts, by_placement.buffer, placed), navcore::E_assertion_failed);
}

TEST(HighlightMarkerTexts, DrawnWithTheirTopLeftAtTheMarkersScreenPoint) {
    texttest::Program_folder folder;
    navcore::Product_props props;
    navcore::Render_manager rm(&props);
    Canvas picture(120, 80), expected(120, 80);
    rm.set_target_buffer(&picture.buffer);
    navcore::Map_to_screen_transform t;
    t.sx = 0.5, t.sy = 0.25, t.tx = 10.2, t.ty = 20.7;
    // The second marker has empty text and adds no pixels, since the expected picture draws only
    // "Stop".
    rm.highlight_markers_list.append({100, 160, navcore::String("Stop")});
    rm.highlight_markers_list.append({0, 0, navcore::String()});
    int32_t point[2];
    ASSERT_TRUE(navcore::highlight_marker_screen_point(t, 100, 160, point));
    EXPECT_EQ(point[0], 60);  // 50 + 10.2 + 0.5
    EXPECT_EQ(point[1], 61);  // 40 + 20.7 + 0.5
    navcore::draw_highlight_marker_texts(rm, t);
    navcore::Font_manager fonts;
    const int32_t pen[2] = {60, 61};
    // A separate font manager reading the same program folder draws the expected picture with the
    // manager's opaque text style at the rounded point.
    navcore::draw_text("Stop", fonts, *rm.opaque_text_style, pen, 0.0f, text_top, text_left, expected.buffer, 0);
    EXPECT_EQ(picture.pixels, expected.pixels);
    EXPECT_GT(picture.count_not(0), 20u);

    // A perspective step moves the point after the affine part.
    t.has_perspective = true;
    t.perspective[6] = 5.0;  // x translation of the perspective matrix
    ASSERT_TRUE(navcore::highlight_marker_screen_point(t, 100, 160, point));
    // 50 + 10.2 + 5 + 0.5 = 65.7, truncated to 65.
    EXPECT_EQ(point[0], 65);
    // Beyond 32 bits: no point.
    t.sx = 1e12;
    // An sx of 1e12 puts x near 1e14, outside 32 bits, so no point is given.
    EXPECT_FALSE(navcore::highlight_marker_screen_point(t, 100, 160, point));
    // Detaches the picture's buffer, which is destroyed before the manager because it was declared
    // after it.
    rm.set_target_buffer(nullptr);
}

// Reference pictures: "Map 123" and "Карта" in regular, bold, italic and
// haloed styles, day and night colours, upright and turned a quarter.
TEST_F(Text_fixture, ReferencePictures) {
    struct Scheme {
        const char* name;
        uint16_t background;
        Rgba_colour text, halo;
    } schemes[] = {
        {"day", 0xAE9E, Rgba_colour(40, 40, 40, 255), Rgba_colour(255, 255, 255, 255)},
        {"night", 0x1989, Rgba_colour(225, 225, 215, 255), Rgba_colour(20, 22, 28, 255)},
    };
    struct Style {
        bool italic, bold, halo;
    } styles[] = {{false, false, false}, {false, true, false}, {true, false, false}, {false, false, true}};
    const char* texts[] = {"Map 123", "\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0"};
    for (const auto& scheme : schemes) {
        for (int turned = 0; turned < 2; ++turned) {
            // Upright, the two texts sit at x 8 and 128, with the styles stacked 28 rows apart
            // down from the top (row 0 is the bottom). Turned, all eight texts lie in columns 28
            // pixels apart near the bottom.
            Canvas c(240, 120, scheme.background);
            for (int s = 0; s < 4; ++s)
                for (int t = 0; t < 2; ++t) {
                    const Font_descriptor fd(font, 14, scheme.text, styles[s].italic, styles[s].bold, scheme.halo,
                                             styles[s].halo, 54);
                    if (!turned)
                        draw(c, texts[t], fd, 8 + 120 * t, 112 - 28 * s);
                    else
                        draw(c, texts[t], fd, 8 + 28 * (s + 4 * t), 8, float(std::numbers::pi / 2));
                }
            const std::string name = std::string("text_") + scheme.name + (turned ? "_quarter" : "_upright");
            // Anti-aliasing may differ between FreeType versions: a looser
            // bound than the geometry pictures.
            EXPECT_TRUE(graphtest::matchesReference(name, c.image(), 48, 0.01)) << name;
        }
    }
}

}  // namespace
