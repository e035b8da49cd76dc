/*
 * Draws a line of UTF-8 text in a picture's bottom-right corner with FreeType, using the first
 * candidate font that opens. The text is measured to size a pale band, the band is blended over
 * the picture, and each rendered glyph is blended over it in dark gray, clipped to the picture.
 */
#include "map_draw/copyright_stamp.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <filesystem>

#include "platform/paths.h"

namespace map_draw {
namespace {

// Code points of UTF-8 text; a broken sequence ends it.
std::vector<uint32_t> codePoints(const std::string& s) {
    // Lead byte 0xC3 gives one extra byte and mask 0x1F, so 0xC3 0xA9 gives 3 << 6 | 0x29 = 0xE9.
    // A sequence running past the end stops the loop.
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        const uint8_t c = uint8_t(s[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + size_t(extra) >= s.size()) break;
        uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) cp = cp << 6 | (uint8_t(s[i + size_t(k)]) & 0x3F);
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

// Mixes one RGB pixel toward the colour by alpha out of 255: 0 keeps it, 255 replaces it. The
// fourth byte is untouched.
void blend(uint8_t* px, uint8_t r, uint8_t g, uint8_t b, unsigned alpha) {
    px[0] = uint8_t((px[0] * (255 - alpha) + r * alpha) / 255);
    px[1] = uint8_t((px[1] * (255 - alpha) + g * alpha) / 255);
    px[2] = uint8_t((px[2] * (255 - alpha) + b * alpha) / 255);
}

}  // namespace

bool stampCopyright(std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, const std::string& utf8) {
    namespace fs = std::filesystem;
    const std::string candidates[] = {(fs::path(platform::app_directory()) / "fonts" / "DejaVuSans.ttf").string(),
                                      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    FT_Face face = nullptr;
    for (const std::string& file : candidates)
        if (FT_New_Face(library, file.c_str(), 0, &face) == 0) break;
    if (!face) {
        FT_Done_FreeType(library);
        return false;
    }
    // One fortieth of the height, kept within 9 to 16 pixels: 480 rows give 12, 1080 give 16, 200
    // give 9.
    const unsigned size = std::clamp(height / 40u, 9u, 16u);
    FT_Set_Pixel_Sizes(face, 0, size);
    const std::vector<uint32_t> text = codePoints(utf8);
    int advance = 0;
    // Advances are in 26.6 fixed point, hence the shift by 6. Glyphs that fail to load add no
    // width and are skipped again when drawing.
    for (uint32_t cp : text)
        if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT) == 0) advance += int(face->glyph->advance.x >> 6);
    const int margin = 3;
    const int bandW = advance + 2 * margin, bandH = int(size) + 2 * margin;
    // A band larger than the picture gives a negative left or top, so the fill starts at 0.
    const int left = int(width) - bandW, top = int(height) - bandH;
    for (int y = std::max(top, 0); y < int(height); ++y)
        for (int x = std::max(left, 0); x < int(width); ++x)
            blend(&rgba[(size_t(y) * width + size_t(x)) * 4], 255, 255, 255, 170);
    int penX = left + margin;
    const int baseline = top + margin + int(face->size->metrics.ascender >> 6);
    for (uint32_t cp : text) {
        if (FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = face->glyph;
        for (unsigned row = 0; row < g->bitmap.rows; ++row)
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                const int x = penX + g->bitmap_left + int(col), y = baseline - g->bitmap_top + int(row);
                if (x < 0 || y < 0 || x >= int(width) || y >= int(height)) continue;
                // The glyph's gray coverage serves as alpha, so antialiased edges blend into the
                // band.
                const unsigned coverage = g->bitmap.buffer[row * unsigned(g->bitmap.pitch) + col];
                blend(&rgba[(size_t(y) * width + size_t(x)) * 4], 40, 40, 40, coverage);
            }
        penX += int(g->advance.x >> 6);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

}  // namespace map_draw
