/*
 * Tests of the renderer object and its helpers: its defaults when built, its built-in text styles,
 * font lookup and colour premultiplying, the resource manager each construction installs in the
 * shared environment, file resource paths and whole-file reads, the cache counter each renderer
 * holds while it lives, guarded lists replaced under a concurrent reader, and each renderer's own
 * copy of the style packets. Several tests touch process-wide state, the environment and the cache
 * manager's counter table, so each test gives back what it took and the next one starts from
 * there.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "navcore/cache_manager.h"
#include "navcore/env.h"
#include "navcore/errors.h"
#include "navcore/render/props_reader.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/resource_manager.h"
#include "support/temp_dir.h"

namespace {

using navcore::Env_ref;
using navcore::Env_write_lock;
using navcore::Product_props;
using navcore::Render_manager;
using navcore::Rgba_colour;
using navcore::String;

// Pins the state of a fresh renderer before any view, style or target is set;
// completed_render_order starts at -1, the same value a failed pass returns to in the render pass
// tests.
TEST(RenderManager, StartsAsTheDesignSays) {
    Product_props props;
    Render_manager rm(&props);
    EXPECT_EQ(rm.screen_dpi_x, 96.0f);
    EXPECT_EQ(rm.default_text_height, 15u);
    EXPECT_EQ(rm.completed_render_order, -1);
    EXPECT_EQ(rm.background_colour, Rgba_colour(255, 255, 255, 255));
    EXPECT_TRUE(rm.display_mode_name.empty());
    EXPECT_EQ(rm.product_props, &props);
    EXPECT_EQ(rm.app_options_dirty.load(), 1);
    EXPECT_EQ(rm.pixel_centre_offset, 0.5f);
    EXPECT_EQ(rm.gamma_correction.mode, navcore::Gamma_correction::identity);
    EXPECT_EQ(rm.screen_to_map.sx, 0.0f);
    EXPECT_EQ(rm.map_to_screen.sx, 1.0f);
    EXPECT_EQ(rm.viewport.perspective_angle, 1.0471976f);
    // The text context points at the renderer's own font manager, so text layout and font lookup
    // share one font table.
    EXPECT_EQ(rm.text_context.font_manager, &rm.font_manager);
    // Capacities are checked with a lower bound, since a reservation may hand back more than was
    // asked for.
    EXPECT_GE(rm.packet_scratch.capacity(), 32u);
    EXPECT_GE(rm.render_state.points.capacity(), navcore::Render_state::reserved_points);
    EXPECT_EQ(rm.font_manager.bitmap_glyph_cache_budget, 1048576u);
}

// Both built-in styles share the font, height 15 and baseline 54, and differ only in alpha: the
// stats style is half transparent at 127, so its white drawing halo is scaled from 255 down to
// 126, while the opaque style draws its colours unchanged.
TEST(RenderManager, BuiltInTextStyles) {
    Product_props props;
    Render_manager rm(&props);
    struct Expected {
        const navcore::Font_descriptor* style;
        Rgba_colour colour, halo, draw, draw_halo;
    } rows[] = {
        {rm.stats_text_style.get(), {0, 0, 0, 127}, {255, 255, 255, 127}, {0, 0, 0, 127}, {126, 126, 126, 127}},
        {rm.opaque_text_style.get(), {0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}},
    };
    for (const auto& row : rows) {
        ASSERT_NE(row.style, nullptr);
        EXPECT_EQ(row.style->colour, row.colour);
        EXPECT_EQ(row.style->halo_colour, row.halo);
        EXPECT_EQ(row.style->draw_colour, row.draw);
        EXPECT_EQ(row.style->draw_halo_colour, row.draw_halo);
        EXPECT_EQ(row.style->height, 15);
        EXPECT_EQ(row.style->baseline_height, 54);
        EXPECT_TRUE(row.style->halo);
        EXPECT_FALSE(row.style->italic);
        EXPECT_FALSE(row.style->bold);
    }
    // One font for both, shared: the font manager's reference and one each.
    EXPECT_EQ(rm.stats_text_style->font.get(), rm.opaque_text_style->font.get());
    EXPECT_EQ(rm.stats_text_style->font.use_count(), 3);
}

// Each descriptor derives its drawing colours from colour and alpha: alpha 255 keeps the channels,
// alpha 0 gives all zeros, and alpha 127 scales them down as about c * a / 256 rounded down, so
// 255 gives 126 and 2 gives 0. The halo colour is passed equal to the colour, so both drawing
// colours must match.
TEST(RenderManager, FontDescriptorDrawingColours) {
    navcore::Font_manager fonts;
    navcore::Shared_ptr<navcore::Font> font = fonts.get_font("tahoma.ttf", 0);
    const int32_t before = font.use_count();
    struct Row {
        Rgba_colour colour, draw;
    } rows[] = {
        {{10, 200, 255, 255}, {10, 200, 255, 255}},
        {{10, 200, 255, 0}, {0, 0, 0, 0}},
        {{255, 255, 2, 127}, {126, 126, 0, 127}},
    };
    std::vector<std::unique_ptr<navcore::Font_descriptor>> styles;
    for (const auto& row : rows) {
        styles.push_back(std::make_unique<navcore::Font_descriptor>(font, 12, row.colour, false, true, row.colour, false, 50));
        EXPECT_EQ(styles.back()->draw_colour, row.draw);
        EXPECT_EQ(styles.back()->draw_halo_colour, row.draw);
        // Each descriptor holds one reference to the font, so the count rises by one per style and
        // falls back to its starting value once all are destroyed.
        EXPECT_EQ(font.use_count(), before + static_cast<int32_t>(styles.size()));
    }
    styles.clear();
    EXPECT_EQ(font.use_count(), before);
}

// Fonts are keyed by name and face index: an empty name and "tahoma.ttf" give the same font at
// index 0, index 1 gives another, so three lookups leave two entries.
TEST(RenderManager, FontLookup) {
    navtest::TempDir dir;
    navcore::Font_manager fonts;
    auto by_empty_name = fonts.get_font("", 0);
    EXPECT_EQ(fonts.get_font("tahoma.ttf", 0).get(), by_empty_name.get());
    EXPECT_NE(fonts.get_font("tahoma.ttf", 1).get(), by_empty_name.get());
    EXPECT_EQ(fonts.font_count(), 2u);

    // A path that names nothing gives the default font's path, kept under
    // the requested name.
    String missing = String((dir.path() / "none.ttf").c_str());
    // Turning slashes into backslashes sends the path down the branch for full paths rather than
    // for plain names.
    for (char& c : missing)
        if (c == '/') c = '\\';
    auto fallback = fonts.get_font(missing, 0);
    EXPECT_NE(fallback.get(), by_empty_name.get());
    EXPECT_EQ(fallback->face_rec.file_path, navcore::Font_manager::resolve_font_path("DejaVuSans.ttf"));
    // A second lookup under the same missing name returns the cached fallback instead of adding an
    // entry.
    EXPECT_EQ(fonts.get_font(missing, 0).get(), fallback.get());
    // The image type record's face id is the font object itself.
    EXPECT_EQ(fallback->image_type_rec.face_id, fallback.get());

    // A path with a backslash is taken as it is; a plain name without a
    // file beside the program goes to the system folder.
    String real = String(dir.write("x.ttf", "font").c_str());
    for (char& c : real)
        if (c == '/') c = '\\';
    EXPECT_EQ(fonts.get_font(real, 0)->face_rec.file_path, real);
    EXPECT_EQ(navcore::Font_manager::resolve_font_path("nosuchfont.ttf"), "\\windows\\nosuchfont.ttf");

    // The bold strength is the first argument and the halo strength the second.
    fonts.set_legend_strengths(120, 500);
    EXPECT_EQ(fonts.bold_strength, 120);
    EXPECT_EQ(fonts.halo_strength, 500);
}

// Each renderer construction puts a fresh resource manager into the shared environment; the old
// one stays usable through any shared pointer still holding it, even after its renderer is
// destroyed.
TEST(RenderManager, EachOneInstallsANewResourceManager) {
    navtest::TempDir dir;
    dir.write("marker.png", "PNG!");
    Product_props props;
    auto first_rm = std::make_unique<Render_manager>(&props);
    navcore::Shared_ptr<navcore::Resource_manager> first = Env_ref::get().resource_manager;
    ASSERT_TRUE(first);
    // Opened before the second renderer replaces the manager, so the resource belongs to the first
    // manager only.
    navcore::Fs_resource* resource = first->open((dir.path() / "marker.png").c_str());

    Render_manager second_rm(&props);
    EXPECT_NE(Env_ref::get().resource_manager.get(), first.get());
    first_rm.reset();
    const uint8_t* data = nullptr;
    size_t length = 0;
    // Opening leaves the data empty, as FileResourcePaths checks, so lock is where the file's
    // bytes come back as a pointer and a length.
    ASSERT_TRUE(first->lock(resource, data, length));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), length), "PNG!");
    first->close(resource);
    // Closing null is expected to do nothing.
    first->close(nullptr);
}

// A resource path is the root, a backslash and the name; an empty root leaves the name as given,
// and wide names are stored as UTF-8.
TEST(RenderManager, FileResourcePaths) {
    struct Row {
        const char* root;
        const char* name;
        const char16_t* wide_name;
        const char* path;
    } rows[] = {
        {"", "img\\poi\\fuel.png", nullptr, "img\\poi\\fuel.png"},
        {"\\Storage Card\\nav", "img\\fuel.png", nullptr, "\\Storage Card\\nav\\img\\fuel.png"},
        {"\\nav", nullptr, u"img\\caf\u00e9.png", "\\nav\\img\\caf\xc3\xa9.png"},
        {"", nullptr, u"\u0442.png", "\xd1\x82.png"},
    };
    for (const auto& row : rows) {
        navcore::Resource_manager_fs_impl manager{String(row.root)};
        navcore::Fs_resource* r = row.name ? manager.open(row.name) : manager.open(row.wide_name);
        EXPECT_EQ(r->path, row.path);
        // Opening only builds the path and reads nothing, which is why these files need not exist.
        EXPECT_TRUE(r->data.empty());
        manager.close(r);
    }
}

// A failed read leaves the caller's buffer as it was, here still {1, 2, 3}; a successful read
// replaces its contents, so an empty file leaves it empty and "abc" gives three bytes.
TEST(RenderManager, ReadWholeFile) {
    navtest::TempDir dir;
    std::vector<uint8_t, navcore::Heap_allocator<uint8_t>> bytes = {1, 2, 3};
    navcore::Fs_resource missing{String((dir.path() / "none").c_str()), {}};
    EXPECT_FALSE(navcore::read_whole_file(missing, bytes));
    EXPECT_EQ(bytes.size(), 3u);

    navcore::Fs_resource empty{String(dir.write("empty", "").c_str()), {}};
    EXPECT_TRUE(navcore::read_whole_file(empty, bytes));
    EXPECT_TRUE(bytes.empty());

    navcore::Fs_resource some{String(dir.write("some", "abc").c_str()), {}};
    EXPECT_TRUE(navcore::read_whole_file(some, bytes));
    EXPECT_EQ(bytes.size(), 3u);
}

// Each renderer takes one counter from the process-wide cache manager table and gives it back when
// destroyed.
TEST(RenderManager, CacheCountersAreGivenBackAndNeverOverrun) {
    Product_props props;
    auto& cache = navcore::Cache_manager::instance();
    const size_t before = cache.counters_used();
    // Each renderer in this loop is destroyed before the next is built, so one slot is reused and
    // the 200 constructions never add up.
    for (int i = 0; i < 200; ++i) Render_manager rm(&props);
    EXPECT_LE(cache.counters_used(), before + 1);  // one counter, taken and given back in turn

    // Take every free counter; the next construction fails and writes
    // nothing past the table.
    std::vector<std::unique_ptr<Render_manager>> all;
    bool refused = false;
    // The size bound stops the loop after max_counters + 1 attempts even if construction never
    // throws, so a missing refusal fails the test instead of hanging it.
    while (!refused && all.size() <= navcore::Cache_manager::max_counters) {
        try {
            all.push_back(std::make_unique<Render_manager>(&props));
        } catch (const navcore::E_assertion_failed&) {
            refused = true;
        }
    }
    EXPECT_TRUE(refused);
    // The refused construction took no counter, so exactly the table's size is in use.
    EXPECT_EQ(cache.counters_used(), navcore::Cache_manager::max_counters);
    EXPECT_THROW(Render_manager extra(&props), navcore::E_assertion_failed);
    // Destroying the last renderer frees its counter, which the next construction takes, leaving
    // the table full again.
    all.pop_back();
    Render_manager again(&props);  // the given-back counter
    EXPECT_EQ(cache.counters_used(), navcore::Cache_manager::max_counters);
}

// One thread replaces the highlighted objects and route edges as whole lists while another copies
// them; a copy equal to neither list would mean a reader saw a half-replaced list, and none may
// appear.
TEST(RenderManager, GuardedListsHandOutWholeLists) {
    Product_props props;
    Render_manager rm(&props);
    using List = navcore::Guarded_list<navcore::Highlight_entry>::List;
    List old_list(100, navcore::Highlight_entry{1, 0});
    List new_list(200, navcore::Highlight_entry{2, 0});
    for (auto* guarded : {&rm.highlighted_objects, &rm.route_edges}) {
        guarded->replace(old_list);
        std::atomic<bool> done{false};
        std::atomic<int> torn{0};
        std::thread copier([&] {
            while (!done.load()) {
                List seen = guarded->copy();
                bool whole_old = seen == old_list;
                bool whole_new = seen == new_list;
                if (!whole_old && !whole_new) ++torn;
            }
        });
        // Two thousand alternating replacements give the copier many chances to overlap one.
        for (int i = 0; i < 2000; ++i) guarded->replace(i % 2 ? old_list : new_list);
        done = true;
        copier.join();
        EXPECT_EQ(torn.load(), 0);
    }

    rm.highlight_markers_list.append({10, 20, "A"});
    rm.highlight_markers_list.append({30, 40, "B"});
    EXPECT_EQ(rm.highlight_markers_list.copy().size(), 2u);
    // take_for_render hands out the pending list and keeps it as the rendered copy, which clearing
    // the pending list leaves alone.
    EXPECT_EQ(rm.highlight_markers_list.take_for_render().size(), 2u);
    rm.highlight_markers_list.clear();
    EXPECT_TRUE(rm.highlight_markers_list.copy().empty());
    EXPECT_EQ(rm.highlight_markers_list.rendered().size(), 2u);  // the last render's copy
}

// A thread that took its view of the environment before the renderer was withdrawn keeps seeing
// it, and the shared pointer in that view keeps the renderer alive once every other owner is gone;
// a later get sees it withdrawn.
TEST(RenderManager, AWithdrawnRendererLivesOnInAStaleCopy) {
    Product_props props;
    // The latches fix the order: publish, the reader takes its view, the writer withdraws, a fresh
    // thread checks, then the reader checks both views.
    std::latch published(1), reader_has_copy(1), withdrawn(1);
    std::thread stale_reader([&] {
        published.wait();
        navcore::Env& stale = Env_ref::get();
        bool had_renderer = static_cast<bool>(stale.render_manager);
        reader_has_copy.count_down();
        withdrawn.wait();
        // Not refreshed: the renderer is still there, kept alive by the copy.
        EXPECT_TRUE(had_renderer);
        if (had_renderer) EXPECT_EQ(stale.render_manager->default_text_height, 15u);
        EXPECT_FALSE(Env_ref::get().render_manager);  // after a refresh
    });
    {
        // The renderer's only owner besides the environment; it is dropped at the end of this
        // block, before the reader looks again.
        navcore::Shared_ptr<Render_manager> rm(new Render_manager(&props));
        {
            Env_write_lock lock;
            lock.env().render_manager = rm;
        }
        published.count_down();
        reader_has_copy.wait();
        Env_write_lock lock;
        lock.env().render_manager.reset();
    }
    // A new thread's first get already sees the withdrawal.
    std::thread([] { EXPECT_FALSE(Env_ref::get().render_manager); }).join();
    withdrawn.count_down();
    stale_reader.join();
}

const char* const two_layer_style = R"j([{"Layer display settings": [{"Packet name": "root"},
    [[{"Packet name": "special:Route highlight", "Layers": ["special:Route highlight"], "Line color": [0, 0, 255, 255]}]]],
  "Display mode settings": [{"Packet name": "dm"}]}])j";

// Each renderer works on its own copy-on-write copy of the packets read into the props, so
// touching a field on one copy leaves the other renderer's copy and the props record unowned and
// unchanged. refresh_packets replaces the copy only after the props have been loaded again, and
// then empties every cache that points into the old copy.
TEST(RenderManager, EachRendererWorksOnItsOwnCopyOfThePackets) {
    navtest::TempDir dir;
    Product_props props;
    String path = String(dir.write("default.props", two_layer_style).c_str());
    String kept;
    ASSERT_TRUE(navcore::read_product_props(props, path, kept));

    Render_manager map_screen(&props);
    Render_manager commands(&props);
    navcore::Ld_packet& ours = *map_screen.layer_display_root().children[0];
    navcore::Ld_packet& theirs = *commands.layer_display_root().children[0];
    navcore::Ld_packet& record = *props.layer_display.children[0];

    // Calling get on this copy must not make the same field owned in the other renderer's copy or
    // in the props record.
    ours.line_width.get();  // a first read
    EXPECT_FALSE(theirs.line_width.owned());
    EXPECT_FALSE(record.line_width.owned());
    ours.line_color.get() = Rgba_colour(255, 0, 0, 255);  // a route colour
    EXPECT_EQ(theirs.line_color.peek(), Rgba_colour(0, 0, 255, 255));
    EXPECT_EQ(record.line_color.peek(), Rgba_colour(0, 0, 255, 255));

    // Caches that name the packets of the copy.
    navcore::Ld_packet* old_root = &map_screen.layer_display_root();
    // These caches are filled by hand with pointers into the copy to see which ones a refresh
    // empties; the layer-and-style key is the layer name followed by the style set name.
    map_screen.ld_packets_by_style_set[String("day_1")] = {old_root, &ours};
    map_screen.ld_packets_by_layer_and_style_set[String("special:Route highlightday_1")] = {&ours};
    map_screen.dm_packets_by_style_set[String("day_1")] = {&map_screen.display_mode_root()};
    map_screen.display_mode_table[String("day_1")] = {&map_screen.display_mode_root(), String("dm")};
    map_screen.point_marker_cache[&ours];
    map_screen.packet_scratch.push_back(&ours);

    // The props' load count has not moved since the copy was made, so the copy and its caches are
    // kept.
    map_screen.refresh_packets();  // nothing read since: the copy stays
    EXPECT_EQ(&map_screen.layer_display_root(), old_root);
    EXPECT_EQ(map_screen.ld_packets_by_style_set.size(), 1u);

    ASSERT_TRUE(navcore::read_product_props(props, path, kept));  // a second load
    for (Render_manager* rm : {&map_screen, &commands}) {
        // The second read moved the props' load count past the one each renderer made its copy at.
        EXPECT_NE(rm->packets_load_count(), props.load_count());
        rm->refresh_packets();
        EXPECT_EQ(rm->packets_load_count(), props.load_count());
        // The fresh copy carries the props' blue again; the red set on the old copy is gone with
        // it.
        EXPECT_EQ(rm->layer_display_root().children[0]->line_color.peek(), Rgba_colour(0, 0, 255, 255));
    }
    EXPECT_NE(&map_screen.layer_display_root(), old_root);
    EXPECT_NE(&map_screen.layer_display_root(), &commands.layer_display_root());
    EXPECT_TRUE(map_screen.ld_packets_by_style_set.empty());
    EXPECT_TRUE(map_screen.ld_packets_by_layer_and_style_set.empty());
    EXPECT_TRUE(map_screen.dm_packets_by_style_set.empty());
    EXPECT_TRUE(map_screen.display_mode_table.empty());
    EXPECT_TRUE(map_screen.point_marker_cache.empty());
    EXPECT_TRUE(map_screen.packet_scratch.empty());
}

}  // namespace
