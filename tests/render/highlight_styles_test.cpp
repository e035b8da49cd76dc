// Highlight styles: the route colour operations, the object highlight's
// style and the jam styles' palette and slots.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "dataset/town_fixture.h"
#include "navcore/env.h"
#include "navcore/render/highlight_styles.h"
#include "navcore/render/ld_packet.h"
#include "navcore/render/props_reader.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/render_path_query.h"
#include "render/text_canvas.h"
#include "support/temp_dir.h"

namespace navcore {
namespace {

const char* jam_kinds[8] = {"preferred", "permanent block", "permanent oneway", "temporary block",
                            "green",     "yellow",          "red",              "brown"};

// Returns a one-element array holding a packet for every view mode and all scales, whose only
// layer has the packet's own name. `extra` is pasted inside the object unchanged, so it must start
// with a comma. For example, packet("x", "") gives [{"Packet name": "x", "Viewmodes": ["*"],
// "Layers": ["x"], "Scales": [0, 1e12]}].
std::string packet(const std::string& name, const std::string& extra) {
    return R"([{"Packet name": ")" + name + R"(", "Viewmodes": ["*"], "Layers": [")" + name +
           R"("], "Scales": [0, 1e12])" + extra + "}]";
}

// The style: every jam kind (those in `disabled` with "Layer enabled"
// false), the road colour, and route packets under a parent that sets the
// route colours.
std::string style(const std::vector<std::string>& disabled = {}, bool road_enabled = true) {
    std::string packets;
    for (const char* kind : jam_kinds) {
        bool off = false;
        // A kind is disabled when any entry of `disabled` equals it, so repeated names do no harm.
        for (const std::string& d : disabled) off = off || d == kind;
        // Every jam kind gets the same line colour (200, 0, 0, 255) and line width, so the palette
        // checks can use one expected colour.
        packets += packet(std::string("special:Jam highlight ") + kind,
                          R"(, "Line color": [200, 0, 0, 255], "Line width": "0.5")" +
                              std::string(off ? R"(, "Layer enabled": false)" : "")) +
                   ",";
    }
    // The road packet is half-transparent white; after the render it is expected as (127, 127,
    // 127, 128).
    packets += packet("special:Jam highlight road", std::string(R"(, "Line color": [255, 255, 255, 128])") +
                                                        (road_enabled ? "" : R"(, "Layer enabled": false)")) +
               ",";
    // The "routes" parent sets the line and frame colours and adds no packet of its own. The two
    // route packets beneath it set neither, so at first everything they report comes from this
    // parent.
    packets += R"([{"Packet name": "routes", "Line color": [10, 20, 30, 40], "Polygon frame color": [50, 60, 70, 80]}, [)" +
               packet("special:Route highlight", "") + "," + packet("special:Route highlight (done part)", "") + "]],";
    // Each earlier packet ends with a comma, so the catch-all "all" packet (every layer, rank 100)
    // closes the list. The display modes define only "day", which matches the day_* view modes.
    return R"j([{"Layer display settings": [{"Packet name": "root"}, [)j" + packets +
           R"j([{"Packet name": "all", "Viewmodes": ["*"], "Layers": ["*"], "Scales": [0, 1e12], "Packet rank": 100}]]],
        "Display mode settings": [{"Packet name": "root"}, [
        [{"Packet name": "day", "Viewmodes": ["day_*"], "Map background color": [18, 52, 86, 255]}]]]}])j";
}

struct Scene {
    // The constructor opens the scene's map databases into `slots`, then writes `text` to
    // default.props and reads it. Only after that does it build the render manager on those props,
    // centre the viewport on the 64 x 48 target and attach the buffer.
    explicit Scene(const std::string& text = style())
        : pixels(64 * 48, 0), buffer(reinterpret_cast<uint8_t*>(pixels.data()), 64, 48, 64 * 2) {
        navtest::open_scene_on_host(dir, navtest::read_text(std::string(NAV_SOURCE_DIR) + "/tests/render/data/three_layers.json"),
                                    slots);
        String kept;
        EXPECT_TRUE(read_product_props(props, String(dir.write("default.props", text).c_str()), kept));
        rm = std::make_unique<Render_manager>(&props);
        rm->set_display_mode(1, "day");
        rm->set_viewport_center(32, 24, 0, 0);
        rm->set_viewport_map_scale(2.0f);
        rm->set_target_buffer(&buffer);
    }
    ~Scene() {
        // The render manager is released before the databases in `slots` are closed.
        rm.reset();
        for (uint32_t slot : slots) close_map_database(slot);
    }
    // A render from scratch.
    void render() {
        // Each call multiplies the scale by 1.25, so two renders in a row never share a scale; the
        // first render after construction runs at 2.5.
        rm->set_viewport_map_scale(rm->get_viewport_map_scale() * 1.25f);
        // ASSERT_EQ inside a helper only returns from render(); the calling test goes on.
        ASSERT_EQ(rm->render(0).outcome, Render_result::completed);
    }
    uint32_t slot_of(uint8_t type, uint8_t jam_class) const {
        // Builds a jam record with the road type in byte 0 and the jam class in byte 3; the middle
        // bytes are zero.
        const uint8_t record[4] = {type, 0, 0, jam_class};
        return jam_class_of(record);
    }
    // Reads the manager's render_state, so the slots reflect the most recent render.
    uint32_t jam_class_of(const uint8_t record[4]) const { return jam_class(rm->render_state, record, 50); }

