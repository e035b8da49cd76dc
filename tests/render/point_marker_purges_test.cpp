// The render pass's marker purges: a changed map icon set, the change
// source's bits, and a screen angle changed on another thread while the
// render thread fills the cache.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "dataset/town_fixture.h"
#include "navcore/env.h"
#include "navcore/render/point_markers.h"
#include "navcore/render/props_reader.h"
#include "navcore/render/render_manager.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace navcore {
namespace {

// One layer packet matching every view mode, layer and scale, plus a day display mode, which the
// scene selects with set_display_mode.
const char* style = R"j([{"Layer display settings": [{"Packet name": "root"}, [
    [{"Packet name": "all", "Viewmodes": ["*"], "Layers": ["*"], "Scales": [0, 1e12]}]]],
    "Display mode settings": [{"Packet name": "root"}, [
    [{"Packet name": "day", "Viewmodes": ["day_*"], "Map background color": [18, 52, 86, 255]}]]]}])j";

class Changes : public Point_marker_change_source {
public:
    // exchange reads and clears the bits in one atomic step, so each set of bits the test stores
    // is taken by exactly one call; the purge test checks that they read 0 after each render.
    uint32_t take_changes() override { return bits.exchange(0); }
    std::atomic<uint32_t> bits{0};
};

// A collection whose sink interrupts the render once when asked.
class Interrupting_sink : public Render_sink_interface {
public:
    explicit Interrupting_sink(Render_manager& rm, bool& interrupt) : rm_(rm), interrupt_(interrupt) {}
    void add_polygons(Tagged_path_storage&) override {}
    void add_polylines(Tagged_path_storage&) override {}
    void add_points(Tagged_path_storage&, uint64_t, const char*) override {}
    // Only render acts: while the shared flag is set, it raises the manager's interrupt_flag and
    // clears the flag, so only one render is interrupted and later ones run to the end.
    void render(const std::atomic<int32_t>*) override {
        if (interrupt_) rm_.interrupt_flag = 1;
        interrupt_ = false;
    }
    void render_secondary(const std::atomic<int32_t>*) override {}
    void reset() override {}
    bool is_empty() const override { return false; }
    bool is_secondary() const override { return false; }
    void print_stats(String) override {}

private:
    Render_manager& rm_;
    bool& interrupt_;
};

struct Marker_scene {
    // The folder source reads icon_set each time it is asked, so assigning icon_set between
    // renders changes the set the next render sees. The change source is handed over as a
    // Shared_ptr, and the raw pointer in changes lets tests set bits on it.
    Marker_scene() : pixels(64 * 48, 0), buffer(reinterpret_cast<uint8_t*>(pixels.data()), 64, 48, 64 * 2) {
        set_marker_folder_source({[this] { return String(icon_set.c_str()); }, [] { return String("Wayfindorix 5"); }});
        navtest::open_scene_on_host(dir, navtest::read_text(std::string(NAV_SOURCE_DIR) + "/tests/render/data/three_layers.json"),
                                    slots);
        String kept;
        EXPECT_TRUE(read_product_props(props, String(dir.write("default.props", style).c_str()), kept));
        rm = std::make_unique<Render_manager>(&props);
        rm->set_display_mode(1, "day");
        rm->set_viewport_center(32, 24, 0, 0);
        rm->set_viewport_map_scale(2.0f);
        rm->set_target_buffer(&buffer);
        rm->point_marker_changes = Shared_ptr<Point_marker_change_source>(changes = new Changes);
        // Each render asks for the markers of all three packets, which fills the cache before any
        // purge step, then registers a collection whose area sink can interrupt.
        rm->map_data_stage = [this](Render_manager& m, Render_state& state) {
            // A layer style asking for its marker, as the set-up does.
            for (Ld_packet& p : packets) get_point_marker(m, &p, "none");
            Sink_coll coll;
            coll.sinks[Sink_coll::area] = std::make_unique<Interrupting_sink>(m, interrupt);
            state.current_sink_coll = &m.sink_map.emplace(10, std::move(coll))->second;
        };
        for (Ld_packet& p : packets) p.use_layer_default_point_marker_image.get() = true;
    }
    ~Marker_scene() {
        // The manager is destroyed before the databases it reads are closed and before the folder
        // source it calls is cleared.
        rm.reset();
        for (uint32_t slot : slots) close_map_database(slot);
        set_marker_folder_source({});
    }

