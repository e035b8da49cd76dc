/*
 * Keeps fonts and glyph data on top of FreeType's cache subsystem. get_font maps a name and face
 * index to a shared Font record and resolves its file only once. The FreeType cache manager opens
 * faces on demand through face_requester, which also records the Unicode charmap index. Glyph
 * advances and embolden strengths are memoised per face record and height. Finished glyph bitmaps
 * live in a hash set whose total charge is kept under a budget by evicting the least recently used
 * entries. That set must be emptied before FreeType shuts down and whenever the bold or halo
 * strengths change.
 */
#include "navcore/render/font_manager.h"

#include <algorithm>

#include "navcore/assert.h"
#include "navcore/env.h"
#include "navcore/platform_info.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace navcore {

namespace {

// The name every text style asks for when it names none.
constexpr const char* requested_default_font = "tahoma.ttf";
// What a font name that is not found gets: DejaVu Sans, installed in the
// program's "fonts" folder.
constexpr const char* fallback_font = "DejaVuSans.ttf";

// Limits handed to FTC_Manager_New: the most open faces, size objects and cached bytes the cache
// manager may hold.
constexpr FT_UInt ftc_max_faces = 4;
constexpr FT_UInt ftc_max_sizes = 16;
constexpr FT_ULong ftc_max_bytes = 0x80000;

#define FT_OK(call) ((call) == 0)

}  // namespace

// Approximate memory cost counted against the budget: one unit per bitmap pixel plus 40 for the
// entry. A 10 by 12 bitmap costs 160, and an entry without a glyph costs 40.
uint32_t Bitmap_glyph::charge() const {
    return glyph ? glyph->bitmap.width * glyph->bitmap.rows + 40u : 40u;
}

// Combines the font pointer with every key field. The three style flags are packed into bits 0 to
// 2 and both subpixel offsets into one 64-bit value, and each step folds its value into h using
// shifts.
size_t Font_manager::Bitmap_glyph_hash::operator()(const Bitmap_glyph& g) const {
    uint64_t h = reinterpret_cast<uintptr_t>(g.font);
    auto mix = [&h](uint64_t v) {
        h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    };
    mix(g.char_code);
    mix(static_cast<uint32_t>(g.height));
    mix(static_cast<uint32_t>(g.angle_step));
    mix(uint64_t(g.italic) | uint64_t(g.bold) << 1 | uint64_t(g.halo) << 2);
    mix(static_cast<uint32_t>(g.subpixel_x) | uint64_t(static_cast<uint32_t>(g.subpixel_y)) << 32);
    return static_cast<size_t>(h);
}

// Takes the clock for last-use stamps and the cache budget from the environment. It then creates
// the library, cache manager, image cache and charmap cache, each needing the one before; any
// failure trips an assert.
Font_manager::Font_manager()
    : tick_ms(platform::tick_count_ms),
      bitmap_glyph_cache_budget(static_cast<uint32_t>(Env_ref::get().bitmap_glyph_cache_budget)) {
    FT_Error err = FT_Init_FreeType(&library);
    NAVCORE_ASSERT(FT_OK(err));
    NAVCORE_ASSERT(FT_OK(FTC_Manager_New(library, ftc_max_faces, ftc_max_sizes, ftc_max_bytes, &face_requester, 0, &manager)));
    NAVCORE_ASSERT(FT_OK(FTC_ImageCache_New(manager, &img_cache)));
    NAVCORE_ASSERT(FT_OK(FTC_CMapCache_New(manager, &cmap_cache)));
}

// Bitmap glyphs are freed first, while the library they came from is still alive.
Font_manager::~Font_manager() {
    clear_bitmap_glyph_cache();
    FTC_Manager_Done(manager);
    FT_Done_FreeType(library);
    // The fonts (the face ids of the manager just closed) go after it.
    fonts_.clear();
}

// A name containing a backslash is taken as a full path. Otherwise the program's fonts folder is
// tried, and if the file is not there the system fonts path is returned without a check.
String Font_manager::resolve_font_path(const String& name) {
    if (name.find('\\') != String::npos) return name;
    String candidate = get_application_directory_string() + "\\fonts\\" + name;
    if (is_regular_file(candidate.c_str())) return candidate;
    return string_printf("\\windows\\%s", name.c_str());
}