    texttest::Program_folder program;
    navtest::TempDir dir;
    std::vector<uint32_t> slots;
    std::vector<uint16_t> pixels;
    agg::rendering_buffer buffer;
    Product_props props;
    std::unique_ptr<Render_manager> rm;
};

// Searches depth-first, checking a node before its children, and returns the first packet whose
// name matches, or nullptr if none does.
Ld_packet* find_packet(Ld_packet& node, const std::string& name) {
    if (node.packet_name.peek() == name.c_str()) return &node;
    for (Ld_packet* child : node.children)
        if (Ld_packet* found = find_packet(*child, name)) return found;
    return nullptr;
}

TEST(HighlightStyles, RouteColoursAreReadAsInheritedAndThenOwned) {
    Scene s;
    Rgba_colour line, done, casing, done_casing;
    // None of the route packets sets a colour, so line and done come from the parent's Line color,
    // and both casings come from its Polygon frame color.
    get_route_colors(*s.rm, "day", line, done, casing, done_casing);
    EXPECT_EQ(line, Rgba_colour(10, 20, 30, 40));
    EXPECT_EQ(done, Rgba_colour(10, 20, 30, 40));
    EXPECT_EQ(casing, Rgba_colour(50, 60, 70, 80));
    EXPECT_EQ(done_casing, Rgba_colour(50, 60, 70, 80));

    // The parent changes; the route packets keep what they read.
    Ld_packet* parent = find_packet(s.rm->layer_display_root(), "routes");
    ASSERT_NE(parent, nullptr);
    // The parent is changed after the first read. Getting the old colour back shows that the first
    // get stored the inherited values in the route packets themselves.
    parent->line_color.get() = Rgba_colour(1, 1, 1, 1);
    get_route_colors(*s.rm, "day", line, done, casing, done_casing);
    EXPECT_EQ(line, Rgba_colour(10, 20, 30, 40));

    // Nothing to inherit: the root's own value, opaque black.
    Scene bare(R"j([{"Layer display settings": [{"Packet name": "root"}, []],
        "Display mode settings": [{"Packet name": "root"}, [[{"Packet name": "day", "Viewmodes": ["day_*"]}]]]}])j");
    // Asks for a mode the bare style does not define, and still gets opaque black.
    get_route_colors(*bare.rm, "night", line, done, casing, done_casing);
    EXPECT_EQ(line, Rgba_colour(0, 0, 0, 255));
    EXPECT_EQ(done_casing, Rgba_colour(0, 0, 0, 255));
}

TEST(HighlightStyles, RouteColoursSetAreReadBackUnchangedAndNeverWrittenThroughAParent) {
    Scene s;
    const Rgba_colour a(1, 2, 3, 4), b(5, 6, 7, 8), c(9, 10, 11, 12), d(13, 14, 15, 16);
    set_route_colors(*s.rm, "day", a, b, c, d);
    Rgba_colour line, done, casing, done_casing;
    get_route_colors(*s.rm, "day", line, done, casing, done_casing);
    EXPECT_EQ(line, a);
    EXPECT_EQ(done, b);
    EXPECT_EQ(casing, c);
    EXPECT_EQ(done_casing, d);
    Ld_packet* parent = find_packet(s.rm->layer_display_root(), "routes");
    ASSERT_NE(parent, nullptr);
    // After set_route_colors, the parent still holds its original colours, so the new values live
    // only in the route packets.
    EXPECT_EQ(parent->line_color.peek(), Rgba_colour(10, 20, 30, 40));
    EXPECT_EQ(parent->polygon_frame_color.peek(), Rgba_colour(50, 60, 70, 80));
}

TEST(HighlightStyles, EveryEnabledJamKindGetsItsSlotInKindOrder) {
    Scene s;
    s.render();
    const Render_state& st = s.rm->render_state;
    // Nine entries: entry 0 has no layer packet, and entries 1 to 8 hold the eight kinds in array
    // order.
    ASSERT_EQ(st.jam_palette.size(), 9u);
    EXPECT_EQ(st.jam_palette[0].layer_packet, nullptr);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(st.jam_slots[k], k + 1) << jam_kinds[k];
        EXPECT_EQ(st.jam_palette[size_t(k) + 1].layer_packet->packet_name.peek(),
                  (std::string("special:Jam highlight ") + jam_kinds[k]).c_str());
        EXPECT_EQ(st.jam_palette[size_t(k) + 1].colour, Rgba_colour(200, 0, 0, 255));
        EXPECT_NE(st.jam_palette[size_t(k) + 1].line_profile, nullptr);
    }
    EXPECT_TRUE(st.jam_styles_present);
    EXPECT_EQ(st.jam_road_colour, Rgba_colour(127, 127, 127, 128));  // premultiplied, no filter
    EXPECT_TRUE(s.rm->sink_map.empty() || s.rm->sink_map.begin()->first < 0x802E || s.rm->sink_map.begin()->first > 0x8036);

    // Jam records to slots.
    const struct {
        uint8_t type, jam_class;
        uint32_t slot;
    } rows[] = {{1, 0, 1}, {32, 0, 2}, {8, 0, 3}, {16, 0, 4}, {2, 1, 5}, {2, 2, 6}, {2, 3, 7}, {2, 4, 8},
                {4, 1, 5}, {4, 3, 7}, {2, 0, 0}, {2, 5, 0}, {4, 5, 0}, {3, 1, 0}, {0, 1, 0}};
    for (const auto& row : rows) EXPECT_EQ(s.slot_of(row.type, row.jam_class), row.slot) << int(row.type) << "/" << int(row.jam_class);
}

