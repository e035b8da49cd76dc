// The renderer's font manager: font lookup with its fallbacks, glyph
// metrics from FreeType, and the finished-bitmap cache with its byte budget.
#include <gtest/gtest.h>

#include <filesystem>

#include "navcore/render/font_manager.h"
#include "navcore/render/render_parts.h"
#include "navcore/render/text_drawing.h"
#include "platform/paths.h"
#include "support/temp_dir.h"
#include "text_canvas.h"

namespace {

using navcore::Bitmap_glyph;
using navcore::Font_descriptor;
using navcore::Font_manager;
using navcore::Rgba_colour;
using navcore::String;

// Gives a path in the device form the font manager reports, with backslashes in place of slashes,
// so it can be compared with face_rec.file_path.
String device_form(const std::filesystem::path& p) {
    String s(p.c_str());
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

// Swaps the platform device root for the test's folder and restores the old root on destruction,
// so later tests see it unchanged.
struct Device_root {
    explicit Device_root(const std::filesystem::path& root) : kept(platform::device_root()) {
        platform::set_device_root(root.string());
    }
    ~Device_root() { platform::set_device_root(kept); }
    std::string kept;
};

TEST(FontManager, LookupFallsBackToDejaVuSansUnderTheRequestedName) {
    texttest::Program_folder folder;
    navtest::TempDir root;
    Device_root device(root.path());
    // The file is not a real font; the row below expects only that its path is found under the
    // device root.
    root.write("windows/system.ttf", "only its name matters");
    // resolve_font_path reports DejaVuSans under a fonts folder in device form; that path is the
    // fallback every failed lookup is expected to report.
    const String dejavu = Font_manager::resolve_font_path("DejaVuSans.ttf");
    ASSERT_NE(dejavu.find("\\fonts\\DejaVuSans.ttf"), String::npos) << dejavu.c_str();

    Font_manager fonts;
    // The test expects the empty name and tahoma.ttf with second argument 0 to give one record,
    // while second argument 1 gives another, for two records in all.
    auto by_empty_name = fonts.get_font("", 0);
    EXPECT_EQ(fonts.get_font("tahoma.ttf", 0).get(), by_empty_name.get());
    EXPECT_EQ(by_empty_name->face_rec.file_path, dejavu);
    EXPECT_NE(fonts.get_font("tahoma.ttf", 1).get(), by_empty_name.get());
    EXPECT_EQ(fonts.font_count(), 2u);

    struct Row {
        String name;
        String path;
    } rows[] = {
        {"system.ttf", "\\windows\\system.ttf"},               // found below the device root
        {"nosuchfont.ttf", dejavu},                           // nowhere
        {device_form(root.path() / "none.ttf"), dejavu},      // a path to nothing
        {"DejaVuSans-Bold.ttf", Font_manager::resolve_font_path("DejaVuSans-Bold.ttf")},
    };
    for (const auto& row : rows) {
        auto font = fonts.get_font(row.name, 0);
        EXPECT_EQ(font->face_rec.file_path, row.path) << row.name.c_str();
        // Each record's image type uses the record's own address as its face id.
        EXPECT_EQ(font->image_type_rec.face_id, static_cast<void*>(font.get()));
        // Kept under the requested name: asked again, the same record.
        EXPECT_EQ(fonts.get_font(row.name, 0).get(), font.get()) << row.name.c_str();
    }
    // The 2 records from above plus one per row make 6, even for the rows whose file is the same
    // DejaVuSans.
    EXPECT_EQ(fonts.font_count(), 6u);
}

TEST(FontManager, MetricsDoNotDependOnTheStyle) {
    texttest::Program_folder folder;
    Font_manager fonts;
    navcore::Text_context context;
    context.font_manager = &fonts;
    auto font = fonts.get_font("", 0);
    // Advances are in 26.6 fixed point, so the bounds mean between 5 and 10 pixels at 12 px.
    const int32_t advance_a = fonts.get_glyph_advance(*font, 12, 'A');
    const int32_t advance_b = fonts.get_glyph_advance(*font, 12, 'B');
    EXPECT_GT(advance_a, 5 * 64);
    EXPECT_LT(advance_a, 10 * 64);
    // One sixtieth of the em: 12 px / 60 in 26.6.
    EXPECT_NEAR(fonts.get_embolden_strength(*font, 12), 12 * 64 / 60, 1);

    // The pen moves by the same advance whatever the style: the advance of
    // the finished bitmap is the plain outline's, in 16.16.
    texttest::Canvas canvas(64, 32);
    struct Style {
        bool italic, bold, halo;
    } styles[] = {{false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
    // Each style is drawn once so that its finished bitmap lands in the cache. The key built from
    // font, code, height, italic and bold then finds it, and the lookup fills key.glyph.
    for (const auto& st : styles) {
        Font_descriptor fd(font, 12, Rgba_colour(255, 255, 255, 255), st.italic, st.bold, Rgba_colour(0, 0, 255, 255),
                           st.halo, 54);
        const int32_t pen[2] = {5, 20};
        navcore::draw_text("A", fonts, fd, pen, 0.0f, navcore::text_top, navcore::text_left, canvas.buffer, 0);
        Bitmap_glyph key;
        key.font = font.get();
        key.char_code = 'A';
        key.height = 12;
        key.italic = st.italic;
        key.bold = st.bold;
        ASSERT_TRUE(fonts.find_bitmap_glyph(key));
        // A 26.6 advance times 1024 is the same advance in 16.16, so the bitmap's pen move equals
        // the plain outline's whatever the style.
        EXPECT_EQ(key.glyph->root.advance.x, advance_a * 1024) << st.italic << st.bold;
        EXPECT_EQ(key.glyph->root.advance.y, 0);
        Font_descriptor measured(font, 12, Rgba_colour(), st.italic, st.bold, Rgba_colour(), st.halo, 54);
        // The measured width of "AB" is the sum of the plain advances divided by 64, in pixels,
        // for every style.
        EXPECT_EQ(navcore::measure_legend_text(context, "AB", measured), float(advance_a + advance_b) / 64.0f);
    }
    EXPECT_EQ(navcore::measure_legend_text(context, "", Font_descriptor(font, 12, {}, false, false, {}, false, 54)), 0.0f);

    // A character the font lacks is glyph 0, measured and drawn as such.
    const uint32_t lacking = 0x10FFFD;
    EXPECT_EQ(fonts.get_glyph_index(*font, lacking), 0u);
    EXPECT_NE(fonts.get_glyph_index(*font, 0x0416), 0u);  // Cyrillic is there
    // Both code points map to glyph 0, so their advances must match.
    EXPECT_EQ(fonts.get_glyph_advance(*font, 12, lacking), fonts.get_glyph_advance(*font, 12, 0x10FFFC));
    texttest::Canvas missing(32, 32);
    Font_descriptor plain(font, 12, Rgba_colour(255, 255, 255, 255), false, false, Rgba_colour(), false, 54);
    const int32_t pen[2] = {4, 24};
    navcore::draw_text("\xF4\x8F\xBF\xBD", fonts, plain, pen, 0.0f, navcore::text_top, navcore::text_left, missing.buffer, 0);
    // Drawn in white on black, the text must change more than 10 pixels, so glyph 0's shape is
    // drawn rather than nothing.
    EXPECT_GT(missing.count_not(0), 10u);
}

// A bitmap glyph of a given size without pixels, as the cache charges it.
FT_BitmapGlyph fake_bitmap(Font_manager& fonts, unsigned width, unsigned rows) {
    FT_Glyph glyph = nullptr;
    // FT_New_Glyph makes an empty bitmap glyph in the manager's library. Only the size is set,
    // which is all the cache's charge of width * rows + 40 bytes reads.
    EXPECT_EQ(FT_New_Glyph(fonts.library, FT_GLYPH_FORMAT_BITMAP, &glyph), 0);
    auto* bitmap = reinterpret_cast<FT_BitmapGlyph>(glyph);
    bitmap->bitmap.width = width;
    bitmap->bitmap.rows = rows;
    return bitmap;
}

// A cache entry for the code at height 12 with no font set; the probes in the tests match it the
// same way.
Bitmap_glyph entry(Font_manager& fonts, uint32_t code, unsigned width, unsigned rows) {
    Bitmap_glyph g;
    g.char_code = code;
    g.height = 12;
    g.glyph = fake_bitmap(fonts, width, rows);
    return g;
}

TEST(FontManager, BitmapCacheShrinksLeastRecentlyUsedToTwoThirdsOfItsBudget) {
    struct Row {
        const char* name;
        bool touch_first;   // the oldest entry is looked up again before the insertion
        uint32_t survivors[3];
    } rows[] = {
        {"oldest two go", false, {'C', 'D', 'E'}},
        {"a hit keeps an entry", true, {'A', 'D', 'E'}},
    };
    for (const auto& row : rows) {
        Font_manager fonts;
        int64_t now = 1000;
        fonts.tick_ms = [&now] { return now; };
        ASSERT_EQ(fonts.bitmap_glyph_cache_budget, 1048576u);
        // Three entries of 262,184 charged bytes and a fourth that brings the
        // sum to 1,048,577.
        for (uint32_t code : {'A', 'B', 'C'}) {
            ++now;
            ASSERT_TRUE(fonts.add_bitmap_glyph(entry(fonts, code, 512, 512)));
        }
        ++now;
        const uint32_t so_far = fonts.bitmap_glyph_cache_size;
        ASSERT_TRUE(fonts.add_bitmap_glyph(entry(fonts, 'D', 1, 1048577u - so_far - 40u)));
        // Going one byte over the budget does not shrink the cache at that insertion.
        ASSERT_EQ(fonts.bitmap_glyph_cache_size, 1048577u) << row.name;
        if (row.touch_first) {
            ++now;
            Bitmap_glyph probe;
            probe.char_code = 'A';
            probe.height = 12;
            ASSERT_TRUE(fonts.find_bitmap_glyph(probe));
            // A hit stamps the entry with the current tick, so A becomes the most recent entry.
            EXPECT_EQ(probe.last_use, uint32_t(now));
        }
        ++now;
        // The next insertion shrinks the cache to 2/3 of 1,048,576, which is 699,050. Without the
        // touch, dropping A leaves B + C + D = 786,393, still too much, so B goes too, leaving C +
        // D = 524,209. With the touch, the oldest are B then C, and A, D and E remain.
        ASSERT_TRUE(fonts.add_bitmap_glyph(entry(fonts, 'E', 10, 10)));
        EXPECT_LE(fonts.bitmap_glyph_cache_size, 699050u + 10u * 10u + 40u) << row.name;
        EXPECT_EQ(fonts.bitmap_glyph_count(), 3u) << row.name;
        for (uint32_t code : row.survivors) {
            Bitmap_glyph probe;
            probe.char_code = code;
            probe.height = 12;
            EXPECT_TRUE(fonts.find_bitmap_glyph(probe)) << row.name << " " << char(code);
        }
    }
}

TEST(FontManager, InsertingACachedKeyKeepsTheCharge) {
    Font_manager fonts;
    ASSERT_TRUE(fonts.add_bitmap_glyph(entry(fonts, 'A', 7, 9)));
    // The charge is 7 * 9 pixels plus 40, which is 103.
    EXPECT_EQ(fonts.bitmap_glyph_cache_size, 7u * 9u + 40u);
    Bitmap_glyph again = entry(fonts, 'A', 20, 20);
    // A key already cached is refused, so the charge stays that of the first glyph.
    EXPECT_FALSE(fonts.add_bitmap_glyph(again));
    EXPECT_EQ(fonts.bitmap_glyph_cache_size, 7u * 9u + 40u);
    // A refused glyph stays with the caller, who must free it.
    FT_Done_Glyph(reinterpret_cast<FT_Glyph>(again.glyph));  // still the caller's

    // Lookups and hits are counted.
    Bitmap_glyph probe;
    probe.char_code = 'A';
    probe.height = 12;
    EXPECT_TRUE(fonts.find_bitmap_glyph(probe));
    probe.char_code = 'B';
    EXPECT_FALSE(fonts.find_bitmap_glyph(probe));
    EXPECT_EQ(fonts.bitmap_glyph_lookups, 2u);
    EXPECT_EQ(fonts.bitmap_glyph_hits, 1u);

    // Only a change of a strength empties the cache.
    fonts.set_legend_strengths(100, 600);
    EXPECT_EQ(fonts.bitmap_glyph_count(), 1u);
    fonts.set_legend_strengths(100, 500);
    EXPECT_EQ(fonts.bitmap_glyph_count(), 0u);
    EXPECT_EQ(fonts.bitmap_glyph_cache_size, 0u);
    EXPECT_EQ(fonts.halo_strength, 500);
}

}  // namespace
