/*
 * Tests the path reading that feeds the renderer: the legend name cache, the coarse box and point
 * decoding of block geometry, and Path_reader over a small scene built from JSON. A Single fixture
 * builds and opens that scene, optionally reshaping its first street path, loads a style and
 * renders once with an empty map data stage, so the render state holds a view. The tests then put
 * a path id into the render state, call render_path and record each sink flush with its op, points
 * and legend names. The last test calls flush_points directly with spy sinks to see which
 * direction sink receives lines.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "dataset/town_fixture.h"
#include "mapbuild/scene.h"
#include "navcore/env.h"
#include "navcore/geo_math.h"
#include "navcore/render/ld_packet.h"
#include "navcore/render/legend_name_cache.h"
#include "navcore/render/props_reader.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/single_path_sink.h"
#include "navcore/store2/map_block.h"
#include "navcore/store2/obj_page_source.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using navcore::Render_manager;
using navcore::Render_path_sink;
using navcore::Render_state;
using navcore::String;

// With bypass set, a lookup reports a hit and adds nothing to the list. With bypass cleared, the
// empty cache misses.
TEST(LegendNameCache, BypassHitsAndReplacement) {
    navcore::Legend_name_cache cache;
    cache.bypass = true;
    EXPECT_TRUE(cache.find_cached_legend(1, 2, true));
    EXPECT_TRUE(cache.legend_names.empty());
    cache.bypass = false;
    EXPECT_FALSE(cache.find_cached_legend(1, 2, true));
    navtest::LogCapture log;
    // The key is set by hand to (1, 2), the pair the later lookups use, so the add files its entry
    // under it.
    cache.current_key[0] = 1;
    cache.current_key[1] = 2;
    navcore::Legend_name_source source;
    source.flags = 1;
    String text = "Main";
    cache.add_legend_name(source, text, true);
    EXPECT_TRUE(text.empty());  // moved into the entry
    EXPECT_TRUE(log.contains("  legend Main"));
    // Clearing only the output list keeps the cache entry, so the same key hits and adds the entry
    // back.
    cache.legend_names.clear();
    EXPECT_TRUE(cache.find_cached_legend(1, 2, true));
    EXPECT_TRUE(log.contains("  cached legend Main"));
    ASSERT_EQ(cache.legend_names.size(), 1u);
    const navcore::Legend_entry* entry = cache.legend_names[0];
    // Adding under the same key replaces the text and keeps the entry and
    // its name source.
    navcore::Legend_name_source other;
    String renamed = "High";
    cache.add_legend_name(other, renamed, false);
    // The argument gets the previous text back, so the entry's text and the caller's string are
    // swapped.
    EXPECT_EQ(renamed, "Main");
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.legend_names.back(), entry);
    EXPECT_EQ(entry->text, "High");
    EXPECT_EQ(entry->source.flags, 1);
    // After clear, the same key misses and nothing is added.
    cache.clear();
    EXPECT_FALSE(cache.find_cached_legend(1, 2, false));
    EXPECT_TRUE(cache.legend_names.empty());
}

TEST(PathGeometry, CoarseBoxCellsAndPagePrecision) {
    navcore::Map_block_geometry g;
    g.rect = {1000, 2000, 1640, 2640};
    // Cells of 640 / 64 + 1 = 11 units: c0 = 2, c2 = 3.
    const navcore::Map_rect box = g.coarse_box(2u | 3u << 12);
    // The low twelve bits give 2 and the field above them gives 3, so min_x = 1000 + 2 * 11 = 1022
    // and max_x = 1640 - 3 * 11 = 1607.
    EXPECT_EQ(box.min_x, 1000 + 22);
    EXPECT_EQ(box.max_x, 1640 - 33);
    g.precision = 0;
    // At precision 0 the point (1000, -7) lands at (1320, 2320), the centre of the rect.
    const navcore::Map_point p = g.point(1000, -7);
    EXPECT_EQ(p.x, 1320);
    EXPECT_EQ(p.y, 2320);
}

// The single-path scene with its first path of the "street" list made
// over: by `adjust` of the path spec.
std::vector<mapbuild::Built_database> open_adjusted(const navtest::TempDir& dir, const std::string& scene,
                                                    std::vector<uint32_t>& slots,
                                                    const std::function<void(mapbuild::Path_spec&)>& adjust) {
    // In each database spec only the first path of the first non-empty layer-0 list is changed;
    // the goto leaves both nested loops at once. Each spec is then built, written as
    // adjustedN.ndb, where N is the number of slots opened so far, and opened.
    std::vector<mapbuild::Built_database> built;
    for (mapbuild::Database_spec spec : mapbuild::read_scene(scene)) {
        for (auto& block : spec.content.blocks)
            for (auto& list : block.lists)
                if (!list.paths.empty() && list.layer == 0) {
                    adjust(list.paths.front());
                    goto adjusted;
                }
    adjusted:
        built.push_back(mapbuild::build_database(spec));
        auto path = dir.write("adjusted" + std::to_string(slots.size()) + ".ndb", built.back().image.bytes());
        slots.push_back(navcore::open_map_database(path.string()));
    }
    return built;
}

// One sink flush as seen at flush time: the current op, a copy of the point buffer and the legend
// texts.
struct Flush {
    uint32_t op;
    std::vector<Render_state::Map_point32> points;
    std::vector<std::string> names;
};

// The single-path scene on the engine host, a 640 x 480 view of 2 km
// around its origin set up as a render sets it up.
struct Single {
    explicit Single(const std::function<void(mapbuild::Path_spec&)>& adjust = {})
        : scene(navtest::read_text(std::string(NAV_SOURCE_DIR) + "/tests/render/data/single_paths.json")),
          pixels(640 * 480, 0), buffer(reinterpret_cast<uint8_t*>(pixels.data()), 640, 480, 640 * 2) {
        // Without adjust, the unchanged scene opens under the name "single".
        built = adjust ? open_adjusted(dir, scene, slots, adjust) : navtest::open_scene_on_host(dir, scene, slots, "single");
        const std::string style = R"j([{"Layer display settings": [{"Packet name": "root"}, [
            [{"Packet name": "all", "Viewmodes": ["*"], "Layers": ["*"], "Scales": [0, 1e12], "Gs distance": "2"}]]],
            "Display mode settings": [{"Packet name": "root"}, [[{"Packet name": "day", "Viewmodes": ["day_*"]}]]]}])j";
        String path = String(dir.write("default.props", style).c_str());
        String kept;
        EXPECT_TRUE(navcore::read_product_props(props, path, kept));
        rm = std::make_unique<Render_manager>(&props);
        rm->set_display_mode(1, "day");
        upm = mapbuild::scene_units_per_metre(scene);
        origin = navcore::geo_to_map_point(9.52 * M_PI / 180, 47.14 * M_PI / 180);
        rm->set_viewport(0, 0, 640, 480);
        rm->set_viewport_center(320, 240, origin.x, origin.y);
        rm->set_viewport_map_scale(static_cast<float>(2000.0 * upm / 640.0));
        rm->set_target_buffer(&buffer);
        // Render once (nothing drawn) for the render state's view.
        rm->map_data_stage = [](Render_manager&, Render_state&) {};
        rm->render(0);
        Render_state& st = rm->render_state;
        // The group distance is set to 2 metres in map units after the first render. Trace is
        // switched on so that reads write the log lines the tests search for.
        st.style.gs_distance = static_cast<int64_t>(2 * upm);
        st.trace = true;
    }
    ~Single() {
        rm.reset();
        for (uint32_t slot : slots) navcore::close_map_database(slot);
    }
    // The id of the n-th written path of the scene's first block list.
    std::vector<uint64_t> path_ids() const {
        // The ids follow the order in which the paths of the first database were written. Each is
        // made from slot 0's page id, the page offset and the item index.
        std::vector<uint64_t> ids;
        for (const auto& block : built[0].written.paths)
            for (const auto& list : block)
                for (const auto& p : list)
                    ids.push_back(navcore::make_path_obj_id(navcore::make_page_id(slots[0], p.place.page_index),
                                                            p.place.page_offset, p.place.item_index));
        return ids;
    }
    // Converts a map x to whole metres from the origin. For example, origin.x + 100 * upm gives
    // 100.
    int32_t metres_x(int32_t map_x) const { return static_cast<int32_t>(std::lround((map_x - origin.x) / upm)); }

    std::string scene;
    navtest::TempDir dir;
    std::vector<uint32_t> slots;
    std::vector<mapbuild::Built_database> built;
    std::vector<uint16_t> pixels;
    agg::rendering_buffer buffer;
    navcore::Product_props props;
    std::unique_ptr<Render_manager> rm;
    double upm = 1.0;
    navcore::Map_point origin{};
};

TEST(SinglePath, SharedNamesPagesSkipsAndPins) {
    Single s;
    Render_state& st = s.rm->render_state;
    navcore::Path_reader reader(*s.rm, st, Render_path_sink::highlight_first);
    std::vector<Flush> flushes;
    // Each flush is copied at once, because the point buffer's current contents are what that
    // flush delivered.
    reader.sink.flush = [&](Render_path_sink& sink) {
        Flush f{st.reading.current_op, {st.point_buffer.begin(), st.point_buffer.end()}, {}};
        for (const navcore::Legend_entry* e : sink.buffer_legends) f.names.push_back(e->text.c_str());
        flushes.push_back(f);
    };
    // The paths by their first point: the two "Main" pieces, "Far" and the
    // one outside the view.
    std::vector<uint64_t> ids = s.path_ids();
    ASSERT_EQ(ids.size(), 4u);
    auto first_x = [&](size_t i) {
        size_t n = 0;
        for (const auto& block : s.built[0].written.paths)
            for (const auto& list : block)
                for (const auto& p : list)
                    if (n++ == i) return *p.decoded;
        return mapbuild::Path_spec{};
    };
    (void)first_x;
    navtest::LogCapture log;
    auto read = [&](uint64_t id) {
        st.reading.path_id = id;
        navcore::render_path(reader);
    };
    // Classify by what reading them shows.
    uint64_t main_a = 0, main_b = 0, far = 0, outside = 0;
    // A rise in the skip counter marks the path outside the view, and a flush naming only "Far"
    // marks Far. The first remaining path is main_a and the next is main_b, which assumes exactly
    // four ids.
    for (uint64_t id : ids) {
        const size_t before = flushes.size();
        const uint32_t skipped = reader.sink.skipped_paths;
        read(id);
        if (reader.sink.skipped_paths > skipped) {
            outside = id;
        } else if (flushes.size() > before && flushes.back().names == std::vector<std::string>{"Far"}) {
            far = id;
        } else if (!main_a) {
            main_a = id;
        } else {
            main_b = id;
        }
    }
    ASSERT_TRUE(main_a && main_b && far && outside) << main_a << " " << main_b << " " << far << " " << outside;
    EXPECT_TRUE(log.contains("(skipped) path():"));

    // Read again in order: the two "Main" pieces share one cached name.
    flushes.clear();
    // Forgetting names makes the first Main read log a fresh legend and the second a cached one.
    reader.sink.forget_names();
    navtest::LogCapture again;
    read(main_a);
    read(main_b);
    ASSERT_EQ(flushes.size(), 2u);
    EXPECT_EQ(flushes[0].names, std::vector<std::string>{"Main"});
    EXPECT_EQ(flushes[1].names, std::vector<std::string>{"Main"});
    EXPECT_TRUE(again.contains("  legend Main"));
    EXPECT_TRUE(again.contains("  cached legend Main"));
    // Two flushes share one legend entry.
    EXPECT_EQ(reader.sink.legends.size(), 1u);
    // Op 2 is the op current at the first flush, and its first point lies 100 m east of the
    // origin.
    EXPECT_EQ(flushes[0].op, 2u);
    EXPECT_EQ(s.metres_x(flushes[0].points.front().x), 100);
    // The page stays pinned until a path of another page is read.
    ASSERT_TRUE(reader.kept_page);
    const navcore::Page_id main_page = navcore::make_page_id(navcore::obj_db_slot(main_a), navcore::obj_page_index(main_a));
    EXPECT_EQ(reader.kept_page->current_page_id(), main_page);
    // "Far" lies on another page when its first read found no cached name.
    read(far);
    const navcore::Page_id far_page = navcore::make_page_id(navcore::obj_db_slot(far), navcore::obj_page_index(far));
    // The page and legend checks run only when Far is on a different page, since the scene may
    // place both on one.
    if (far_page != main_page) {
        EXPECT_EQ(reader.sink.legends.size(), 1u);  // the cache holds this page's names only
        EXPECT_EQ(reader.kept_page->current_page_id(), far_page);
    }
    // An id of another type.
    st.reading.path_id = navcore::obj_id_from_words(2u << 28, 5);
    // An id whose words print as 20000000:00000005 is refused with a log line and produces no
    // flush.
    navcore::render_path(reader);
    EXPECT_TRUE(again.contains("render_path(): invalid path id: 20000000:00000005"));
}

// Reads every path of the scene once; returns the log.
std::vector<std::string> read_all(Single& s, navcore::Path_reader& reader, std::vector<Flush>& flushes) {
    Render_state& st = s.rm->render_state;
    // The flush keeps only the op and points; legend names are not recorded here.
    reader.sink.flush = [&](Render_path_sink&) {
        flushes.push_back({st.reading.current_op, {st.point_buffer.begin(), st.point_buffer.end()}, {}});
    };
    navtest::LogCapture log;
    for (uint64_t id : s.path_ids()) {
        st.reading.path_id = id;
        navcore::render_path(reader);
    }
    return log.lines();
}

bool any_contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

TEST(SinglePath, RecordHeadOfANetworkPathWithEscapedCounts) {
    // Seven entries (the count escaped) and five parts on a road: head 0x9E.
    Single s([](mapbuild::Path_spec& p) {
        p.kind = 2;
        p.network.link_a = 3;
        for (int i = 0; i < 6; ++i) p.entries.push_back(mapbuild::Value_pair_entry{i, i});
        const mapbuild::Part_spec part = p.parts.front();
        p.parts.assign(5, part);
    });
    navcore::Path_reader reader(*s.rm, s.rm->render_state, Render_path_sink::highlight_first);
    std::vector<Flush> flushes;
    const std::vector<std::string> log = read_all(s, reader, flushes);
    EXPECT_TRUE(any_contains(log, ", type 2, seg_count 5, attr_count 7")) << "no road read with head 0x9E";
}

TEST(SinglePath, SecondHighlightPassRoutesLinesToTheDirectionTextures) {
    class Spy : public navcore::Render_sink_interface {
    public:
        // Counts add_polylines calls that carry at least one vertex; every other call does
        // nothing.
        explicit Spy(int& lines) : lines_(lines) {}
        void add_polygons(navcore::Tagged_path_storage&) override {}
        void add_polylines(navcore::Tagged_path_storage& s) override { lines_ += int(s.total_vertices() != 0); }
        void add_points(navcore::Tagged_path_storage&, uint64_t, const char*) override {}
        void render(const std::atomic<int32_t>*) override {}
        void render_secondary(const std::atomic<int32_t>*) override {}
        void reset() override {}
        bool is_empty() const override { return true; }
        bool is_secondary() const override { return false; }
        void print_stats(String) override {}

    private:
        int& lines_;
    };
    struct Row {
        bool both_sink, one_way_sink;
        bool directions[2];
        int to_both, to_one_way;
    } rows[] = {
        {true, true, {true, true}, 1, 0},
        {true, true, {true, false}, 0, 1},
        {true, false, {false, true}, 0, 0},
        {false, true, {true, true}, 0, 1},
    };
    // In the rows, both directions send the line to direction_a when that sink exists and to
    // direction_b otherwise. Directions {true, false} send it to direction_b, and {false, true}
    // with no direction_b sink reaches neither.
    for (const Row& row : rows) {
        Single s;
        Render_state& st = s.rm->render_state;
        navcore::Ld_packet packet;
        st.style.packet = &packet;
        int both = 0, one_way = 0;
        navcore::Sink_coll coll;
        if (row.both_sink) coll.sinks[navcore::Sink_coll::direction_a] = std::make_unique<Spy>(both);
        if (row.one_way_sink) coll.sinks[navcore::Sink_coll::direction_b] = std::make_unique<Spy>(one_way);
        st.current_sink_coll = &coll;
        st.style.polyline_box = navcore::Clip_box(0, 0, 640, 480);
        st.reading.object_directions[0] = row.directions[0];
        st.reading.object_directions[1] = row.directions[1];
        navcore::Path_reader reader(*s.rm, st, Render_path_sink::highlight_second);
        st.reading.current_op = 2;
        // Two points 200 map units apart across the origin, inside the 640 x 480 clip box.
        st.point_buffer = {{s.origin.x - 100, s.origin.y}, {s.origin.x + 100, s.origin.y}};
        navcore::flush_points(reader.sink);
        EXPECT_EQ(both, row.to_both);
        EXPECT_EQ(one_way, row.to_one_way);
        // coll is destroyed at the end of each iteration, so the render state's pointer to it is
        // cleared first.
        st.current_sink_coll = nullptr;
    }
}

}  // namespace
