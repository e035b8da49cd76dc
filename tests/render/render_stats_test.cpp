// Render timing and the statistics overlay, on an injected performance
// counter.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "dataset/town_fixture.h"
#include "mapbuild/scene.h"
#include "navcore/env.h"
#include "navcore/gc_stats.h"
#include "navcore/perf_timer.h"
#include "navcore/render/props_reader.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/render_stats_overlay.h"
#include "platform/memory_status.h"
#include "store/map_fixture.h"
#include "support/log_capture.h"
#include "render/text_canvas.h"
#include "support/temp_dir.h"

namespace navcore {
namespace {

// Every read of the counter moves it on by 1000 ticks; the map data stage
// moves it by a million more.
struct Test_clock {
    // Each counter read adds 1000 before returning, so the first read yields 6000; the lambdas
    // capture this, and the destructor puts back the default source so later tests do not read a
    // destroyed clock.
    Test_clock() {
        set_performance_clock({[this] { return now += 1000; }, [this] { return frequency; }});
    }
    ~Test_clock() { set_performance_clock({}); }
    int64_t now = 5000;
    int64_t frequency = 1000000;
};

// day_extra is spliced inside the day packet's object, so it must start with a comma, as the
// overlay test's strings do.
std::string style(const std::string& day_extra) {
    return R"j([{"Layer display settings": [{"Packet name": "root"}, [
        [{"Packet name": "all", "Viewmodes": ["*"], "Layers": ["*"], "Scales": [0, 1e12]}]]],
        "Display mode settings": [{"Packet name": "root"}, [
        [{"Packet name": "day", "Viewmodes": ["day_*"], "Map background color": [18, 52, 86, 255])j" +
           day_extra + R"j(}]]]}])j";
}

// Interrupts the first render once, from its only collection.
class Interrupting_sink : public Render_sink_interface {
public:
    // interrupt refers to the scene's flag, and render clears it after raising the manager's
    // interrupt flag, so only the first render call is cut short.
    Interrupting_sink(Render_manager& rm, bool& interrupt) : rm_(rm), interrupt_(interrupt) {}
    void add_polygons(Tagged_path_storage&) override {}
    void add_polylines(Tagged_path_storage&) override {}
    void add_points(Tagged_path_storage&, uint64_t, const char*) override {}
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

struct Stats_scene {
    explicit Stats_scene(const std::string& day_extra = "")
        : pixels(64 * 48, 0), buffer(reinterpret_cast<uint8_t*>(pixels.data()), 64, 48, 64 * 2) {
        // Members are destroyed in reverse order, so clock, declared first, outlives rm, whose
        // timers read it; the destructor also drops rm before closing the scene's databases.
        navtest::open_scene_on_host(dir, navtest::read_text(std::string(NAV_SOURCE_DIR) + "/tests/render/data/three_layers.json"),
                                    slots);
        String kept;
        EXPECT_TRUE(read_product_props(props, String(dir.write("default.props", style(day_extra)).c_str()), kept));
        rm = std::make_unique<Render_manager>(&props);
        rm->set_display_mode(1, "day");
        rm->set_viewport_center(32, 24, 0, 0);
        rm->set_viewport_map_scale(2.0f);
        rm->set_target_buffer(&buffer);
        // The stage replaces the map data work: it adds a million ticks so the total timer exceeds
        // the set-up, and it installs one collection at key 10 with the interrupting sink as its
        // area sink.
        rm->map_data_stage = [this](Render_manager& m, Render_state& state) {
            clock.now += 1000000;
            Sink_coll coll;
            coll.sinks[Sink_coll::area] = std::make_unique<Interrupting_sink>(m, interrupt);
            // The pointer must target the collection held in sink_map, because the local coll has
            // been moved from.
            state.current_sink_coll = &m.sink_map.emplace(10, std::move(coll))->second;
        };
    }
    ~Stats_scene() {
        rm.reset();
        for (uint32_t slot : slots) close_map_database(slot);
    }
    // Records are numbered from 1, so record(23) reads timers[22], which the overlay test shows as
    // the total time.
    const Perf_timer& record(int n) const { return rm->render_state.stats.timers[n - 1]; }

    Test_clock clock;
    texttest::Program_folder fonts;  // the overlay's text
    navtest::TempDir dir;
    std::vector<uint32_t> slots;
    std::vector<uint16_t> pixels;
    agg::rendering_buffer buffer;
    Product_props props;
    std::unique_ptr<Render_manager> rm;
    bool interrupt = false;
};

TEST(RenderStats, TimersAddUpAndConvertToMilliseconds) {
    Test_clock clock;
    Perf_timer t;
    perf_timer_stop(t);  // not running: nothing
    EXPECT_EQ(t.count, 0u);
    // Trace with now at 5000: the start reads 6000, the restart reads 7000 without moving the
    // start, and the stop reads 8000, so total = 8000 - 6000 = 2000 and start is zeroed.
    EXPECT_EQ(perf_timer_start(t), 6000u);
    perf_timer_start(t);  // restarted while running: counts once
    perf_timer_stop(t);
    EXPECT_EQ(t.total, 2000u);
    EXPECT_EQ(t.count, 2u);
    EXPECT_EQ(t.start, 0u);
    // 2000 ticks at 1,000,000 per second is 2 ms; with the frequency taken as 1, the same ticks
    // are 2000 s, that is 2,000,000 ms.
    EXPECT_FLOAT_EQ(perf_timer_ms(t), 2.0f);
    clock.frequency = 0;  // counts as 1
    EXPECT_FLOAT_EQ(perf_timer_ms(t), 2000.0f * 1000.0f);
    clock.frequency = -5;
    EXPECT_FLOAT_EQ(perf_timer_ms(t), 2000.0f * 1000.0f);

    Render_stats stats;
    stats.counters[3] = 7;
    stats.timers[4] = t;
    clear_render_stats(stats);
    EXPECT_EQ(stats.counters[3], 0);
    EXPECT_EQ(stats.timers[4].total, 0u);
}

TEST(RenderStats, ARenderInOneCallTimesItsTotalAndSetUpOnce) {
    Stats_scene s;
    const int64_t before = s.clock.now;
    ASSERT_EQ(s.rm->render(0).outcome, Render_result::completed);
    EXPECT_EQ(s.record(23).count, 1u);
    EXPECT_EQ(s.record(25).count, 1u);
    EXPECT_EQ(s.record(25).total, 1000u);  // start and stop of the set-up are consecutive reads
    // The render's first read is at before + 1000 and its last read is the current now, with the
    // stage's million ticks in between.
    EXPECT_EQ(s.record(23).total, static_cast<uint64_t>(s.clock.now - (before + 1000)));
    EXPECT_GE(s.record(23).total, 1000000u);
    EXPECT_EQ(s.record(23).start, 0u);
    EXPECT_EQ(s.record(1).total, 0u);  // nothing runs the query timers
}

TEST(RenderStats, AResumedRenderAddsUpOverItsCalls) {
    Stats_scene s;
    s.interrupt = true;
    const int64_t before = s.clock.now;
    ASSERT_EQ(s.rm->render(0).outcome, Render_result::interrupted);
    EXPECT_EQ(s.record(25).count, 1u);
    ASSERT_EQ(s.rm->render(0).outcome, Render_result::completed);
    EXPECT_EQ(s.record(25).count, 2u);
    EXPECT_EQ(s.record(25).total, 2000u);
    // From the first call's start to the second call's end, plus the
    // second call's set-up once more.
    EXPECT_EQ(s.record(23).total, static_cast<uint64_t>(s.clock.now - (before + 1000)) + 1000u);

    // A render from scratch starts again from a cleared block.
    s.rm->set_viewport_map_scale(3.0f);
    ASSERT_EQ(s.rm->render(0).outcome, Render_result::completed);
    EXPECT_EQ(s.record(25).count, 1u);
    EXPECT_EQ(s.record(23).count, 1u);
}

TEST(RenderStats, TheOverlayDrawsOnlyWhenSwitchedOn) {
    {
        Stats_scene s;
        navtest::LogCapture log;
        ASSERT_EQ(s.rm->render(0).outcome, Render_result::completed);
        EXPECT_FALSE(log.contains("stat: "));
    }
    {
        Stats_scene s(R"(, "Show brief statistics": true)");
        navtest::LogCapture log;
        ASSERT_EQ(s.rm->render(0).outcome, Render_result::completed);
        EXPECT_TRUE(log.contains("stat: "));
        EXPECT_FALSE(log.contains("stat: q se/pa"));
    }
    {
        Stats_scene s(R"(, "Show full statistics": true)");
        navtest::LogCapture log;
        ASSERT_EQ(s.rm->render(0).outcome, Render_result::completed);
        EXPECT_TRUE(log.contains("stat: q se/pa/qc/a/ag:0+0+0+0+0"));
        EXPECT_TRUE(log.contains("stat: fbm c:"));
    }
    {
        Stats_scene s;
        {
            // The lock sits in its own scope so it is released before rendering; the switch is
            // turned off again at the end so later tests start without it.
            Env_write_lock lock;
            lock.env().map_render_stats = true;
        }
        navtest::LogCapture log;
        ASSERT_EQ(s.rm->render(0).outcome, Render_result::completed);
        EXPECT_TRUE(log.contains("stat: q se/pa/qc/a/ag:0+0+0+0+0"));
        Env_write_lock lock;
        lock.env().map_render_stats = false;
    }
}

TEST(RenderStats, OverlayLinesAndPens) {
    Test_clock clock;
    platform::set_memory_status_source([] {
        return platform::Memory_status{1024u << 20, 256u << 20, 2048u << 20, 1536u << 20};
    });
    set_gc_stats_source([] { return Gc_stats{3u << 20, 1u << 20, 40u << 20}; });
    Product_props props;
    Render_manager rm(&props);
    rm.screen_dpi_x = 254.0f;  // 10 dots per mm
    rm.default_text_height = 20;
    Render_stats& st = rm.render_state.stats;
    st.timers[4].total = 12000;   // 12 ms
    st.timers[22].total = 34567;  // 34.567 ms
    st.timers[24].total = 2000;
    st.counters[5] = 6;
    st.counters[9] = 10;
    rm.font_manager.bitmap_glyph_cache_size = 5 << 10;
    // Traced values: 34567 ticks at 1 MHz give 34.57 ms for the brief line, timers[4] gives 12,
    // timers[24] gives st:2, counters[5] gives pgv:0/6 and counters[9] gives pv:10; 5 << 10 bytes
    // show as fbm c:5K.
    const int32_t rect[4] = {0, 0, 640, 480};

    const std::vector<Stats_line> brief = render_stats_lines(rm, rect, 0.0, 0.0, false);
    ASSERT_EQ(brief.size(), 1u);
    EXPECT_EQ(brief[0].text, "34.57ms");
    EXPECT_EQ(brief[0].x, 5);
    EXPECT_EQ(brief[0].y, 475);

    // The two angles are 37.5 and 55 degrees in radians; converted in single precision they print
    // as 37.499996 and 54.999996.
    const std::vector<Stats_line> full = render_stats_lines(rm, rect, 0.6544984694978736, 0.9599310885968813, true);
    ASSERT_EQ(full.size(), 11u);
    EXPECT_EQ(full[0].text, "q se/pa/qc/a/ag:12+0+0+0+0");
    EXPECT_EQ(full[3].text, "rnd p/o/oi/ic:0+0+0+0 st:2 pp:0");
    EXPECT_EQ(full[4].text, "lg tot:0 ao:0 to:0(0) tot:35ms");
    EXPECT_EQ(full[5].text.substr(0, 26), "l:0 o:0 go:0 -0 pgv:0/6 cm");
    EXPECT_EQ(full[6].text, "plv:0/0/0 pv:10 pgc:0K pac:0K");
    // Single precision, as the overlay has always shown it.
    EXPECT_EQ(full[7].text.substr(0, 24), "(37.499996 54.999996) 1:");
    // Used figures are total minus available: 2048 - 1536 MiB is 524288K of virtual memory in use,
    // and 1024 - 256 MiB is 786432K of physical memory in use.
    EXPECT_EQ(full[8].text, "u/a v:524288K/1572864K ph:786432K/262144K");
    EXPECT_EQ(full[9].text, "map c:0K gc h:3072K fr:1024K tot:40960K");
    EXPECT_EQ(full[10].text, "fbm c:5K agg h:0K tot a:262144K");
    // 20 mm from the left, 5 mm above the bottom, lines 1.15 text heights
    // apart growing upwards.
    EXPECT_EQ(full[0].x, 200);
    EXPECT_EQ(full[0].y, 430);
    EXPECT_EQ(full[1].y, 407);
    EXPECT_EQ(full[10].y, 430 - 10 * 23);
    platform::set_memory_status_source(nullptr);
    set_gc_stats_source(nullptr);
}

TEST(RenderStats, PathCacheBytesCountPathsAndTheirPointArrays) {
    const std::vector<mapbuild::Database_spec> specs =
        mapbuild::read_scene(navtest::read_text(std::string(NAV_SOURCE_DIR) + "/tests/render/data/three_layers.json"));
    mapbuild::Built_database built = mapbuild::build_database(specs.at(0));
    navtest::Opened_map map(built.image);
    // Zero before any get_path shows that only paths already fetched are counted.
    EXPECT_EQ(path_cache_bytes(map.objects->paths()), 0u);
    std::vector<size_t> point_counts;
    for (const auto& block : built.written.paths)
        for (const auto& list : block)
            for (const auto& w : list) {
                const Map_path& path = map.objects->get_path(map.path_id(w.place));
                for (const auto& part : path.parts) point_counts.push_back(part.points.size());
            }
    ASSERT_EQ(point_counts.size(), 3u);
    uint32_t expected = 3 * 220;
    // Each of the 3 paths adds 220 bytes, and each part adds 20 plus 8 per point.
    for (size_t n : point_counts) expected += static_cast<uint32_t>(n * 8 + 20);
    EXPECT_EQ(path_cache_bytes(map.objects->paths()), expected);
}

TEST(RenderStats, ProcFieldsAndTheSystemsOwnFigures) {
    // The value is in kB and is scaled by 1024; a field in any other unit yields no value.
    EXPECT_EQ(platform::parse_proc_kib_field("MemTotal:       16 kB\nVmSize:\t  3 kB\n", "VmSize:"), 3u * 1024);
    EXPECT_FALSE(platform::parse_proc_kib_field("VmSize: 3 MB\n", "VmSize:"));
    const platform::Memory_status status = platform::global_memory_status();
    EXPECT_GT(status.total_physical, 0u);
    EXPECT_LE(status.available_physical, status.total_physical);
    EXPECT_LT(status.available_virtual, status.total_virtual);
}

}  // namespace
}  // namespace navcore