    std::string icon_set = "Day icons";
    navtest::TempDir dir;
    std::vector<uint32_t> slots;
    std::vector<uint16_t> pixels;
    agg::rendering_buffer buffer;
    Product_props props;
    std::unique_ptr<Render_manager> rm;
    Changes* changes = nullptr;
    Ld_packet packets[3];
    bool interrupt = false;
};

// The scene's own packets in the marker cache (the highlight styles' set-ups
// look up markers of their own packets too).
size_t cached(const Marker_scene& s) {
    size_t n = 0;
    for (const Ld_packet& p : s.packets) n += s.rm->point_marker_cache.count(&p);
    return n;
}

TEST(PointMarkerPurges, AChangedIconSetEmptiesTheCacheAndKeepsTheResumePoint) {
    Marker_scene s;
    s.interrupt = true;
    ASSERT_EQ(s.rm->render(0).outcome, Render_result::interrupted);
    const int32_t resume = s.rm->completed_render_order;
    // An interrupted render still records a resume point, and the three markers asked for before
    // the interrupt stay cached.
    ASSERT_NE(resume, -1);
    EXPECT_EQ(cached(s), 3u);
    EXPECT_EQ(s.rm->rendered_marker_icon_set, "Day icons");

    s.icon_set = "Night icons";
    s.rm->map_data_stage = [](Render_manager&, Render_state&) {};  // nothing asks for markers now
    navtest::LogCapture log;
    // The next render sees the new icon set, purges every marker and records the set, but leaves
    // completed_render_order alone, so the interrupted render keeps its resume point; the empty
    // stage keeps the cache empty afterwards.
    ASSERT_EQ(s.rm->render(0).outcome, Render_result::completed);
    EXPECT_TRUE(log.contains("Render_manager::purge_point_markers()"));
    EXPECT_FALSE(log.contains("reset completed_render_order"));
    EXPECT_TRUE(s.rm->point_marker_cache.empty());
    EXPECT_EQ(s.rm->rendered_marker_icon_set, "Night icons");
}

TEST(PointMarkerPurges, TheChangeSourceAsksForWholeOrEmptyPurges) {
    Marker_scene s;
    ASSERT_EQ(s.rm->render(0).outcome, Render_result::completed);
    ASSERT_EQ(cached(s), 3u);  // every one failed: no files

    struct Case {
        uint32_t bits;
        const char* logged;
        size_t left;
    } cases[] = {{0, nullptr, 3}, {1, "Render_manager::purge_empty_point_markers()", 0}, {2, "Render_manager::purge_point_markers()", 0},
                 {3, "Render_manager::purge_point_markers()", 0}};
    // Bit 1 purges empty entries only, which here removes all three because every lookup failed.
    // Bit 2, alone or with bit 1, logs the whole purge. With no bits, nothing named purge_ is
    // logged and all three stay.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        s.rm->set_viewport_map_scale(s.rm->get_viewport_map_scale() * 1.5f);  // a new render
        // The stage fills the cache again before the purge step.
        s.changes->bits = c.bits;
        navtest::LogCapture log;
        ASSERT_EQ(s.rm->render(0).outcome, Render_result::completed);
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged));
        } else {
            EXPECT_FALSE(log.contains("purge_"));
        }
        EXPECT_EQ(cached(s), c.left);
        // take_changes has consumed the bits, whichever case ran.
        EXPECT_EQ(s.changes->bits.load(), 0u);
    }
}

TEST(PointMarkerPurges, AScreenAngleSetOnAnotherThreadDuringRenders) {
    Marker_scene s;
    std::atomic<bool> done{false};
    // The setter flips the angle between 0 and 1.5707964 as fast as it can while this thread
    // renders at scales 2 and 3 in turn. Each render must end completed or skipped, and
    // purge_empty_point_markers runs on this thread between renders.
    std::thread setter([&] {
        float angle = 0.0f;
        while (!done.load()) {
            angle = angle == 0.0f ? 1.5707964f : 0.0f;
            s.rm->set_viewport_screen_angle(angle);
        }
    });
    for (int i = 0; i < 40; ++i) {
        s.rm->set_viewport_map_scale(2.0f + float(i % 2));
        const Render_result r = s.rm->render(0);
        EXPECT_TRUE(r.outcome == Render_result::completed || r.outcome == Render_result::skipped) << r.error.c_str();
        purge_empty_point_markers(*s.rm);
    }
    // done is set only after the loop, and join waits for the setter before the scene it uses is
    // destroyed.
    done = true;
    setter.join();
}

}  // namespace
}  // namespace navcore
