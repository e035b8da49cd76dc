/*
 * Tests display-mode handling in Render_manager: style() writes props with a day and a night
 * packet, and Styled loads them into a fresh manager. Open_map opens the three-layer scene on the
 * engine host whenever a test needs real layer names. The tests cover how set_display_mode turns a
 * scheme into names such as "day_1", how get_display_mode_entry applies the background, gamma and
 * halo values, how update_app_options fills an empty layer order, and whether lookups from another
 * thread see consistent entries. Each test that uses Open_map creates it before Styled.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "dataset/town_fixture.h"
#include "navcore/errors.h"
#include "navcore/render/props_reader.h"
#include "navcore/render/render_manager.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using navcore::Product_props;
using navcore::Render_manager;
using navcore::Rgba_colour;
using navcore::String;

std::string scene_three_layers() {
    return navtest::read_text(std::string(NAV_SOURCE_DIR) + "/tests/render/data/three_layers.json");
}

// Display modes for day and night; the root's "Layer order" is `order`
// (absent when empty) and the night packet gets gamma when asked.
std::string style(const std::string& order = "", const std::string& night_extra = "") {
    // With a non-empty `order` the root gains a "Layer order" key, e.g. style(R"j(["water"])j")
    // gives `"Layer order": ["water"]}`.
    std::string root = R"j({"Packet name": "root")j" + (order.empty() ? "" : ", \"Layer order\": " + order) + "}";
    // night_extra is spliced in after the halo strength inside the night packet, so it must begin
    // with a comma. The gamma row repeats "Map background color" there, and the test expects that
    // later value's alpha of 100.
    return R"j([{"Display mode settings": [)j" + root + R"j(, [
        [{"Packet name": "day", "Viewmodes": ["day_*"], "Map background color": [242, 239, 233, 255]}],
        [{"Packet name": "night", "Viewmodes": ["night_*"], "Map background color": [0, 0, 0, 255], "Legend halo strength": 500)j" +
           night_extra + R"j(}]
    ]]}])j";
}

struct Styled {
    explicit Styled(const std::string& text) {
        String path = String(dir.write("default.props", text).c_str());
        String kept;
        EXPECT_TRUE(navcore::read_product_props(props, path, kept));
        rm = std::make_unique<Render_manager>(&props);
    }
    // Returns the packet's list by reference, so tests can clear it in place and observe refills.
    navcore::String_list& order_of(const char* name) { return rm->get_display_mode_entry(name).packet->layer_order.get(); }
    navtest::TempDir dir;
    Product_props props;
    std::unique_ptr<Render_manager> rm;
};

// The three-layer map opened through the engine host for one test.
struct Open_map {
    // open_scene_on_host fills `slots`, which the destructor closes one by one.
    Open_map() {
        navtest::open_scene_on_host(dir, scene_three_layers(), slots);
        navcore::install_map_dataset();
    }
    ~Open_map() {
        for (uint32_t slot : slots) navcore::close_map_database(slot);
    }
    navtest::TempDir dir;
    std::vector<uint32_t> slots;
};

std::vector<std::string> names(const navcore::String_list& list) {
    std::vector<std::string> out;
    for (const String& s : list) out.emplace_back(s.c_str());
    return out;
}

// "day" with mode 1 resolves to "day_1" without marking the options dirty and fills the order with
// the scene's three layers. A capitalised "Night" still resolves to "night_1".
TEST(DisplayMode, SchemesSelectStyleSetsAndRebuildOptionsOnChange) {
    Open_map map;
    Styled s(style());
    navtest::LogCapture log;
    s.rm->set_display_mode(1, "day");
    EXPECT_EQ(s.rm->display_mode_name, "day_1");
    EXPECT_EQ(s.rm->app_options_dirty.load(), 0);
    EXPECT_EQ(names(s.order_of("day_1")), (std::vector<std::string>{"roads", "water", "poi"}));

    // The same name again leaves the options alone: an emptied list stays
    // empty.
    s.order_of("day_1").clear();
    s.rm->set_display_mode(1, "day");
    EXPECT_TRUE(s.order_of("day_1").empty());

    // This switch to another name is what triggers the refill logged below.
    s.rm->set_display_mode(2, "Night");
    EXPECT_EQ(s.rm->display_mode, 2);
    EXPECT_EQ(s.rm->display_mode_name, "night_1");
    EXPECT_EQ(names(s.order_of("night_1")).size(), 3u);
    EXPECT_TRUE(log.contains("Render_manager::set_display_mode(2, Night)"));
    EXPECT_TRUE(log.contains("update_app_options(): populating empty layers_order vector"));
}

// The gamma row expects alpha to survive unchanged while the colour channels and the correction
// mode change.
TEST(DisplayMode, BackgroundGammaAndLegendStrengths) {
    struct Row {
        const char* name;
        std::string night_extra;
        Rgba_colour background;
    } rows[] = {
        {"no gamma", "", {0, 0, 0, 255}},
        {"gamma changes colour but not alpha", R"j(, "Map background color": [128, 64, 32, 100], "Enable gamma correction": true, "Gamma value": 2.0)j",
         {0, 0, 0, 100}},
    };
    for (const Row& row : rows) {
        Styled s(style("", row.night_extra));
        s.rm->set_display_mode(1, "night");
        s.rm->get_display_mode_entry(s.rm->display_mode_name);  // without a map, the lookup applies the values
        if (row.night_extra.empty()) {
            EXPECT_EQ(s.rm->background_colour, row.background) << row.name;
        } else {
            EXPECT_EQ(s.rm->background_colour.a, 100) << row.name;
            EXPECT_NE(s.rm->background_colour, Rgba_colour(128, 64, 32, 100)) << row.name;
            EXPECT_NE(s.rm->gamma_correction.mode, navcore::Gamma_correction::identity) << row.name;
        }
        EXPECT_EQ(s.rm->font_manager.halo_strength, 500) << row.name;
    }

    // A halo strength changed between two lookups reaches the font manager
    // once, and empties its finished glyphs once.
    Styled s(style());
    s.rm->set_display_mode(1, "night");
    // A non-zero cache size makes the clearing visible; the next lookup with an unchanged strength
    // must leave it at 1000.
    s.rm->font_manager.bitmap_glyph_cache_size = 1000;
    s.rm->get_display_mode_entry("night_1").packet->legend_halo_strength.get() = 300;
    s.rm->get_display_mode_entry("night_1");
    EXPECT_EQ(s.rm->font_manager.halo_strength, 300);
    EXPECT_EQ(s.rm->font_manager.bitmap_glyph_cache_size, 0u);
    s.rm->font_manager.bitmap_glyph_cache_size = 1000;
    s.rm->get_display_mode_entry("night_1");
    EXPECT_EQ(s.rm->font_manager.bitmap_glyph_cache_size, 1000u);
}

// A null packet fails an assertion check whose message contains the checked expression.
TEST(DisplayMode, NullPacketFailsItsCheck) {
    Styled s(style());
    try {
        s.rm->apply_display_mode_params(nullptr);
        FAIL() << "no exception";
    } catch (const navcore::E_assertion_failed& e) {
        EXPECT_NE(std::string(e.what()).find("&dmp != 0"), std::string::npos) << e.what();
    }
}

// Without an open map the lists stay empty and update_app_options leaves app_options_dirty at 1.
TEST(DisplayMode, LayerOrder) {
    struct Row {
        const char* name;
        std::string order;
        bool map_open;
        std::vector<std::string> first, second;
        int dirty;
    } rows[] = {
        {"absent list filled in layer order", "", true, {"roads", "water", "poi"}, {"roads", "water", "poi"}, 0},
        {"one name stays", R"j(["water"])j", true, {"water"}, {"water"}, 0},
        {"no map open", "", false, {}, {}, 1},
    };
    for (const Row& row : rows) {
        // The map is destroyed at the end of each iteration, which closes its slots before the
        // next row.
        std::unique_ptr<Open_map> map;
        if (row.map_open) map = std::make_unique<Open_map>();
        Styled s(style(row.order));
        s.rm->select_display_mode_name("day_1");
        EXPECT_EQ(names(s.order_of("day_1")), row.first) << row.name;
        s.rm->update_app_options();
        EXPECT_EQ(names(s.order_of("day_1")), row.second) << row.name;
        EXPECT_EQ(s.rm->app_options_dirty.load(), row.dirty) << row.name;
    }
}

// The viewer counts as bad any entry with a null packet, or whose entry name or packet name
// differs from the requested scheme, while the main thread alternates modes 300 times.
TEST(DisplayMode, LookupsFromOtherThreadsSeeWholeEntries) {
    Styled s(style());
    s.rm->set_display_mode(1, "day");
    s.rm->set_viewport(0, 0, 100, 100);
    s.rm->get_display_mode_entry("day_1");
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    const Rgba_colour day_background = s.rm->background_colour;
    std::thread viewer([&] {
        while (!stop) {
            s.rm->set_viewport_map_scale(2.0f);
            s.rm->set_viewport_map_scale(3.0f);
            for (const char* name : {"day_1", "night_1"}) {
                navcore::Display_mode_entry e = s.rm->get_display_mode_entry(name);
                if (!e.packet || e.packet_name != String(name[0] == 'd' ? "day" : "night") ||
                    e.packet->packet_name.peek() != e.packet_name)
                    ++bad;
            }
        }
    });
    // Even i selects "day" and odd i selects "night", so the loop ends on night.
    for (int i = 0; i < 300; ++i) s.rm->set_display_mode(1, i % 2 ? "night" : "day");
    stop = true;
    viewer.join();
    EXPECT_EQ(bad.load(), 0);
    // Renderer-wide values are the rendering thread's own: the viewer's
    // lookups of the night packet never set them.
    EXPECT_EQ(s.rm->background_colour, day_background);
    // The same lookup made from this thread does apply the night background.
    s.rm->get_display_mode_entry("night_1");
    EXPECT_EQ(s.rm->background_colour, Rgba_colour(0, 0, 0, 255));
}

}  // namespace
