/*
 * Tests apply_ldp_settings against a style file written to a temporary directory, where each
 * packet() call adds one layer display packet bound to the layer "test:<name>". Style_setup loads
 * those props into a Render_manager, selects the "day" display mode, sets a fixed viewport and
 * then copies the view into render_state with take_view. Each test calls apply() for one packet
 * name and then inspects the layer style in render_state, the sinks in the current sink
 * collection, or the manager's sink_map. apply works on that copied render_state, not on the
 * manager's live viewport fields, so take_view has to run after every viewport setter.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "navcore/render/apply_ldp_settings.h"
#include "navcore/render/ld_packet.h"
#include "navcore/render/outline_aa_sink.h"
#include "navcore/render/props_reader.h"
#include "navcore/render/render_manager.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using navcore::Render_manager;
using navcore::Render_state;
using navcore::Sink_coll;
using navcore::String;

// Returns one packet as a one-element JSON array followed by a comma, with `fields` appended after
// its own comma only when non-empty; for example, packet("unframed", "") ends in `"Scales": [0,
// 1e12]}],`.
std::string packet(const std::string& name, const std::string& fields) {
    return R"j([{"Packet name": ")j" + name + R"j(", "Viewmodes": ["*"], "Layers": ["test:)j" + name +
           R"j("], "Scales": [0, 1e12])j" + (fields.empty() ? "" : ", " + fields) + "}],";
}

// Each packet exercises one setting, so that a test can select exactly one behaviour by name.
std::string style() {
    std::string packets = packet("disabled", R"j("Layer enabled": false)j") +
                          packet("translucent", R"j("Line color": [10, 20, 30, 128], "Stroke lines": false)j") +
                          packet("opaque", R"j("Line color": [10, 20, 30, 255], "Stroke lines": true)j") +
                          packet("margins", R"j("Line width": "2.4", "Polygon frame width": "7.9", "Polygon frames enabled": true)j") +
                          packet("wide", R"j("Line width": "5.0")j") + packet("narrow", R"j("Line width": "4.99")j") +
                          packet("framed", R"j("Polygon frames enabled": true)j") + packet("unframed", "") +
                          packet("dir1000", R"j("Direction texture interval": "1000")j") +
                          packet("dir1000.1", R"j("Direction texture interval": "1000.1")j") +
                          packet("legend0005", R"j("Legend LOD treshold": 0.0005)j") +
                          packet("legend001", R"j("Legend LOD treshold": 0.001)j") +
                          packet("legend002", R"j("Legend LOD treshold": 0.002)j") +
                          packet("lodhalf", R"j("LOD treshold": 0.5)j") +
                          packet("snapping", R"j("Gs distance": "5")j");
    // Drops the trailing comma left by the last packet() call, so the packet list stays valid
    // JSON.
    packets.pop_back();
    // Nests the packets under the root of "Layer display settings" and adds a single "day"
    // display-mode packet matching "day_*", which is the mode Style_setup selects.
    return R"j([{"Layer display settings": [{"Packet name": "root"}, [)j" + packets +
           R"j(]], "Display mode settings": [{"Packet name": "root"}, [
        [{"Packet name": "day", "Viewmodes": ["day_*"], "Width/interval multiplier": 1.0}]]]}])j";
}

// A 200 x 100 view, reference point (100, 60), at 25.4 dots per inch so
// that one millimetre is one pixel.
struct Style_setup {
    // Reading the props is only checked with EXPECT_TRUE, so a failed read is reported and
    // construction still continues. The `perspective` flag chooses display mode 2 instead of 1 and
    // is also passed on to take_view.
    explicit Style_setup(bool perspective = false) {
        String path = String(dir.write("default.props", style()).c_str());
        String kept;
        EXPECT_TRUE(navcore::read_product_props(props, path, kept));
        rm = std::make_unique<Render_manager>(&props);
        rm->set_display_mode(perspective ? 2 : 1, "day");
        rm->screen_dpi_x = rm->screen_dpi_y = 25.4f;
        rm->set_viewport(0, 0, 200, 100);
        rm->set_viewport_reference_point(100, 60);
        rm->set_viewport_center(100, 60, 5000, 7000);
        // 1.0471976 is π/3.
        rm->set_viewport_perspective_angle(1.0471976f);
        rm->set_viewport_map_scale(3.0f);
        take_view(perspective);
    }
    // What the render pass copies under the viewport lock.
    void take_view(bool perspective) {
        Render_state& st = rm->render_state;
        st.dm_packet = rm->get_display_mode_entry(rm->display_mode_name).packet;
        navcore::Mutex_guard guard(rm->viewport_info_mutex);
        st.map_to_screen = rm->map_to_screen;
        st.screen_to_map = rm->screen_to_map;
        st.viewport = rm->viewport;
        std::copy(rm->viewport_rect, rm->viewport_rect + 4, st.viewport_rect);
        st.perspective_styles = perspective;
    }
    // The "test:" prefix matches the "Layers" entry written by packet(). In these tests the result
    // is 0 when no settings are applied (a disabled layer or a rejected interval) and 1 otherwise.
    int apply(const std::string& name, int32_t order = 7, bool direction = false) {
        return navcore::apply_ldp_settings(*rm, rm->render_state, navcore::obj_id(), order, "test:" + name, direction);
    }
    // current_sink_coll is null after a disabled apply, so call this only after apply() returned
    // 1.
    Sink_coll& coll() { return *rm->render_state.current_sink_coll; }
    template <class T>
    T* slot(Sink_coll::Slot s) {
        // dynamic_cast yields nullptr both for an empty slot and for a sink of another type, which
        // is why the tests use a non-null result as a type check.
        return dynamic_cast<T*>(coll().sinks[s].get());
    }
    navtest::TempDir dir;
    navcore::Product_props props;
    std::unique_ptr<Render_manager> rm;
};

// A disabled packet must leave no trace other than the log line: it returns 0, adds no sink_map
// entry and leaves no current collection.
TEST(ApplyLdpSettings, DisabledLayerGivesNothing) {
    Style_setup s;
    navtest::LogCapture log;
    EXPECT_EQ(s.apply("disabled"), 0);
    EXPECT_TRUE(s.rm->sink_map.empty());
    EXPECT_EQ(s.rm->render_state.current_sink_coll, nullptr);
    EXPECT_TRUE(log.contains("apply_ldp_settings(): disabled"));
}

// Expected results: the translucent packet, written with "Stroke lines": false, reads back as
// stroked in a flat view and gets a scanline sink. The opaque packet, written with true, reads
// back unstroked in both views. In a perspective view every row gets an Outline_aa_sink that fills
// strokes.
TEST(ApplyLdpSettings, LineSinkByStrokeDecision) {
    struct Row {
        const char* packet;
        bool perspective;
        bool stroked;          // "Stroke lines" after the set-up
        bool scanline;         // line sink a Scanline_aa_solid_sink
        bool fill_strokes;     // else an Outline_aa_sink drawing so
    } rows[] = {
        {"translucent", false, true, true, false},
        {"translucent", true, false, false, true},
        {"opaque", false, false, false, false},
        {"opaque", true, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.packet) + (row.perspective ? " perspective" : " flat"));
        // A fresh setup is needed for each row, because the perspective choice is fixed at
        // construction.
        Style_setup s(row.perspective);
        ASSERT_EQ(s.apply(row.packet), 1);
        EXPECT_EQ(s.rm->render_state.style.packet->stroke_lines.peek(), row.stroked);
        EXPECT_EQ(s.slot<navcore::Scanline_aa_solid_sink>(Sink_coll::line) != nullptr, row.scanline);
        if (!row.scanline) {
            auto* outline = s.slot<navcore::Outline_aa_sink>(Sink_coll::line);
            ASSERT_NE(outline, nullptr);
            EXPECT_EQ(outline->fill_strokes, row.fill_strokes);
        }
    }
}

// With one pixel per millimetre, a line width of 2.4 and a frame width of 7.9 yield polygon and
// polyline margins of 4 and a point margin of 1. The boxes grow the 200 x 100 viewport by those
// margins: 0 - 4 = -4, 100 + 4 = 104 and 200 + 1 = 201.
TEST(ApplyLdpSettings, WidthsMarginsAndCaps) {
    Style_setup s;
    const navcore::Layer_style_state& st = s.rm->render_state.style;
    ASSERT_EQ(s.apply("margins"), 1);
    EXPECT_EQ(st.polygon_margin, 4);
    EXPECT_EQ(st.polyline_margin, 4);
    EXPECT_EQ(st.point_margin, 1);
    EXPECT_EQ(st.polyline_box.x1, -4.0f);
    EXPECT_EQ(st.polyline_box.y2, 104.0f);
    EXPECT_EQ(st.point_box.x2, 201.0f);
    struct Row {
        const char* packet;
        bool round;
    } rows[] = {{"wide", true}, {"narrow", false}};
    for (const Row& row : rows) {
        ASSERT_EQ(s.apply(row.packet), 1);
        EXPECT_EQ(st.round_caps, row.round) << row.packet;
        auto* line = s.slot<navcore::Outline_aa_sink>(Sink_coll::line);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->round_cap, row.round);
    }
    // Perspective never rounds.
    Style_setup p(true);
    ASSERT_EQ(p.apply("wide"), 1);
    EXPECT_FALSE(p.rm->render_state.style.round_caps);
}

// Framed areas use a binary scanline sink plus a non-filling outline frame; unframed areas use an
// anti-aliased scanline sink and a Null_sink frame. Both use a Null_sink for points.
TEST(ApplyLdpSettings, AreaFrameAndPointSinks) {
    Style_setup s;
    ASSERT_EQ(s.apply("framed"), 1);
    EXPECT_NE(s.slot<navcore::Scanline_bin_solid_sink>(Sink_coll::area), nullptr);
    auto* frame = s.slot<navcore::Outline_aa_sink>(Sink_coll::frame);
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->fill_strokes);
    EXPECT_NE(s.slot<navcore::Null_sink>(Sink_coll::point), nullptr);
    ASSERT_EQ(s.apply("unframed"), 1);
    EXPECT_NE(s.slot<navcore::Scanline_aa_solid_sink>(Sink_coll::area), nullptr);
    EXPECT_NE(s.slot<navcore::Null_sink>(Sink_coll::frame), nullptr);
    EXPECT_NE(s.slot<navcore::Null_sink>(Sink_coll::point), nullptr);
    // Equal orders keep their insertion order.
    EXPECT_EQ(s.rm->sink_map.size(), 2u);
    EXPECT_EQ(s.rm->sink_map.begin()->second.style_name, "framed");
    EXPECT_EQ(std::prev(s.rm->sink_map.end())->second.style_name, "unframed");
}

// Of the two neighbouring orders, only 0x8004 sets the area sink's mode to 1.
TEST(ApplyLdpSettings, RenderOrder8004DrawsInStorageOrder) {
    Style_setup s;
    for (int32_t order : {0x8003, 0x8004}) {
        ASSERT_EQ(s.apply("unframed", order), 1);
        auto* area = s.slot<navcore::Scanline_aa_solid_sink>(Sink_coll::area);
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->mode, order == 0x8004 ? 1 : 0);
    }
}

// An interval of 1000 is accepted and 1000.1 is rejected, so 1000 is the largest value allowed.
TEST(ApplyLdpSettings, DirectionTextures) {
    struct Row {
        const char* packet;
        int result;
    } rows[] = {{"dir1000", 1}, {"dir1000.1", 0}};
    for (const Row& row : rows) {
        Style_setup s;
        navtest::LogCapture log;
        EXPECT_EQ(s.apply(row.packet, 7, true), row.result) << row.packet;
        if (row.result == 0) {
            EXPECT_TRUE(log.contains("invalid direction_texture_interval; returing"));
            EXPECT_TRUE(s.rm->sink_map.empty());
            continue;
        }
        // Both images empty: an entry without any sink.
        ASSERT_EQ(s.rm->sink_map.size(), 1u);
        for (auto& sink : s.coll().sinks) EXPECT_EQ(sink, nullptr);
        // The entry's style name gets the " (direction textures)" suffix, without the space,
        // appended to the packet name.
        EXPECT_EQ(s.coll().style_name, "dir1000(direction textures)");
    }
}

// A legend threshold of 0.0005 gives no text style, while 0.001 and 0.002 each give one style
// registered in render_styles.
TEST(ApplyLdpSettings, PerspectiveLegendThresholdAndFarEdge) {
    struct Row {
        const char* packet;
        bool text_style;
    } rows[] = {{"legend0005", false}, {"legend001", true}, {"legend002", true}};
    for (const Row& row : rows) {
        Style_setup s(true);
        ASSERT_EQ(s.apply(row.packet), 1);
        EXPECT_EQ(s.rm->render_state.style.text_style != nullptr, row.text_style) << row.packet;
        EXPECT_EQ(s.rm->render_styles.size(), row.text_style ? 1u : 0u);
    }
    // "LOD treshold" 0.5: the far edge halfway between the reference
    // point's row and the far row of factor 1.0.
    Style_setup s(true);
    Render_state& st = s.rm->render_state;
    // A shallow view keeps the far row of factor 1.0 inside the viewport.
    st.viewport.visible_depth = 0.2f;
    ASSERT_EQ(s.apply("lodhalf"), 1);
    int32_t half[4], full[4];
    navcore::visible_screen_rect(st.viewport, st.map_to_screen, st.screen_to_map, true, 0.5f, half);
    navcore::visible_screen_rect(st.viewport, st.map_to_screen, st.screen_to_map, true, 1.0f, full);
    ASSERT_LT(full[3], 100) << "the far row must lie inside the view for this check";
    // For example, if full[3] is 80, half[3] must lie within 1 of (80 + 60) / 2 = 70.
    EXPECT_NEAR(half[3], (full[3] + 60) / 2.0, 1.0);
    int32_t expected[4];
    // Only polyline_rect follows the 0.5 threshold; polygon_rect keeps the far edge of factor 1.0.
    navcore::transform_rect_bounds(half, st.screen_to_map, expected);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(st.style.polyline_rect[i], expected[i]) << i;
    navcore::transform_rect_bounds(full, st.screen_to_map, expected);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(st.style.polygon_rect[i], expected[i]) << i;
}

// The setter thread keeps changing the manager's live scale and viewport width, but take_view is
// never called again, so every apply must reproduce the first run's snapshot-derived values.
TEST(ApplyLdpSettings, ASetterThreadNeverMixesIntoASetUp) {
    Style_setup s;
    ASSERT_EQ(s.apply("snapping"), 1);
    const navcore::Layer_style_state& st = s.rm->render_state.style;
    const int64_t gs = st.gs_distance;
    // "Gs distance" 5 must give a non-zero value, or the equality check below would prove nothing.
    ASSERT_NE(gs, 0);
    int32_t rect[4];
    std::copy(st.polyline_rect, st.polyline_rect + 4, rect);
    std::atomic<bool> stop{false};
    std::thread setter([&] {
        for (int i = 0; !stop.load(); ++i) {
            s.rm->set_viewport_map_scale(i % 2 ? 7.0f : 3.0f);
            s.rm->set_viewport(0, 0, 200 + i % 3, 100);
        }
    });
    for (int i = 0; i < 200; ++i) {
        // Clearing sink_map stops 200 applies from piling up entries.
        s.rm->sink_map.clear();
        ASSERT_EQ(s.apply("snapping"), 1);
        ASSERT_EQ(st.gs_distance, gs);
        ASSERT_TRUE(std::equal(rect, rect + 4, st.polyline_rect));
    }
    // stop must be set before join, or the setter's loop never ends.
    stop = true;
    setter.join();
}

}  // namespace
