/*
 * Runs whole render passes over a small map fixture and checks their outcome, the background, the
 * completed_render_order that lets an interrupted pass resume, the cache counter claim held while
 * drawing, and what is logged. A Scene opens the fixture, loads a style with day and night display
 * modes, builds a renderer aimed at a 64 by 48 buffer of 16-bit pixels, and swaps its map-data
 * stage for one that reads the map paths and then adds one sink collection of order 10 whose
 * Spy_sink counts draws. Stage_script steers that stage and sink per test, making the sink
 * interrupt or throw or the stage throw a store error.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "dataset/town_fixture.h"
#include "navcore/cache_manager.h"
#include "navcore/env.h"
#include "navcore/errors.h"
#include "navcore/geo_math.h"
#include "navcore/legendmgr/legend_analyzer.h"
#include "navcore/render/props_reader.h"
#include "navcore/render/render_manager.h"
#include "navcore/store2/map_block_cache.h"
#include "platform/clock.h"
#include "render/text_canvas.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using navcore::Render_manager;
using navcore::Render_result;
using navcore::Sink_coll;
using navcore::String;

// Builds the style text: layer_packets go ahead of a layer packet matching every view mode, layer
// and scale, and day_extra is appended inside the day display mode packet's settings.
std::string style(const std::string& day_extra = "", const std::string& layer_packets = "") {
    return R"j([{"Layer display settings": [{"Packet name": "root"}, [)j" + layer_packets +
           R"j([{"Packet name": "all", "Viewmodes": ["*"], "Layers": ["*"], "Scales": [0, 1e12]}]]],
        "Display mode settings": [{"Packet name": "root"}, [
        [{"Packet name": "day", "Viewmodes": ["day_*"], "Map background color": [18, 52, 86, 255])j" + day_extra + R"j(}],
        [{"Packet name": "night", "Viewmodes": ["night_*"], "Map background color": [0, 0, 0, 255]}]]]}])j";
}

// What the map-data stage is told to do: a collection of order 10 with a
// sink that records its renders and may interrupt or throw.
struct Stage_script {
    int renders = 0;
    int stage_calls = 0;
    // The counter value the sink read while drawing, to check the pass held a claim at that
    // moment.
    uint64_t claim_seen = 0;
    bool interrupt_in_sink = false;
    bool throw_in_sink = false;
    bool throw_store_error = false;
    // completed_render_order when the stage throws, to check a store error leaves it where it was.
    int32_t order_at_throw = 0;
};

class Spy_sink : public navcore::Render_sink_interface {
public:
    Spy_sink(Stage_script& script, Render_manager& rm) : script_(script), rm_(rm) {}
    void add_polygons(navcore::Tagged_path_storage&) override {}
    void add_polylines(navcore::Tagged_path_storage&) override {}
    void add_points(navcore::Tagged_path_storage&, uint64_t, const char*) override {}
    // Runs inside the pass, so raising interrupt_flag here stops the pass only after this
    // collection has been drawn.
    void render(const std::atomic<int32_t>*) override {
        ++script_.renders;
        script_.claim_seen = navcore::Cache_manager::instance().counter(rm_.cache_slot);
        if (script_.throw_in_sink) throw std::runtime_error("sink broke");
        if (script_.interrupt_in_sink) rm_.interrupt_flag = 1;
    }
    void render_secondary(const std::atomic<int32_t>*) override {}
    void reset() override {}
    bool is_empty() const override { return false; }
    bool is_secondary() const override { return false; }
    void print_stats(String) override {}

private:
    Stage_script& script_;
    Render_manager& rm_;
};

// Owns everything a pass needs; the fields live as long as the scene so the renderer's target
// buffer and props stay valid.
struct Scene {
    explicit Scene(const std::string& text = style())
        : pixels(64 * 48, 0), buffer(reinterpret_cast<uint8_t*>(pixels.data()), 64, 48, 64 * 2) {
        navtest::open_scene_on_host(dir, navtest::read_text(std::string(NAV_SOURCE_DIR) + "/tests/render/data/three_layers.json"),
                                    slots);
        String path = String(dir.write("default.props", text).c_str());
        String kept;
        EXPECT_TRUE(navcore::read_product_props(props, path, kept));
        rm = std::make_unique<Render_manager>(&props);
        rm->set_display_mode(1, "day");
        rm->set_viewport_center(32, 24, 0, 0);
        rm->set_viewport_map_scale(2.0f);
        rm->set_target_buffer(&buffer);
        rm->map_data_stage = [this](Render_manager& m, navcore::Render_state& state) {
            ++script.stage_calls;
            navcore::render_map_paths(m, state);
            if (script.throw_store_error) {
                script.order_at_throw = m.completed_render_order;
                throw navcore::E_store_db_error("bad page", "m.ndb", "checksum");
            }
            Sink_coll coll;
            coll.style_name = "spy";
            coll.sinks[Sink_coll::area] = std::make_unique<Spy_sink>(script, m);
            // The pass draws this collection as order 10, so an interruption inside its sink
            // leaves completed_render_order at 9.
            state.current_sink_coll = &m.sink_map.emplace(10, std::move(coll))->second;
        };
    }
    ~Scene() {
        // The renderer is destroyed before the map databases it read are closed.
        rm.reset();
        for (uint32_t slot : slots) navcore::close_map_database(slot);
    }
    Render_result render(uint32_t limit = 0) { return rm->render(limit); }
    // Pixel 0 gets a value no fill writes here, so marked() tells whether the background has been
    // filled since.
    void mark() { pixels[0] = 0x1234; }
    bool marked() const { return pixels[0] == 0x1234; }

    navtest::TempDir dir;
    std::vector<uint32_t> slots;
    std::vector<uint16_t> pixels;
    agg::rendering_buffer buffer;
    navcore::Product_props props;
    std::unique_ptr<Render_manager> rm;
    Stage_script script;
};

// A completed pass sets completed_render_order to INT_MAX, fills with the day background and gives
// its cache claim back; with nothing changed the next pass is skipped, logged, and leaves pixels,
// draws and the completed count alone.
TEST(RenderPass, CompletesThenSkipsWhenNothingChanged) {
    Scene s;
    Render_result first = s.render();
    EXPECT_EQ(first.outcome, Render_result::completed) << first.error.c_str();
    EXPECT_EQ(s.rm->completed_render_order, INT_MAX);
    EXPECT_EQ(navcore::current_render_state(), &s.rm->render_state);
    // The day background 18, 52, 86 in 5-6-5 bits: 18>>3 = 2, 52>>2 = 13, 86>>3 = 10, and
    // (2<<11)|(13<<5)|10 = 0x11AA.
    EXPECT_EQ(s.pixels[100], 0x11AA);
    EXPECT_EQ(s.script.renders, 1);
    // The claim is nonzero only while drawing and is back to 0 once the pass ends.
    EXPECT_EQ(s.script.claim_seen, 2097152u);
    EXPECT_EQ(navcore::Cache_manager::instance().counter(s.rm->cache_slot), 0u);
    const int32_t counted = s.rm->completed_renders.load();

    s.mark();
    navtest::LogCapture log;
    EXPECT_EQ(s.render().outcome, Render_result::skipped);
    EXPECT_TRUE(log.contains("skipping render, nothing changed"));
    EXPECT_TRUE(s.marked());
    EXPECT_EQ(s.script.renders, 1);
    EXPECT_EQ(s.rm->completed_renders.load(), counted);
    EXPECT_EQ(navcore::Cache_manager::instance().counter(s.rm->cache_slot), 0u);

    // Neither the perspective angle nor the display scale alone is a change.
    s.rm->set_viewport_perspective_angle(0.5f);
    navcore::Viewport_info info = s.rm->get_viewport_info();
    // The display scale is changed by reading the whole viewport info, editing it and setting it
    // back.
    info.display_scale *= 1.2f;
    s.rm->set_viewport_info(info);
    EXPECT_EQ(s.render().outcome, Render_result::skipped);
}

// Each of these changes makes the next pass reset completed_render_order, naming the change in the
// log, so it refills the background and draws the collection again.
TEST(RenderPass, ChangesThatStartFromScratch) {
    struct Row {
        const char* name;
        std::function<void(Render_manager&)> change;
        const char* reason;
    } rows[] = {
        {"map scale", [](Render_manager& rm) { rm.set_viewport_map_scale(3.0f); }, "viewport info changed"},
        {"display mode", [](Render_manager& rm) { rm.set_display_mode(1, "night"); }, "disp mode changed"},
        {"highlighted objects", [](Render_manager& rm) { rm.highlighted_objects.append({42, 0}); },
         "highlighted objects list changed"},
    };
    for (const Row& row : rows) {
        Scene s;
        ASSERT_EQ(s.render().outcome, Render_result::completed) << row.name;
        row.change(*s.rm);
        s.mark();
        navtest::LogCapture log;
        EXPECT_EQ(s.render().outcome, Render_result::completed) << row.name;
        EXPECT_TRUE(log.contains(std::string("reset completed_render_order (") + row.reason + ")")) << row.name;
        EXPECT_FALSE(s.marked()) << row.name << ": the background was filled again";
        EXPECT_EQ(s.script.renders, 2) << row.name;
    }
}

TEST(RenderPass, InterruptedBeforeDrawingAndResumedAfterCollections) {
    {
        // The flag raised by another thread right after the pass cleared it.
        Scene s;
        // tick_ms is called after the pass has cleared the interrupt flag, so raising it here
        // stops the pass before the stage runs or anything is filled.
        s.rm->tick_ms = [&s] {
            s.rm->interrupt_flag = 1;
            return platform::tick_count_ms();
        };
        EXPECT_EQ(s.render().outcome, Render_result::interrupted);
        // Nothing finished, so the next pass starts from scratch.
        EXPECT_EQ(s.rm->completed_render_order, -1);
        EXPECT_EQ(s.pixels[100], 0) << "nothing drawn";
        EXPECT_EQ(s.script.stage_calls, 0);
        EXPECT_EQ(navcore::Cache_manager::instance().counter(s.rm->cache_slot), 0u);
    }
    // Interrupted once the collection of order 10 was drawn.
    Scene s;
    s.script.interrupt_in_sink = true;
    EXPECT_EQ(s.render().outcome, Render_result::interrupted);
    // One below the interrupted collection's order: everything before order 10 counts as done.
    EXPECT_EQ(s.rm->completed_render_order, 9);
    const navcore::Legend_analyzer* analyzer = s.rm->text_context.analyzer.get();
    ASSERT_NE(analyzer, nullptr);
    // An extra palette entry shows whether a later pass redoes the jam style set-up, which would
    // change the size.
    s.rm->render_state.jam_palette.push_back({});
    const size_t palette = s.rm->render_state.jam_palette.size();
    const int32_t counted = s.rm->completed_renders.load();

    s.script.interrupt_in_sink = false;
    s.mark();
    // Resuming from order 9 skips the background fill and the set-up, but the order-10 collection
    // is drawn again.
    EXPECT_EQ(s.render().outcome, Render_result::completed);
    EXPECT_TRUE(s.marked()) << "no background over a resumed picture";
    EXPECT_EQ(s.rm->render_state.jam_palette.size(), palette) << "no jam style set-up";
    EXPECT_EQ(s.script.renders, 2) << "every collection drawn again";
    EXPECT_EQ(s.rm->completed_renders.load(), counted + 1);
    EXPECT_EQ(s.rm->text_context.analyzer.get(), nullptr) << "released once complete";
    (void)analyzer;
}

// An interrupted pass keeps its legend analyzer, and the resumed pass must see that same one in
// its stage.
TEST(RenderPass, KeptAnalyzerAcrossAnInterruption) {
    Scene s;
    s.script.interrupt_in_sink = true;
    s.render();
    const navcore::Legend_analyzer* analyzer = s.rm->text_context.analyzer.get();
    // The resumed pass gets a stage that only checks the analyzer.
    s.rm->map_data_stage = [&](Render_manager&, navcore::Render_state&) {
        EXPECT_EQ(s.rm->text_context.analyzer.get(), analyzer);
    };
    s.render();
}

// A sink exception ends the pass as failed with its message, counts it as both completed and
// interrupted, resets completed_render_order to -1 and frees the claim, so the next pass starts
// over. A store error is thrown on to the caller instead, leaving the order where it was when the
// stage threw but still freeing the claim.
TEST(RenderPass, FailuresAreReportedAndStoreErrorsPassThrough) {
    {
        Scene s;
        s.script.throw_in_sink = true;
        const int32_t first = s.rm->completed_renders.load(), second = s.rm->interrupted_renders.load();
        navtest::LogCapture log;
        Render_result r = s.render();
        EXPECT_EQ(r.outcome, Render_result::failed);
        EXPECT_EQ(std::string(r.error.c_str()), "sink broke");
        EXPECT_TRUE(log.contains("render(): exception 'sink broke'"));
        EXPECT_EQ(s.rm->completed_renders.load(), first + 1);
        EXPECT_EQ(s.rm->interrupted_renders.load(), second + 1);
        EXPECT_EQ(s.rm->completed_render_order, -1);
        EXPECT_EQ(navcore::Cache_manager::instance().counter(s.rm->cache_slot), 0u);
        s.script.throw_in_sink = false;
        s.mark();
        EXPECT_EQ(s.render().outcome, Render_result::completed);
        EXPECT_FALSE(s.marked()) << "started from scratch";
    }
    Scene s;
    s.script.throw_store_error = true;
    EXPECT_THROW(s.render(), navcore::E_store_db_error);
    EXPECT_EQ(s.rm->completed_render_order, s.script.order_at_throw);
    EXPECT_EQ(navcore::Cache_manager::instance().counter(s.rm->cache_slot), 0u);
}

TEST(RenderPass, MakesTheBlockCacheOnceAndNeedsAnOpenMap) {
    {
        navcore::Env_write_lock lock;
        // Emptying the shared block cache first makes the first pass create it, and the second
        // pass must reuse that one.
        lock.env().map_block_cache = navcore::Shared_ptr<navcore::Map_block_cache>();
    }
    Scene s;
    s.render();
    navcore::Map_block_cache* cache = navcore::Env_ref::get().map_block_cache.get();
    ASSERT_NE(cache, nullptr);
    s.rm->set_viewport_map_scale(5.0f);
    s.render();
    EXPECT_EQ(navcore::Env_ref::get().map_block_cache.get(), cache);

    // With every map closed the pass reports not_drawn and changes nothing: no fill, the same
    // order and no extra completed count.
    for (uint32_t slot : s.slots) navcore::close_map_database(slot);
    s.slots.clear();
    s.rm->set_viewport_map_scale(7.0f);
    const int32_t order = s.rm->completed_render_order, counted = s.rm->completed_renders.load();
    s.mark();
    EXPECT_EQ(s.render().outcome, Render_result::not_drawn);
    EXPECT_TRUE(s.marked());
    EXPECT_EQ(s.rm->completed_render_order, order);
    EXPECT_EQ(s.rm->completed_renders.load(), counted);
}

// The day packet's layer order and disabled layers decide each layer's place: the last listing of
// a name wins, "wat*" matches water, and a disabled layer gets -1.
TEST(RenderPass, LayerOrderAndVisibleLayers) {
    Scene s(style(R"j(, "Layer order": ["poi", "Roads", "poi"], "Disabled layers": ["Poi", "wat*"])j",
                  ""));
    ASSERT_EQ(s.render().outcome, Render_result::completed);
    const navcore::Render_state& state = s.rm->render_state;
    // One entry per fixture layer, indexed roads, water, poi, each holding that layer's place.
    ASSERT_EQ(state.layer_order.size(), 3u);  // roads, water, poi
    EXPECT_EQ(state.layer_order[0], 1);
    EXPECT_EQ(state.layer_order[2], 2) << "the last listing";
    EXPECT_EQ(state.layer_order[1], -1) << "water is disabled by its pattern";
    EXPECT_EQ(state.visible_layers.size(), 2u) << "'Poi' does not disable 'poi'";

    // A water layer packet with "Layer enabled" false hides water just as a disabled name does,
    // and roads, now unlisted, is placed after the listed poi.
    Scene hidden(style(R"j(, "Layer order": ["poi"])j", R"j([{"Packet name": "hidden water", "Viewmodes": ["*"], "Layers": ["water"], "Scales": [0, 1e12], "Layer enabled": false}], )j"));
    ASSERT_EQ(hidden.render().outcome, Render_result::completed);
    EXPECT_EQ(hidden.rm->render_state.visible_layers.size(), 2u);
    EXPECT_EQ(hidden.rm->render_state.layer_order[1], -1);
    EXPECT_EQ(hidden.rm->render_state.layer_order[0], 1003) << "unlisted: after every listed layer";
}

// A map scale of 0 leaves nothing drawable, yet the pass still fills the background and reports
// completed without running the stage.
TEST(RenderPass, NotDrawableViewGetsItsBackgroundOnly) {
    Scene s;
    s.rm->set_viewport_map_scale(0.0f);
    EXPECT_EQ(s.render().outcome, Render_result::completed);
    EXPECT_EQ(s.pixels[100], 0x11AA);
    EXPECT_EQ(s.script.stage_calls, 0);
}

// A tilted view on a tall screen: the rows above the far edge reach beyond
// the horizon, where converting a screen point to the map mirrors it behind
// the eye. The paths in view are read all the same; before, the whole
// buffer's corners bounded the test of every path set, and with them
// mirrored the map in view was skipped (a blank map with the route gone
// when zooming out in a portrait 3D view).
TEST(RenderPass, ATiltedViewReachingPastTheHorizonReadsThePathsInView) {
    texttest::Program_folder fonts;  // the names of the paths read
    Scene s;
    std::vector<uint16_t> tall(48 * 96, 0);
    agg::rendering_buffer buffer(reinterpret_cast<uint8_t*>(tall.data()), 48, 96, 48 * 2);
    const double deg = M_PI / 180.0;
    const navcore::Map_point origin = navcore::geo_to_map_point(9.52 * deg, 47.14 * deg);  // the scene's
    s.rm->set_display_mode(2, "day");
    s.rm->set_viewport_perspective_angle(1.0471976f);
    s.rm->set_target_buffer(&buffer);
    s.rm->set_viewport_reference_point(24, 32);
    // 20 m a pixel, the vehicle 200 m south of the scene: its kilometre of
    // road crosses the view just ahead.
    const float units = static_cast<float>(20.0 / navcore::map_dx_distance(1, origin.x, origin.y));
    s.rm->set_viewport_center(24, 32, origin.x, origin.y - static_cast<int32_t>(10 * units));
    s.rm->set_viewport_map_scale(units);
    int32_t visible[4];
    s.rm->get_visible_rect(visible);
    // The visible rect stops short of the buffer's 96 rows, so some rows lie outside the drawn
    // map.
    ASSERT_LT(visible[3], 96);
    double top_x = 24, top_y = 95;
    // Converted to the map, row 95 lands behind the eye, the case the pass must still read paths
    // for.
    s.rm->screen_to_map.screen_to_map(top_x, top_y);
    ASSERT_FALSE(s.rm->map_to_screen.in_front_of_eye(top_x, top_y)) << "the top row should lie beyond the horizon";

    navtest::LogCapture log;
    ASSERT_EQ(s.render().outcome, Render_result::completed);
    // The log shows no path set was skipped and a layer reached the path sink.
    EXPECT_TRUE(log.contains("read_sorted_paths(): 0 path sets skipped"));
    EXPECT_TRUE(log.contains("render_path_sink::layer("));
}

// fill_background covers every pixel of the target with the mode's background, and a target of
// zero width or zero height must leave its memory untouched.
TEST(RenderPass, FillBackground) {
    Scene s;
    // The "day_1" entry is looked up before filling, as a pass would.
    s.rm->get_display_mode_entry("day_1");
    s.rm->fill_background();
    for (uint16_t p : s.pixels) ASSERT_EQ(p, 0x11AA);

    std::vector<uint16_t> none(8, 0x5555);
    for (auto [w, h] : {std::pair{0u, 2u}, {4u, 0u}}) {
        agg::rendering_buffer empty(reinterpret_cast<uint8_t*>(none.data()), w, h, 8);
        s.rm->set_target_buffer(&empty);
        s.rm->fill_background();
        for (uint16_t p : none) EXPECT_EQ(p, 0x5555);
    }
}

}  // namespace