Shared_ptr<Font> Font_manager::get_font(const String& requested, int32_t face_index) {
    String name = requested.empty() ? String(requested_default_font) : requested;
    // Fast path for the common single-font case, which skips building a key and searching the map.
    if (fonts_.size() == 1) {
        const auto& only = *fonts_.begin();
        if (only.first.face_index == face_index && only.first.name == name) return only.second;
    }
    Font_key key{name, face_index};
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;

    String path = resolve_font_path(name);
    // A path that still names no file is replaced by the fallback font, resolved the same way, so
    // a missing "foo.ttf" ends up as DejaVuSans.ttf.
    if (!is_regular_file(path.c_str())) path = resolve_font_path(fallback_font);
    Shared_ptr<Font> font(new Font);
    font->face_rec.file_path = path;
    font->face_rec.face_index = face_index;
    // The Font's own address serves as the cache face id. Width and height 0 are placeholders,
    // since get_glyph_image sets the height on each lookup.
    font->image_type_rec.face_id = static_cast<FTC_FaceID>(font.get());
    font->image_type_rec.width = 0;
    font->image_type_rec.height = 0;
    font->image_type_rec.flags = FT_LOAD_DEFAULT;
    fonts_.emplace(std::move(key), font);
    return font;
}

// Called by the cache manager when a face id is not open. It opens the file and selects the
// Unicode charmap, and closes the face again if there is none, so the manager gets an error rather
// than a half-set face.
FT_Error Font_manager::face_requester(FTC_FaceID face_id, FT_Library library, FT_Pointer, FT_Face* face) {
    auto* rec = static_cast<Font::Face_rec*>(face_id);
    // FreeType opens files by Linux path.
    const std::string native = platform::to_native_path(std::string_view(rec->file_path.data(), rec->file_path.size()));
    FT_Error err = FT_New_Face(library, native.c_str(), rec->face_index, face);
    if (err) return err;
    err = FT_Select_Charmap(*face, FT_ENCODING_UNICODE);
    if (err) {
        FT_Done_Face(*face);
        *face = nullptr;
        return err;
    }
    // Stores the charmap index that cmap cache lookups need; charmap_known tells get_glyph_index
    // that the face has been opened once.
    rec->charmap_index = FT_Get_Charmap_Index((*face)->charmap);
    rec->charmap_known = true;
    return 0;
}

FT_Face Font_manager::lookup_face(Font& font) {
    FT_Face face = nullptr;
    NAVCORE_ASSERT(FT_OK(FTC_Manager_LookupFace(manager, (FTC_FaceID)&font.face_rec, &face)));
    return face;
}

FT_Size Font_manager::lookup_size(Font& font, FT_Face face, int32_t height) {
    FTC_ScalerRec scaler{};
    scaler.face_id = font.image_type_rec.face_id;
    scaler.width = font.image_type_rec.width;
    scaler.height = static_cast<FT_UInt>(height);
    // pixel = 1 makes height a pixel size, so the resolutions go unused. The size is written into
    // face->size, which makes it the active size for the next FT_Load_Glyph on this face.
    scaler.pixel = 1;
    scaler.x_res = 0;
    scaler.y_res = 0;
    NAVCORE_ASSERT(FT_OK(FTC_Manager_LookupSize(manager, &scaler, &face->size)));
    return face->size;
}

uint32_t Font_manager::get_glyph_index(Font& font, uint32_t code_point) {
    // charmap_index is filled only by face_requester, so a face that has never been opened is
    // opened first.
    if (!font.face_rec.charmap_known) lookup_face(font);
    return FTC_CMapCache_Lookup(cmap_cache, (FTC_FaceID)&font.face_rec, font.face_rec.charmap_index, code_point);
}

FT_Glyph Font_manager::get_glyph_image(Font& font, uint32_t glyph_index, int32_t height) {
    // The height is part of the image cache key, so this shared record is set before each lookup.
    // The returned glyph stays owned by the cache.
    font.image_type_rec.height = static_cast<FT_UInt>(height);
    FT_Glyph glyph = nullptr;
    NAVCORE_ASSERT(FT_OK(FTC_ImageCache_Lookup(img_cache, &font.image_type_rec, glyph_index, &glyph, 0)));
    return glyph;
}

