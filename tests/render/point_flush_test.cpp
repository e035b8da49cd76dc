/*
 * Tests how buffered integer points become tagged paths. append_points, append_polygon and
 * append_polyline read an index range of point_buffer. They write point, polygon or polyline paths
 * tagged with reading.current_jam_tag, so a tag of 0x21 turns a move_to into 0x2101. flush_points
 * hands a non-empty buffer to the sink's flush callback, pick_line_name chooses among names by
 * kind and then by language, and route_to_sinks passes the chain's output to the current sink
 * collection.
 */
#include <gtest/gtest.h>

#include <vector>

#include "navcore/render/ld_packet.h"
#include "navcore/render/map_path_sink.h"
#include "navcore/render/point_flush.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/render_path_query.h"
#include "navcore/store2/decoded_map_block.h"

namespace {

using navcore::Render_state;
using navcore::Tagged_path_storage;

struct V {
    double x, y;
    unsigned cmd;
    friend bool operator==(const V&, const V&) = default;
};

std::vector<V> contents(const Tagged_path_storage& s) {
    std::vector<V> out;
    for (unsigned i = 0; i < s.total_vertices(); ++i) {
        double x, y;
        unsigned cmd = s.vertex(i, &x, &y);
        out.push_back({x, y, cmd});
    }
    return out;
}

// A render state whose map and screen coincide over 0..100 x 0..100.
struct Flat_state {
    // Default transforms on both sides make map and screen coordinates equal, so the expected
    // vertices are the buffered points themselves.
    Flat_state() {
        st.map_to_screen = navcore::Map_to_screen_transform();
        st.screen_to_map = navcore::Map_to_screen_transform();
        const int32_t rect[4] = {0, 0, 100, 100};
        st.set_viewport_quad(rect);
        std::copy(rect, rect + 4, st.map_rect);
        st.reading.current_jam_tag = 0x21;
    }
    // Replaces the buffer rather than adding to it, so each append call reads exactly these points
    // by index.
    void buffer(std::vector<std::pair<int32_t, int32_t>> points) {
        st.point_buffer.clear();
        for (auto [x, y] : points) st.point_buffer.push_back({x, y});
    }
    Render_state st;
};

TEST(PointFlush, EmittingByOp) {
    {
        // Points: the one outside the viewport is dropped, all three count.
        Flat_state f;
        f.buffer({{10, 10}, {150, 10}, {20, 30}});
        navcore::append_points(f.st, 0, 3);
        EXPECT_EQ(contents(f.st.paths.point_paths), (std::vector<V>{{10, 10, 0x2101}, {20, 30, 0x2101}}));
        EXPECT_EQ(f.st.stats.counters[6], 3);
    }
    {
        Flat_state f;
        f.buffer({{10, 10}, {50, 10}, {50, 50}, {10, 50}});
        // The polygon is closed by an untagged end_poly with the close flag (0x4F), not by
        // repeating (10,10).
        navcore::append_polygon(f.st, 0, 4);
        EXPECT_EQ(contents(f.st.paths.polygon_paths),
                  (std::vector<V>{{10, 10, 0x2101}, {50, 10, 0x2102}, {50, 50, 0x2102}, {10, 50, 0x2102}, {0, 0, 0x4F}}));
        EXPECT_EQ(f.st.stats.counters[5], 4);
    }
    {
        // A line: one sub-path in reading order; the second highlight pass
        // reverses it unless its object runs forward.
        struct Row {
            int32_t pass;
            bool forward_flag;
            std::vector<V> expected;
        } rows[] = {
            {0, false, {{10, 10, 0x2101}, {20, 15, 0x2102}, {30, 20, 0x2102}}},
            {1, false, {{30, 20, 0x2101}, {20, 15, 0x2102}, {10, 10, 0x2102}}},
            {1, true, {{10, 10, 0x2101}, {20, 15, 0x2102}, {30, 20, 0x2102}}},
        };
        // In pass 1 the vertices come out from (30,20) back to (10,10), with the move_to on the
        // new first point; setting object_directions[0] keeps reading order. Each case reads three
        // points.
        for (const Row& row : rows) {
            Flat_state f;
            f.st.reading.highlight_pass = row.pass;
            f.st.reading.object_directions[0] = row.forward_flag;
            f.buffer({{10, 10}, {20, 15}, {30, 20}});
            navcore::append_polyline(f.st, 0, 3, false);
            EXPECT_EQ(contents(f.st.paths.polyline_paths), row.expected) << row.pass << row.forward_flag;
            EXPECT_EQ(f.st.stats.counters[8], 3);
        }
    }
}

TEST(PointFlush, EmptyBufferFlushesNothing) {
    navcore::Product_props props;
    navcore::Render_manager rm(&props);
    Render_state& st = rm.render_state;
    navcore::Ng_render_path_sink sink(rm, st, nullptr);
    int flushes = 0;
    sink.flush = [&](navcore::Ng_render_path_sink&) { ++flushes; };
    st.reading.name_text = "kept";
    st.reading.current_jam_tag = 3;
    // The empty flush skips the callback and keeps name_text, yet still resets the jam tag to 0.
    navcore::flush_points(sink);
    EXPECT_EQ(flushes, 0);
    EXPECT_EQ(st.reading.name_text, "kept");
    EXPECT_EQ(st.reading.current_jam_tag, 0u);
    // A single buffered point is enough to call the callback once, and the buffer is emptied
    // afterwards.
    st.point_buffer.push_back({1, 2});
    navcore::flush_points(sink);
    EXPECT_EQ(flushes, 1);
    EXPECT_TRUE(st.point_buffer.empty());
}

navcore::Block_path_hier_link name(uint32_t kind, uint64_t language, const char* text) {
    // Value-initialised so that unset fields are zero; text points at the caller's literal.
    navcore::Block_path_hier_link n{};
    n.header = kind;
    n.text = text;
    n.language = language;
    return n;
}

TEST(PointFlush, LineNameChoice) {
    const uint64_t x = 11, y = 12, z = 13;  // fallback, other, preferred
    auto a = name(0, y, "a"), b = name(0, x, "b"), c = name(0, y, "c"), d = name(1, z, "d");
    auto e = name(1, x, "e"), f = name(1, y, "f"), g = name(0, z, "g"), h = name(0, z, "h");
    struct Row {
        std::vector<const navcore::Block_path_hier_link*> names;
        const char* chosen;
    } rows[] = {
        {{&a, &b, &c}, "b"},            // no preferred: the last in the fallback language
        {{&a, &c, &d}, "c"},            // kind 0 first; neither language: the last
        {{&d, &e, &f}, "d"},            // only kind 1: the same rule among them
        {{&f, &e}, "e"},
        {{&a, &g, &h, &b}, "g"},        // the first in the preferred language
        {{}, nullptr},
    };
    // z is the preferred and x the fallback language. In {f, e} neither name is preferred, so e
    // wins as the one in the fallback language. In {a, g, h, b}, g beats h as the first preferred
    // name. An empty list yields null.
    for (const Row& row : rows) {
        const navcore::Block_path_hier_link* chosen = navcore::pick_line_name(row.names, z, x);
        if (!row.chosen) {
            EXPECT_EQ(chosen, nullptr);
            continue;
        }
        ASSERT_NE(chosen, nullptr);
        EXPECT_STREQ(chosen->text, row.chosen);
    }
}

TEST(PointFlush, RoutedToTheLayerSinksANullPointSinkTakesPointsSilently) {
    Flat_state f;
    navcore::Ld_packet packet;
    packet.stroke_lines.get() = false;
    f.st.style.packet = &packet;
    navcore::Sink_coll coll;
    auto area = std::make_unique<navcore::Scanline_aa_solid_sink>(f.st, navcore::Rgba_colour(1, 2, 3, 255), 0, 0);
    auto* area_raw = area.get();
    coll.sinks[navcore::Sink_coll::area] = std::move(area);
    coll.sinks[navcore::Sink_coll::point] = std::make_unique<navcore::Null_sink>();
    f.st.current_sink_coll = &coll;
    f.buffer({{10, 10}, {50, 10}, {50, 50}});
    navcore::append_polygon(f.st, 0, 3);
    navcore::append_points(f.st, 0, 3);
    navcore::Path_chain chain(f.st);
    chain.run_path_stages();
    navcore::route_to_sinks(f.st, true);
    // Three buffered points make a polygon of three vertices plus end_poly, hence 4 in the area
    // sink, while the appended points end up in the Null_sink, which stays empty.
    EXPECT_EQ(area_raw->vertices.total_vertices(), 4u);
    EXPECT_TRUE(coll.sinks[navcore::Sink_coll::point]->is_empty());
}

}  // namespace
