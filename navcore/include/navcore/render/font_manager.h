#pragma once
// The engine's source of fonts for map text. A render manager embeds one.
// Fonts are found by name and face index; the file is opened only when a
// glyph is first needed.
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "navcore/engine_string.h"
#include "navcore/shared_ptr.h"

namespace navcore {

struct Font {
    struct Face_rec {
        String file_path;  // the resolved path
        int32_t face_index = 0;
        int32_t charmap_index = 0;
        bool charmap_known = false;
    } face_rec;
    // What the glyph cache is asked with: the face id is this record.
    struct Image_type {
        const void* face_id = nullptr;
        int32_t width = 0;
        int32_t height = 0;
        int32_t flags = 0;
    } image_type_rec;
};

class Font_manager {
public:
    // The bitmap-glyph budget comes from the calling thread's engine
    // environment.
    Font_manager();
    Font_manager(const Font_manager&) = delete;
    Font_manager& operator=(const Font_manager&) = delete;

    // The font for a file name and face index; an empty name is
    // "tahoma.ttf". A name whose file is not found gives the default font,
    // kept under the requested name.
    Shared_ptr<Font> get_font(const String& name, int32_t face_index);

    // A name with a backslash is a path as it stands; otherwise the file in
    // "fonts" of the program folder when it is there, else "\windows\<name>".
    static String resolve_font_path(const String& name);

    // Bold and halo strengths, in percent of the strength unit; changing
    // them invalidates finished glyph bitmaps.
    void set_legend_strengths(int32_t bold_percent, int32_t halo_percent);

    int32_t render_mode = 0;
    uint32_t bitmap_glyph_cache_size = 0;
    uint32_t bitmap_glyph_cache_budget = 0;
    int32_t bold_strength = 100;
    int32_t halo_strength = 600;

    size_t font_count() const { return fonts_.size(); }

private:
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
    std::unordered_map<Font_key, Shared_ptr<Font>, Font_key_hash> fonts_;
};

}  // namespace navcore