int32_t Font_manager::get_glyph_advance(Font& font, int32_t height, uint32_t code_point) {
    NAVCORE_ASSERT(this);
    const Metric_key key{&font.face_rec, height, code_point};
    // Advances are memoised per face record, height and code point, so only the first request
    // loads the glyph.
    if (auto it = advance_cache_.find(key); it != advance_cache_.end()) return it->second;
    FT_Face face = lookup_face(font);
    const uint32_t glyph_index = get_glyph_index(font, code_point);
    // Must come before FT_Load_Glyph, which loads at the face's active size. The result is
    // horiAdvance in 26.6 fixed-point pixels.
    lookup_size(font, face, height);
    NAVCORE_ASSERT(FT_OK(FT_Load_Glyph(face, glyph_index, FT_LOAD_DEFAULT)));
    const int32_t advance = static_cast<int32_t>(face->glyph->metrics.horiAdvance);
    advance_cache_.emplace(key, advance);
    return advance;
}

int32_t Font_manager::get_embolden_strength(Font& font, int32_t height) {
    const Metric_key key{&font.face_rec, height, 0};
    if (auto it = embolden_strength_cache_.find(key); it != embolden_strength_cache_.end()) return it->second;
    FT_Face face = lookup_face(font);
    FT_Size size = lookup_size(font, face, height);
    // One sixtieth of the em in font units, scaled to the active size: with 2048 units per em,
    // 2048 / 60 = 34 units are scaled by y_scale into 26.6 pixels. The value is cached under code
    // point 0.
    const int32_t unit = static_cast<int32_t>(FT_MulFix(face->units_per_EM / 60, size->metrics.y_scale));
    embolden_strength_cache_.emplace(key, unit);
    return unit;
}

// entry carries the key on input; on a hit it is overwritten by the cached entry, glyph included,
// and that entry's last-use time is refreshed for eviction. The lookup and hit counters feed on
// every call.
bool Font_manager::find_bitmap_glyph(Bitmap_glyph& entry) {
    ++bitmap_glyph_lookups;
    auto it = bitmap_glyph_cache_.find(entry);
    if (it == bitmap_glyph_cache_.end()) return false;
    ++bitmap_glyph_hits;
    it->last_use = now();
    NAVCORE_ASSERT(it->same_key(entry));
    entry = *it;
    return true;
}

bool Font_manager::add_bitmap_glyph(const Bitmap_glyph& entry) {
    // When over budget, the cache is trimmed to two thirds of it before inserting, so a budget of
    // 300000 trims to 200000. The new entry may leave the total above budget until the next add.
    if (bitmap_glyph_cache_size > bitmap_glyph_cache_budget) shrink_bitmap_glyph_cache(2u * bitmap_glyph_cache_budget / 3u);
    auto [it, inserted] = bitmap_glyph_cache_.insert(entry);
    it->last_use = now();
    // A duplicate key only has its last-use time refreshed and adds no charge; the caller's glyph
    // is not stored.
    if (!inserted) return false;
    bitmap_glyph_cache_size += it->charge();
    return true;
}

void Font_manager::shrink_bitmap_glyph_cache(uint32_t target) {
    platform::log_printf("shrink_bitmap_glyph_cache()");
    shrink_list_.clear();
    // Pointers are sorted oldest last use first; stable_sort keeps set order among equal times.
    for (const Bitmap_glyph& g : bitmap_glyph_cache_) shrink_list_.push_back(&g);
    std::stable_sort(shrink_list_.begin(), shrink_list_.end(),
                     [](const Bitmap_glyph* a, const Bitmap_glyph* b) { return a->last_use < b->last_use; });
    for (const Bitmap_glyph* g : shrink_list_) {
        if (bitmap_glyph_cache_size <= target) break;
        bitmap_glyph_cache_size -= g->charge();
        // Freed only after its charge is subtracted, since charge reads the glyph's bitmap size.
        FT_Done_Glyph(reinterpret_cast<FT_Glyph>(g->glyph));
        g->glyph = nullptr;
        // Erased through a copy of the key, because g points at the very element being removed.
        Bitmap_glyph key = *g;
        bitmap_glyph_cache_.erase(key);
    }
    shrink_list_.clear();
}

void Font_manager::clear_bitmap_glyph_cache() {
    // Frees every glyph before the entries are dropped, and the counted size returns to zero.
    for (const Bitmap_glyph& g : bitmap_glyph_cache_) FT_Done_Glyph(reinterpret_cast<FT_Glyph>(g.glyph));
    bitmap_glyph_cache_.clear();
    bitmap_glyph_cache_size = 0;
}

void Font_manager::set_legend_strengths(int32_t bold_percent, int32_t halo_percent) {
    // Finished glyph bitmaps depend on both.
    if (bold_percent != bold_strength || halo_percent != halo_strength) clear_bitmap_glyph_cache();
    bold_strength = bold_percent;
    halo_strength = halo_percent;
}

}  // namespace navcore

#undef FT_OK
