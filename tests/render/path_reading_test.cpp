/*
 * Tests reading map paths for drawing. A scene from a JSON fixture is opened on the engine host,
 * and a renderer is set to a 640 × 480 day view of 10 km. Its map_data_stage is replaced by
 * Reading::stage, which runs the spatial path query into an Ng_render_path_sink and records each
 * flush with its layer, op, jam tag, points and source path. Tests cover layer order, thinning and
 * joining, interrupts, query records, block-cache reference counts and hand-built page records.
 * Standalone tests cover Payload_sink growth, viewport outcodes and jam-class slots.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dataset/town_fixture.h"
#include "mapbuild/scene.h"
#include "navcore/env.h"
#include "navcore/geo_math.h"
#include "navcore/render/map_path_sink.h"
#include "navcore/render/props_reader.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/render_path_query.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_block_cache.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/map_path.h"
#include "navcore/store2/path_query.h"
#include "navcore/store2/sp_index.h"
#include "navcore/store2/store_pager.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using navcore::Ng_render_path_sink;
using navcore::Render_manager;
using navcore::Render_state;
using navcore::String;

// One layer packet, "all", matches every layer, style set and scale. all_fields is spliced inside
// its object, so it must begin with a comma. Through "Layer order", "day" places "low" at index 2
// and "high" at index 5, ahead of layers not listed.
std::string style(const std::string& all_fields = "") {
    return R"j([{"Layer display settings": [{"Packet name": "root"}, [
        [{"Packet name": "all", "Viewmodes": ["*"], "Layers": ["*"], "Scales": [0, 1e12], "Gs distance": "3")j" +
           all_fields + R"j(}]]],
        "Display mode settings": [{"Packet name": "root"}, [
        [{"Packet name": "day", "Viewmodes": ["day_*"], "Layer order": ["x", "y", "low", "z", "w", "high"]}]]]}])j";
}

// One flush as the seam saw it.
struct Flush {
    std::string layer;
    // The reading op current at flush time; the joining test tells lines (2) from areas (3) by it.
    uint32_t op;
    uint32_t tag;
    // A copy of the point buffer at flush time, in map units.
    std::vector<Render_state::Map_point32> points;
    uint64_t path_id;  // the path the sink says the points came from
};

// The reading scene on the engine host, a 640 x 480 view of 10 km around
// its origin, and a map-data stage that runs the query into a sink whose
// flushes are recorded.
struct Reading {
    // pixels is declared before buffer, so it exists when buffer is bound to it. The stride of 640
    // × 2 bytes matches one 16-bit pixel per column.
    explicit Reading(const std::string& props_text = style())
        : scene(navtest::read_text(std::string(NAV_SOURCE_DIR) + "/tests/render/data/path_reading.json")),
          pixels(640 * 480, 0),
          buffer(reinterpret_cast<uint8_t*>(pixels.data()), 640, 480, 640 * 2) {
        // Fills slots with the database slots the scene opened; the destructor closes them.
        navtest::open_scene_on_host(dir, scene, slots, "reading");
        String path = String(dir.write("default.props", props_text).c_str());
        String kept;
        EXPECT_TRUE(navcore::read_product_props(props, path, kept));
        rm = std::make_unique<Render_manager>(&props);
        rm->set_display_mode(1, "day");
        upm = mapbuild::scene_units_per_metre(scene);
        // The view's origin, given in degrees and converted to radians.
        origin = navcore::geo_to_map_point(9.52 * M_PI / 180, 47.14 * M_PI / 180);
        rm->set_viewport(0, 0, 640, 480);
        rm->set_viewport_center(320, 240, origin.x, origin.y);
        // Map units per pixel such that 640 pixels span 10 000 metres.
        rm->set_viewport_map_scale(static_cast<float>(10000.0 * upm / 640.0));
        rm->set_target_buffer(&buffer);
        // The hook captures this, so a Reading must stay at its address while the renderer can
        // call it.
        rm->map_data_stage = [this](Render_manager& m, Render_state& st) { stage(m, st); };
    }
    ~Reading() {
        // Releases the renderer before closing the databases it drew from.
        rm.reset();
        for (uint32_t slot : slots) navcore::close_map_database(slot);
    }

    // Creates the shared block cache on first use under the environment's write lock; later calls
    // return the same cache. The reference stays valid after the lock drops because the
    // environment's shared pointer holds the cache.
    navcore::Map_block_cache& cache() {
        navcore::Env_write_lock lock;
        navcore::Env& env = lock.env();
        if (!env.map_block_cache)
            env.map_block_cache = navcore::Shared_ptr<navcore::Map_block_cache>(
                new navcore::Map_block_cache(*env.pager, *env.dataset));
        return *env.map_block_cache;
    }

    void stage(Render_manager& m, Render_state& st) {
        navcore::Map_block_cache& blocks = cache();
        navcore::Env& env = navcore::Env_ref::get();
        Ng_render_path_sink sink(m, st, &blocks);
        // Records the sink's state at each flush. The path id is the sink's buffer_path_id, which
        // the joining test checks against the path the points came from.
        sink.flush = [&](Ng_render_path_sink& s) {
            flushes.push_back({env.dataset->layer_name(s.current_layer).c_str(), st.reading.current_op,
                               st.reading.current_jam_tag, {st.point_buffer.begin(), st.point_buffer.end()},
                               s.buffer_path_id});
        };
        navcore::Sp_index& index = env.dataset->sp_index();
        const int32_t* r = st.map_rect;
        navcore::Spatial_query query(r[0], r[1], r[2], r[3]);
        // The walk path splits the work. query_paths fills the index's own payload, offsets and
        // rectangles, and its count goes to items. read_sorted_paths then runs with a flag already
        // at 1, so its interrupt is seen before any path is read.
        if (walk_flag) {
            // The query as it is, then the walk with the flag raised.
            navcore::Payload_sink collector{&index.payload(), &index.item_offsets(), &index.record_rects(), 0};
            // Clears the previous run's offsets and rectangles. The payload is only grown to 64
            // KiB, since Payload_sink doubles it as records are added.
            index.item_offsets().clear();
            index.record_rects().clear();
            if (index.payload().size() < 65536) index.payload().resize(65536);
            items = navcore::query_paths(index, query, navcore::open_db_slots(*env.pager), st.visible_layers, collector,
                                         true, nullptr);
            std::atomic<int32_t> flag{1};
            navcore::read_sorted_paths(env.dataset.get(), index.item_offsets(), index.payload(), index.record_rects(),
                                       index.sort_entries(), st, st.visible_layers, sink, &flag);
            return;
        }
        // The normal path: query and walk in one call, interruptible through the renderer's own
        // flag.
        navcore::query_render_paths_ng(index, query, navcore::open_db_slots(*env.pager), st.visible_layers, st, sink,
                                       &m.interrupt_flag);
        // The rendering thread's buffers hold what the query delivered.
        const navcore::Render_query_buffers& got = navcore::render_query_buffers();
        // The count of query records delivered on this thread.
        items = static_cast<int32_t>(got.offsets.size());
        payload_pages.clear();
        // Each record starts with its page id, four bytes little-endian, whose top byte is the
        // database slot. Bytes 05 00 00 01 give 0x01000005, slot 1. The last byte is widened first
        // so the shift by 24 is done unsigned.
        for (uint32_t offset : got.offsets)
            payload_pages.push_back(got.payload[offset] | got.payload[offset + 1] << 8 | got.payload[offset + 2] << 16 |
                                    uint32_t(got.payload[offset + 3]) << 24);
    }

    // Map units to whole metres from the origin, rounded. The scene is laid out in metres, so
    // tests compare exact values.
    int32_t metres_x(int32_t map_x) const { return static_cast<int32_t>(std::lround((map_x - origin.x) / upm)); }
    int32_t metres_y(int32_t map_y) const { return static_cast<int32_t>(std::lround((map_y - origin.y) / upm)); }
    // Returns pointers into flushes; they dangle if flushes grows afterwards.
    std::vector<const Flush*> of(const std::string& layer) const {
        std::vector<const Flush*> out;
        for (const Flush& f : flushes)
            if (f.layer == layer) out.push_back(&f);
        return out;
    }

    std::string scene;
    navtest::TempDir dir;
    std::vector<uint32_t> slots;
    std::vector<uint16_t> pixels;
    agg::rendering_buffer buffer;
    navcore::Product_props props;
    std::unique_ptr<Render_manager> rm;
    double upm = 1.0;
    navcore::Map_point origin{};
    std::vector<Flush> flushes;
    std::vector<uint32_t> payload_pages;
    // -1 until stage has run.
    int32_t items = -1;
    bool walk_flag = false;
};

TEST(PathReading, LayersInDisplayOrderPagesAscendingAndOutsideLayersNeverBegun) {
    Reading r;
    navtest::LogCapture log;
    ASSERT_EQ(r.rm->render(0).outcome, navcore::Render_result::completed);
    // "low" (order 2) before "high" (order 5) before the unlisted layers.
    std::vector<std::string> layers;
    // Consecutive flushes of one layer are collapsed, giving the order in which layers were drawn.
    for (const Flush& f : r.flushes)
        if (layers.empty() || layers.back() != f.layer) layers.push_back(f.layer);
    ASSERT_GE(layers.size(), 3u);
    EXPECT_EQ(layers[0], "low");
    EXPECT_EQ(layers[1], "high");
    for (const std::string& l : layers) EXPECT_NE(l, "far");
    // "far" lies outside the view; its settings are never applied, not just left undrawn.
    EXPECT_FALSE(log.contains("apply_ldp_settings(): layer far"));
    // "low": both databases and both of its pages, each page's lines in one
    // flush (a line per flush: no two lines join).
    std::vector<const Flush*> low = r.of("low");
    // Three separate lines in two pages of two databases, none joining, so each gives its own
    // flush.
    ASSERT_EQ(low.size(), 3u);
    std::vector<int32_t> ys;
    for (const Flush* f : low) ys.push_back(r.metres_y(f->points.front().y));
    // Pages ascend within the layer: the first database's pages first.
    EXPECT_EQ(ys, (std::vector<int32_t>{-3500, -300, -200}));
    // Every begun layer is completed once; the records of the first
    // database come first in the payload.
    int completes = 0;
    // Counts layer_complete log lines: exactly one per distinct layer drawn.
    for (const std::string& line : log.lines()) completes += line.find("render_path_sink::layer_complete()") != std::string::npos;
    EXPECT_EQ(completes, static_cast<int>(layers.size()));
    ASSERT_FALSE(r.payload_pages.empty());
    // The payload begins with a page of the first database and ends with one of the second.
    EXPECT_EQ(r.payload_pages.front() >> 24, r.slots[0]);
    EXPECT_EQ(r.payload_pages.back() >> 24, r.slots[1]);
}

TEST(PathReading, ThinningJoiningAndFlushes) {
    Reading r;
    ASSERT_EQ(r.rm->render(0).outcome, navcore::Render_result::completed);
    // Three points within the tolerance keep the first and the last.
    std::vector<const Flush*> thin = r.of("thin");
    ASSERT_EQ(thin.size(), 1u);
    ASSERT_EQ(thin[0]->points.size(), 2u);
    EXPECT_EQ(r.metres_x(thin[0]->points[0].x), 0);
    EXPECT_EQ(r.metres_x(thin[0]->points[1].x), 2);
    // The second line's last point touches the first's end: it is appended
    // reversed without its joining point. The area (another op) touching
    // it flushes between them.
    std::vector<const Flush*> joins = r.of("joins");
    ASSERT_EQ(joins.size(), 2u);
    EXPECT_EQ(joins[0]->op, 2u);
    std::vector<int32_t> xs;
    for (const auto& p : joins[0]->points) xs.push_back(r.metres_x(p.x));
    // The first line ends at 100 m and the second touches it there. The joined line reads -300,
    // -100, 100 with the shared point kept once.
    EXPECT_EQ(xs, (std::vector<int32_t>{-300, -100, 100}));
    EXPECT_EQ(joins[1]->op, 3u);
    // A buffer flushed only when the next path's first segment arrives is
    // still that of the path its points were read from: the joined line
    // is the first line's, the area its own (labels and markers are told
    // by the path).
    navcore::Map_objects& objects = navcore::Env_ref::get().dataset->objects();
    // Each flush's path id names the path whose first point starts that flush, even when the flush
    // was triggered by the next path.
    for (const Flush* f : joins) {
        const navcore::Map_path& path = objects.get_path(f->path_id);
        ASSERT_FALSE(path.parts.empty());
        const navcore::Map_point own = path.parts.front().points.front();
        EXPECT_EQ(r.metres_x(own.x), r.metres_x(f->points.front().x)) << "op " << f->op;
        EXPECT_EQ(r.metres_y(own.y), r.metres_y(f->points.front().y)) << "op " << f->op;
    }
    EXPECT_NE(joins[0]->path_id, joins[1]->path_id);
}

TEST(PathReading, InterruptBeforeTheQueryOrTheWalk) {
    {
        Reading r;
        r.rm->map_data_stage = [&](Render_manager& m, Render_state& st) {
            m.interrupt_flag = 1;
            r.stage(m, st);
        };
        navtest::LogCapture log;
        r.rm->render(0);
        EXPECT_EQ(r.items, 0);
        EXPECT_TRUE(navcore::Env_ref::get().dataset->sp_index().seen_pages().empty());
        EXPECT_TRUE(log.contains("query_paths(): 0 items"));
        EXPECT_TRUE(r.flushes.empty());
    }
    {
        // Here the query completes but the walk is interrupted at once. No layer is begun or
        // completed and nothing is flushed.
        Reading r;
        r.walk_flag = true;
        navtest::LogCapture log;
        r.rm->render(0);
        EXPECT_GT(r.items, 0);
        EXPECT_TRUE(log.contains("read_sorted_paths(): interrupt"));
        EXPECT_TRUE(log.contains("read_sorted_paths(): 0 path sets skipped"));
        EXPECT_FALSE(log.contains("render_path_sink::layer_complete()"));
        EXPECT_FALSE(log.contains("render_path_sink::layer("));
        EXPECT_TRUE(r.flushes.empty());
    }
}

TEST(PathReading, RecordsOfVisibleLayersOnlyAreDeliveredWhole) {
    Reading r;
    // Only "joins", the fifth layer of the first database, is visible.
    r.rm->map_data_stage = [&](Render_manager& m, Render_state& st) {
        navcore::obj_id joins = navcore::Env_ref::get().dataset->find_layer_by_name("joins");
        st.visible_layers = {joins};
        r.stage(m, st);
    };
    r.rm->render(0);
    navcore::Sp_index& index = navcore::Env_ref::get().dataset->sp_index();
    const navcore::Render_query_buffers& got = navcore::render_query_buffers();
    ASSERT_FALSE(got.offsets.empty());
    for (size_t i = 0; i < got.offsets.size(); ++i) {
        const uint8_t* record = got.payload.data() + got.offsets[i];
        // A record's entry count is two little-endian bytes at offset 4. Entries are 12 bytes each
        // from offset 8, and an entry's first byte is its layer number.
        const uint32_t count = record[4] | record[5] << 8;
        // Every entry of the page, the layers before "joins" included.
        std::vector<int32_t> layers;
        for (uint32_t e = 0; e < count; ++e) layers.push_back(int32_t(record[8 + 12 * e]));
        EXPECT_GE(count, 2u);
        // Layer 4 ("joins") is in every delivered record but never first. The record keeps the
        // entries of other layers too.
        EXPECT_NE(std::find(layers.begin(), layers.end(), 4), layers.end());
        EXPECT_NE(layers.front(), 4);
        EXPECT_TRUE(index.seen_pages().contains(r.payload_pages[i]));
    }
    // Each delivered record is for a page seen once, and every page seen is delivered.
    EXPECT_EQ(index.seen_pages().size(), got.offsets.size());
    for (const Flush& f : r.flushes) EXPECT_EQ(f.layer, "joins");
}

TEST(PathReading, SinkBlocksReleasedCurrentThenBufferEachOnce) {
    Reading r;
    ASSERT_EQ(r.rm->render(0).outcome, navcore::Render_result::completed);
    ASSERT_GE(r.payload_pages.size(), 2u);
    const navcore::Page_id a = r.payload_pages.front(), b = r.payload_pages.back();
    ASSERT_NE(a, b);
    navcore::Map_block_cache& cache = r.cache();
    // These gets add the test's own references, released at the end, so the blocks stay cached
    // while their counts are compared.
    const navcore::Map_block& block_a = cache.get_block_ptr(a);
    const navcore::Map_block& block_b = cache.get_block_ptr(b);
    const int held_a = block_a.ref_count.load(), held_b = block_b.ref_count.load();
    navtest::LogCapture log;
    {
        Ng_render_path_sink sink(*r.rm, r.rm->render_state, &cache);
        // a is held as the current block and then moved to the buffer slot, and b becomes the
        // current block. Each gains one reference.
        sink.hold_current_block(a);
        sink.take_current_as_buffer_block();
        sink.hold_current_block(b);
        EXPECT_EQ(block_a.ref_count.load(), held_a + 1);
        EXPECT_EQ(block_b.ref_count.load(), held_b + 1);
    }
    // Destroying the sink drops both references, the current block first and then the buffer
    // block, one release each.
    EXPECT_EQ(block_a.ref_count.load(), held_a);
    EXPECT_EQ(block_b.ref_count.load(), held_b);
    std::vector<std::string> releases;
    for (const std::string& line : log.lines())
        if (line.find("~ng_render_path_sink(): releasing") != std::string::npos) releases.push_back(line);
    ASSERT_EQ(releases.size(), 2u);
    EXPECT_NE(releases[0].find("current block"), std::string::npos);
    EXPECT_NE(releases[1].find("buffer block"), std::string::npos);
    cache.release_block_ptr(a);
    cache.release_block_ptr(b);
}

// Every get and release takes the block cache's mutex, which all drawing
// threads share: a path set costs one get of its block, and a flushed line
// one more only when the buffer moves to another block.
TEST(PathReading, APathSetGetsItsBlockOnceWhateverItsFlushes) {
    Reading r;
    r.cache();
    navtest::LogCapture log;
    // The cache is created before the count is taken so that its creation is not counted.
    const long before = r.cache().get_count();
    ASSERT_EQ(r.rm->render(0).outcome, navcore::Render_result::completed);
    const long gets = r.cache().get_count() - before;
    int sets = -1, skipped = -1;
    for (const std::string& line : log.lines()) {
        const size_t at = line.find("read_sorted_paths(): ");
        if (at == std::string::npos) continue;
        const char* text = line.c_str() + at;
        // The "skipped" line gives the count of path sets not read. The other read_sorted_paths
        // line gives the count of path sets.
        if (line.find("skipped") != std::string::npos)
            std::sscanf(text, "read_sorted_paths(): %d", &skipped);
        else
            std::sscanf(text, "read_sorted_paths(): %d", &sets);
    }
    ASSERT_GT(sets, 0);
    ASSERT_GE(skipped, 0);
    const long read = sets - skipped;
    ASSERT_GE(r.flushes.size(), size_t(read)) << "every path set read draws a line";
    EXPECT_GE(gets, 1);
    // At most one get per path set read plus one per move of the buffer, so 2 × read bounds them.
    EXPECT_LE(gets, 2 * read) << sets << " path sets, " << skipped << " skipped, " << r.flushes.size() << " flushes";
}

TEST(PathReading, ARunWithoutPathsPinsNoBlock) {
    Reading r;
    // A view far from every feature.
    r.rm->set_viewport_center(320, 240, r.origin.x + 50000000, r.origin.y);
    const int decoded = r.cache().decode_count();
    navtest::LogCapture log;
    ASSERT_EQ(r.rm->render(0).outcome, navcore::Render_result::completed);
    EXPECT_EQ(r.cache().decode_count(), decoded);
    EXPECT_TRUE(r.flushes.empty());
    EXPECT_FALSE(log.contains("releasing"));
}

// Page records made by hand over the scene's real pages: a record that
// lists its layer twice, and records whose rectangle is a single point
// far from the view.
TEST(PathReading, DuplicateEntriesAndSinglePointRectangles) {
    Reading r;
    ASSERT_EQ(r.rm->render(0).outcome, navcore::Render_result::completed);
    navcore::Env& env = navcore::Env_ref::get();
    navcore::obj_id low = env.dataset->find_layer_by_name("low");
    const navcore::Page_id page = r.payload_pages.front();  // holds "low" of the first database
    // The layer's number within the page's own database. The slot comes from the page id's top
    // byte, and the number is what a record entry stores.
    const uint32_t low_number = navcore::obj_id_low(env.dataset->to_db_id(low, page >> 24));
    struct Row {
        const char* name;
        std::vector<uint32_t> layers;  // entries of the record
        navcore::Map_rect rect;
        size_t low_flushes;
        const char* skipped;
    } rows[] = {
        {"a layer listed twice: one path set", {low_number, low_number}, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 1,
         "read_sorted_paths(): 0 path sets skipped"},
        {"a single-point rectangle far away is read untested", {low_number}, {5, 5, 5, 5}, 1,
         "read_sorted_paths(): 0 path sets skipped"},
        {"a rectangle far away is skipped", {low_number}, {5, 5, 6, 6}, 0, "read_sorted_paths(): 1 path sets skipped"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The record layout: page id at 0, entry count at 4, then 12-byte entries whose first four
        // bytes are the layer number, all little-endian.
        std::vector<uint8_t> payload(8 + 12 * row.layers.size());
        auto put = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) payload[at + i] = uint8_t(v >> (8 * i));
        };
        put(0, page);
        put(4, uint32_t(row.layers.size()));
        for (size_t i = 0; i < row.layers.size(); ++i) put(8 + 12 * i, row.layers[i]);
        std::vector<uint32_t> offsets{0};
        std::vector<navcore::Map_rect> rects{row.rect};
        std::vector<navcore::Sp_sort_entry> entries;
        r.flushes.clear();
        navtest::LogCapture log;
        Render_state& st = r.rm->render_state;
        // A fresh sink per row, flushing into r.flushes with only the layer name kept. A null
        // interrupt flag means the walk runs to the end.
        Ng_render_path_sink sink(*r.rm, st, &r.cache());
        sink.flush = [&](Ng_render_path_sink& s) {
            r.flushes.push_back({env.dataset->layer_name(s.current_layer).c_str(), 0, 0, {}, 0});
        };
        navcore::read_sorted_paths(env.dataset.get(), offsets, payload, rects, entries, st, st.visible_layers, sink, nullptr);
        EXPECT_EQ(r.of("low").size(), row.low_flushes);
        EXPECT_TRUE(log.contains(row.skipped));
        // The listed-twice row still counts two path sets in the log, though only one line is
        // flushed.
        EXPECT_TRUE(log.contains(row.layers.size() == 2 ? "read_sorted_paths(): 2 path sets; 1 pages"
                                                        : "read_sorted_paths(): 1 path sets; 1 pages"));
        r.rm->sink_map.clear();
    }
}

TEST(PathReading, NoOpenDatabaseNoItems) {
    Reading r;
    navtest::LogCapture log;
    navcore::Env& env = navcore::Env_ref::get();
    std::vector<uint8_t> payload(65536);
    std::vector<uint32_t> offsets;
    std::vector<navcore::Map_rect> rects;
    navcore::Payload_sink collector{&payload, &offsets, &rects, 0};
    navcore::Spatial_query query(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    // An empty slot list: the query finds no items, logs so, and adds no offsets.
    EXPECT_EQ(navcore::query_paths(env.dataset->sp_index(), query, {}, {env.dataset->find_layer_by_name("low")}, collector,
                                   true, nullptr),
              0);
    EXPECT_TRUE(log.contains("query_paths(): 0 items"));
    EXPECT_TRUE(offsets.empty());
}

TEST(PayloadSink, DoublesWithFewerThan4070BytesLeft) {
    struct Row {
        uint32_t write_offset;
        size_t size_after;
    } rows[] = {{65536 - 4068, 131072}, {65536 - 4072, 65536}};
    for (const Row& row : rows) {
        std::vector<uint8_t> payload(65536);
        std::vector<uint32_t> offsets;
        std::vector<navcore::Map_rect> rects;
        navcore::Payload_sink sink{&payload, &offsets, &rects, row.write_offset};
        // Page reference, count 1 and one 12-byte entry with layer 7: 8 + 12 = 20 bytes.
        const uint8_t record[20] = {9, 9, 9, 9, 1, 0, 0, 0, 7, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(sink.add_page_record(record, 1, 0x01000005, {1, 2, 3, 4}), 1);
        EXPECT_EQ(payload.size(), row.size_after) << row.write_offset;
        EXPECT_EQ(sink.write_offset, row.write_offset + 20);
        // 0x01000005 stored little-endian: byte 0 is 5 and byte 3 is 1.
        EXPECT_EQ(payload[row.write_offset], 5);  // the page id replaced the in-file reference
        EXPECT_EQ(payload[row.write_offset + 3], 1);
        EXPECT_EQ(payload[row.write_offset + 8], 7);
        EXPECT_EQ(offsets, std::vector<uint32_t>{row.write_offset});
        EXPECT_EQ(rects.size(), 1u);
    }
}

// A diamond around the origin, corners clockwise as the render state makes
// them: (0, -10), (-10, 0), (0, 10), (10, 0).
void diamond(Render_state& st) {
    // The corners are stored one after another, and edge i runs from corner i to corner i + 1,
    // wrapping.
    const int32_t q[8] = {0, -10, -10, 0, 0, 10, 10, 0};
    for (int i = 0; i < 4; ++i) {
        Render_state::Quad_edge& e = st.viewport_quad_edges[i];
        e.x0 = q[2 * i];
        e.y0 = q[2 * i + 1];
        e.x1 = q[(2 * i + 2) % 8];
        e.y1 = q[(2 * i + 3) % 8];
        // Each edge's line a·x + b·y = c, in 64 bits. Edge 0 from (0, -10) to (-10, 0) gives a =
        // 10, b = 10, c = 0·0 - (-10)(-10) = -100.
        e.a = int64_t(e.y1) - e.y0;
        e.b = int64_t(e.x0) - e.x1;
        e.c = int64_t(e.x0) * e.y1 - int64_t(e.y0) * e.x1;
    }
    // The axis-aligned bound of the diamond.
    const int32_t box[4] = {-10, -10, 10, 10};
    std::copy(box, box + 4, st.map_rect);
}

TEST(ViewportOutcode, OneBitPerEdgeOfARotatedQuadrilateral) {
    Render_state st;
    diamond(st);
    EXPECT_EQ(navcore::viewport_outcode(st, 0, 0), 0u);
    const unsigned edge01 = navcore::viewport_outcode(st, -8, -8);
    const unsigned edge12 = navcore::viewport_outcode(st, -8, 8);
    const unsigned edge23 = navcore::viewport_outcode(st, 8, 8);
    const unsigned edge30 = navcore::viewport_outcode(st, 8, -8);
    // Beyond edge 0 sets 4, edge 1 sets 2, edge 2 sets 1 and edge 3 sets 8.
    EXPECT_EQ(edge01, 4u);
    EXPECT_EQ(edge12, 2u);
    EXPECT_EQ(edge23, 1u);
    EXPECT_EQ(edge30, 8u);
    // Rectangles: a corner touching the diamond counts as visible; one
    // beyond a single edge is not; one straddling a corner of the diamond
    // (outcodes without a common bit) is.
    const int32_t touching[4] = {5, 5, 9, 9};
    const int32_t beyond[4] = {7, 7, 9, 9};
    const int32_t straddling[4] = {6, -6, 12, 6};
    EXPECT_TRUE(navcore::path_in_viewport(st, touching));
    EXPECT_FALSE(navcore::path_in_viewport(st, beyond));
    EXPECT_TRUE(navcore::path_in_viewport(st, straddling));
}

TEST(JamClass, SlotsByKindLevelAndBlendedSpeed) {
    Render_state st;
    // Slots 1 to 8 are stored under the same numbers, so an expected slot reads directly and 0
    // means no class.
    st.jam_slots = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Row {
        uint8_t record[4];
        uint32_t reference;
        std::vector<std::pair<int32_t, int32_t>> table;
        uint32_t slot;
    } rows[] = {
        {{1, 0, 0, 0}, 0, {}, 1},       {{32, 0, 0, 0}, 0, {}, 2},     {{8, 0, 0, 0}, 0, {}, 3},
        {{16, 0, 0, 0}, 0, {}, 4},      {{2, 0, 0, 1}, 0, {}, 5},      {{4, 0, 0, 2}, 0, {}, 6},
        {{2, 0, 0, 3}, 0, {}, 7},       {{4, 0, 0, 4}, 0, {}, 8},      {{2, 50, 0, 0}, 60, {}, 0},
        {{2, 0, 0, 9}, 0, {}, 0},       {{64, 0, 0, 1}, 0, {}, 0},
        // blended (40 x 128 + 128 x 80) >> 8 = 60: the last row at or above it
        {{2, 40, 128, 0}, 80, {{100, 5}, {60, 6}, {59, 7}}, 6},
        {{2, 40, 128, 0}, 80, {{10, 5}}, 0},
    };
    for (const Row& row : rows) {
        st.reading.jam_class_table = row.table;
        EXPECT_EQ(navcore::jam_class(st, row.record, row.reference), row.slot)
            << int(row.record[0]) << " level " << int(row.record[3]);
    }
}

}  // namespace