TEST(HighlightStyles, ADisabledJamKindKeepsSlotZero) {
    Scene s(style({"red"}));
    s.render();
    const Render_state& st = s.rm->render_state;
    // With red disabled, the palette holds entry 0 plus seven kinds. Kinds after the gap move down
    // one place, so brown takes slot 7.
    EXPECT_EQ(st.jam_palette.size(), 8u);
    EXPECT_EQ(st.jam_slots[6], 0);
    EXPECT_EQ(s.slot_of(2, 3), 0u);   // red: drawn plain
    EXPECT_EQ(s.slot_of(2, 1), 5u);   // green still shows
    EXPECT_EQ(st.jam_slots[7], 7);    // brown takes the next entry

    Scene none(style({"preferred", "permanent block", "permanent oneway", "temporary block", "green", "yellow", "red", "brown"}));
    none.render();
    // With every kind disabled, only entry 0 remains and jam_styles_present is false.
    EXPECT_EQ(none.rm->render_state.jam_palette.size(), 1u);
    EXPECT_FALSE(none.rm->render_state.jam_styles_present);
}

TEST(HighlightStyles, ADisabledRoadStyleKeepsTheRoadColourOfTheRenderBefore) {
    Scene s(style({}, false));
    // Set before the render; because the road packet is disabled, the render must leave this value
    // as it is.
    s.rm->render_state.jam_road_colour = Rgba_colour(7, 8, 9, 255);
    s.render();
    EXPECT_EQ(s.rm->render_state.jam_road_colour, Rgba_colour(7, 8, 9, 255));
}

TEST(HighlightStyles, TheObjectHighlightStyleIsTheRenderersChoice) {
    Scene s;
    s.render();
    Render_state& st = s.rm->render_state;
    // sink_map is cleared before each apply call, so its size and first key reflect only that
    // call.
    s.rm->sink_map.clear();
    // No "special:Object highlight" packet of its own: the packet for
    // every layer serves it.
    EXPECT_TRUE(apply_object_hl_settings(*s.rm, st, 0));
    EXPECT_EQ(st.style.layer_name, "special:Object highlight");
    EXPECT_EQ(st.style.packet->packet_name.peek(), "all");
    // Naming a jam packet as the object highlight style changes the sink the call creates:
    // argument 7 gives key 0x8002 and argument 0 gives 0x8001.
    s.rm->object_highlight_style = "special:Jam highlight green";
    s.rm->sink_map.clear();
    EXPECT_TRUE(apply_object_hl_settings(*s.rm, st, 7));
    ASSERT_EQ(s.rm->sink_map.size(), 1u);
    EXPECT_EQ(s.rm->sink_map.begin()->first, 0x8002);
    s.rm->sink_map.clear();
    EXPECT_TRUE(apply_object_hl_settings(*s.rm, st, 0));
    EXPECT_EQ(s.rm->sink_map.begin()->first, 0x8001);
    s.rm->sink_map.clear();
}

TEST(HighlightStyles, AColourOperationDuringARenderWaitsForIt) {
    Scene s;
    std::atomic<bool> in_render{false}, caller_started{false}, render_done{false};
    // The map-data stage of the render waits until the caller thread is about to call
    // set_route_colors. It then sleeps 30 ms and only afterwards marks the stage finished.
    s.rm->map_data_stage = [&](Render_manager&, Render_state&) {
        in_render = true;
        while (!caller_started.load()) std::this_thread::yield();
        // A caller that does not wait would be done by now.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        render_done = true;
    };
    bool done_before_return = false;
    std::thread caller([&] {
        while (!in_render.load()) std::this_thread::yield();
        caller_started = true;
        set_route_colors(*s.rm, "day", Rgba_colour(1, 1, 1, 1), Rgba_colour(), Rgba_colour(), Rgba_colour());
        // True only if set_route_colors returned after the stage had finished. Reading a plain
        // bool after join() is ordered by the join.
        done_before_return = render_done.load();
    });
    s.render();
    caller.join();
    EXPECT_TRUE(done_before_return);
}

}  // namespace
}  // namespace navcore
