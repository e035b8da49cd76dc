#pragma once
// The engine's source of glyphs for map text. A render manager embeds one.
// Fonts are found by name and face index; the file is opened through
// FreeType's cache manager only when a glyph is first needed. Finished glyph
// bitmaps (rotated, slanted, emboldened, at a quarter-pixel position) are
// kept in a cache of their own with a byte budget.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H
#include FT_GLYPH_H

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "navcore/engine_string.h"
#include "navcore/shared_ptr.h"

namespace navcore {

struct Font {
    // First member: the address of a Font is the address of its face
    // record, and both are the FreeType face id of the font.
    struct Face_rec {
        String file_path;  // the resolved path
        int32_t face_index = 0;
        int32_t charmap_index = 0;
        bool charmap_known = false;
    } face_rec;
    // What the image cache is asked with; the height is that of the latest
    // lookup.
    FTC_ImageTypeRec image_type_rec{};
};

// One finished glyph bitmap and its key. The first nine fields are the key.
struct Bitmap_glyph {
    Font* font = nullptr;
    uint32_t char_code = 0;
    int32_t height = 0;
    int32_t angle_step = 0;  // radians * 8 + 0.5, truncated
    bool italic = false;
    bool bold = false;
    bool halo = false;  // the halo image of the glyph, not the glyph
    int32_t subpixel_x = 0;  // (fractional pen part + 8) / 16: -3 .. 4
    int32_t subpixel_y = 0;
    // Owned by the cache while the entry is in it.
    mutable FT_BitmapGlyph glyph = nullptr;
    mutable uint32_t last_use = 0;  // ms tick of insertion or latest hit

    bool same_key(const Bitmap_glyph& o) const {
        return font == o.font && char_code == o.char_code && height == o.height && angle_step == o.angle_step &&
               italic == o.italic && bold == o.bold && halo == o.halo && subpixel_x == o.subpixel_x &&
               subpixel_y == o.subpixel_y;
    }
    // What the entry costs the cache's budget.
    uint32_t charge() const;
};

class Font_manager {
public:
    // The bitmap-glyph budget comes from the calling thread's engine
    // environment. A FreeType failure fails an engine assertion.
    Font_manager();
    ~Font_manager();
    Font_manager(const Font_manager&) = delete;
    Font_manager& operator=(const Font_manager&) = delete;

    // The font for a file name and face index; an empty name is
    // "tahoma.ttf". A name whose file is not found gives the default font
    // (DejaVu Sans in "fonts" of the program folder), kept under the
    // requested name.
    Shared_ptr<Font> get_font(const String& name, int32_t face_index);

    // A name with a backslash is a path as it stands; otherwise the file in
    // "fonts" of the program folder when it is there, else "\windows\<name>".
    static String resolve_font_path(const String& name);

    // The glyph of a code point in the font's Unicode charmap; 0 when the
    // font has none.
    uint32_t get_glyph_index(Font& font, uint32_t code_point);
    // The outline at a pixel height, owned by FreeType's image cache: copy
    // it before changing it.
    FT_Glyph get_glyph_image(Font& font, uint32_t glyph_index, int32_t height);
    // Horizontal advance, 26.6 pixels, unrotated; style flags do not change it.
    int32_t get_glyph_advance(Font& font, int32_t height, uint32_t code_point);
    // One sixtieth of the em at a pixel height, 26.6 pixels: the unit of
    // the bold and halo strengths.
    int32_t get_embolden_strength(Font& font, int32_t height);

    // On a hit copies the stored entry (glyph included) into `entry` and
    // marks it used now.
    bool find_bitmap_glyph(Bitmap_glyph& entry);
    // True when the cache took the entry and its glyph; false when the key
    // was there already (the caller keeps and destroys its glyph). Shrinks
    // to two thirds of the budget first when the charged size is above it.
    bool add_bitmap_glyph(const Bitmap_glyph& entry);
    // Drops the least recently used bitmaps until at most `target` bytes
    // are charged.
    void shrink_bitmap_glyph_cache(uint32_t target);
    void clear_bitmap_glyph_cache();

    // Bold and halo strengths, in percent of the strength unit; changing
    // them empties the bitmap cache.
    void set_legend_strengths(int32_t bold_percent, int32_t halo_percent);

    size_t font_count() const { return fonts_.size(); }
    size_t bitmap_glyph_count() const { return bitmap_glyph_cache_.size(); }

    // The millisecond tick that stamps bitmap use; the render manager
    // passes its own clock.
    std::function<int64_t()> tick_ms;

    FT_Render_Mode render_mode = FT_RENDER_MODE_NORMAL;
    FT_Library library = nullptr;
    FTC_Manager manager = nullptr;
    FTC_ImageCache img_cache = nullptr;
    FTC_CMapCache cmap_cache = nullptr;
    uint32_t bitmap_glyph_cache_size = 0;
    uint32_t bitmap_glyph_cache_budget = 0;
    // Lookups of finished bitmaps and how many found one, for statistics.
    uint64_t bitmap_glyph_lookups = 0;
    uint64_t bitmap_glyph_hits = 0;
    int32_t bold_strength = 100;
    int32_t halo_strength = 600;

private:
    struct Bitmap_glyph_hash {
        size_t operator()(const Bitmap_glyph& g) const;
    };
    struct Bitmap_glyph_equal {
        bool operator()(const Bitmap_glyph& a, const Bitmap_glyph& b) const { return a.same_key(b); }
    };
    struct Metric_key {
        const void* face_id;
        int32_t height;
        uint32_t code_point;
        bool operator==(const Metric_key&) const = default;
    };
    struct Metric_key_hash {
        size_t operator()(const Metric_key& k) const {
            size_t h = reinterpret_cast<uintptr_t>(k.face_id) * 0x9e3779b97f4a7c15ull;
            h ^= (static_cast<uint64_t>(static_cast<uint32_t>(k.height)) << 32 | k.code_point) * 0xc2b2ae3d27d4eb4full;
            return h ^ (h >> 29);
        }
    };
    struct Font_key {
        String name;
        int32_t face_index;
        bool operator==(const Font_key&) const = default;
    };
    struct Font_key_hash {
        size_t operator()(const Font_key& k) const {
            return std::hash<std::string_view>()(std::string_view(k.name.data(), k.name.size())) ^
                   (static_cast<size_t>(k.face_index) * 0x9e3779b97f4a7c15ull);
        }
    };

    static FT_Error face_requester(FTC_FaceID face_id, FT_Library library, FT_Pointer request_data, FT_Face* face);
    FT_Face lookup_face(Font& font);
    FT_Size lookup_size(Font& font, FT_Face face, int32_t height);
    uint32_t now() const { return static_cast<uint32_t>(tick_ms()); }

    std::unordered_set<Bitmap_glyph, Bitmap_glyph_hash, Bitmap_glyph_equal> bitmap_glyph_cache_;
    std::vector<const Bitmap_glyph*> shrink_list_;
    std::unordered_map<Metric_key, int32_t, Metric_key_hash> advance_cache_;
    std::unordered_map<Metric_key, int32_t, Metric_key_hash> embolden_strength_cache_;
    std::unordered_map<Font_key, Shared_ptr<Font>, Font_key_hash> fonts_;
};

}  // namespace navcore
