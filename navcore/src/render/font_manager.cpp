#include "navcore/render/font_manager.h"

#include "navcore/env.h"
#include "navcore/platform_info.h"

namespace navcore {

namespace {

constexpr const char* default_font = "tahoma.ttf";

}  // namespace

Font_manager::Font_manager()
    : bitmap_glyph_cache_budget(static_cast<uint32_t>(Env_ref::get().bitmap_glyph_cache_budget)) {}

String Font_manager::resolve_font_path(const String& name) {
    if (name.find('\\') != String::npos) return name;
    String candidate = get_application_directory_string() + "\\fonts\\" + name;
    if (is_regular_file(candidate.c_str())) return candidate;
    return string_printf("\\windows\\%s", name.c_str());
}

Shared_ptr<Font> Font_manager::get_font(const String& requested, int32_t face_index) {
    String name = requested.empty() ? String(default_font) : requested;
    if (fonts_.size() == 1) {
        const auto& only = *fonts_.begin();
        if (only.first.face_index == face_index && only.first.name == name) return only.second;
    }
    Font_key key{name, face_index};
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;

    String path = resolve_font_path(name);
    if (!is_regular_file(path.c_str())) path = resolve_font_path(default_font);
    Shared_ptr<Font> font(new Font);
    font->face_rec.file_path = path;
    font->face_rec.face_index = face_index;
    font->image_type_rec.face_id = font.get();
    fonts_.emplace(std::move(key), font);
    return font;
}

void Font_manager::set_legend_strengths(int32_t bold_percent, int32_t halo_percent) {
    // Finished glyph bitmaps depend on both; the bitmap cache is emptied
    // when they change (nothing is cached before text is drawn).
    if (bold_percent != bold_strength || halo_percent != halo_strength) bitmap_glyph_cache_size = 0;
    bold_strength = bold_percent;
    halo_strength = halo_percent;
}

}  // namespace navcore
