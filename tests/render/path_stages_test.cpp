/*
 * Checks the render path stages: the polygon and polyline clippers, the Liang–Barsky segment clip,
 * culling against lines, splitting at tag changes, the stroke width, and the flat or perspective
 * path chain. Each test builds paths in a Tagged_path_storage, wraps it in an adaptor whose vpgen
 * gets a clip box, and reads the result back through rewind and vertex. Every command carries its
 * tag in the bits above the low byte, and the low byte holds the agg command. So 0x301 is a
 * move_to of tag 3, and 0x4F is end_poly with the close flag. The Chain fixture gives each stage
 * test a render state that Path_chain reads and writes in place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "navcore/render/path_clippers.h"
#include "navcore/render/path_sources.h"
#include "navcore/render/path_stages.h"
#include "navcore/render/ld_packet.h"
#include "navcore/render/render_parts.h"

namespace {

using navcore::Clip_box;
using navcore::Tagged_path_storage;

// One vertex as read back, compared field by field so that whole expected paths can be checked
// with one EXPECT_EQ; the stream operator below prints cmd in hex so that a failing tag reads as
// it does in the tables.
struct V {
    double x, y;
    unsigned cmd;
    friend bool operator==(const V&, const V&) = default;
};

std::ostream& operator<<(std::ostream& o, const V& v) {
    return o << "(" << v.x << ", " << v.y << ", 0x" << std::hex << v.cmd << std::dec << ")";
}

// Rewinds path 0 and reads until a command whose low byte is zero (agg's stop), so tags in the
// high bits never end the loop early; since each call rewinds, one clipper can be drained again
// after its settings change.
template <class Source>
std::vector<V> drain(Source& src) {
    std::vector<V> out;
    src.rewind(0);
    double x, y;
    for (unsigned cmd; (cmd = src.vertex(&x, &y)) & 0xFFu;) out.push_back({x, y, cmd});
    return out;
}

// Reads by index rather than through rewind, so it returns exactly what was stored, including
// end_poly entries with their (0, 0) coordinates.
std::vector<V> contents(const Tagged_path_storage& s) {
    std::vector<V> out;
    for (unsigned i = 0; i < s.total_vertices(); ++i) {
        double x, y;
        unsigned cmd = s.vertex(i, &x, &y);
        out.push_back({x, y, cmd});
    }
    return out;
}

// pts must not be empty; every vertex gets the same tag, while end_poly takes no tag and shows up
// as plain 0x4F.
void polygon(Tagged_path_storage& s, std::vector<std::pair<double, double>> pts, unsigned tag) {
    s.move_to(pts[0].first, pts[0].second, tag);
    for (size_t i = 1; i < pts.size(); ++i) s.line_to(pts[i].first, pts[i].second, tag);
    s.end_poly(agg::path_flags_close);
}

std::vector<V> clip_polygon(Tagged_path_storage& s, Clip_box box) {
    navcore::Clip_polygon_adaptor<Tagged_path_storage> clip(s);
    clip.vpgen().clip_box(box);
    return drain(clip);
}

TEST(PathClippers, PolygonClipping) {
    const Clip_box box(0, 0, 100, 100);
    struct Row {
        const char* name;
        std::vector<std::pair<double, double>> points;
        std::vector<V> expected;
    } rows[] = {
        {"inside: unchanged, closed back to the start, then end_poly with close",
         {{10, 10}, {90, 10}, {50, 80}},
         {{10, 10, 0x301}, {90, 10, 0x302}, {50, 80, 0x302}, {10, 10, 0x302}, {0, 0, 0x4F}}},
        {"a square containing the box: its four corners in the square's order, no repeat",
         {{-10, -10}, {110, -10}, {110, 110}, {-10, 110}},
         {{0, 0, 0x301}, {100, 0, 0x302}, {100, 100, 0x302}, {0, 100, 0x302}, {0, 0, 0x4F}}},
        {"a triangle over the box's corner",
         {{150, 20}, {150, 150}, {20, 150}},
         {{100, 100, 0x301}, {70, 100, 0x302}, {100, 70, 0x302}, {0, 0, 0x4F}}},
        {"vertical and horizontal edges crossing the box (no division by zero)",
         {{50, -20}, {50, 120}, {120, 120}, {120, 50}},
         {{50, 0, 0x301}, {50, 100, 0x302}, {100, 100, 0x302}, {100, 30, 0x302}, {70, 0, 0x302}, {0, 0, 0x4F}}},
    };
    // In the corner triangle, the edge from (20,150) to (150,20) lies on x + y = 170, so it meets
    // y = 100 at x = 70 and x = 100 at y = 70. In the last row, the edge from (120,50) back to
    // (50,-20) lies on y = x - 70, which gives (100,30) and (70,0).
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Tagged_path_storage s;
        polygon(s, row.points, 3);
        std::vector<V> got = clip_polygon(s, box);
        EXPECT_EQ(got, row.expected);
        // Vertical and horizontal edges have a zero delta on one axis, so finiteness is checked as
        // well as position, to catch an inf or NaN from dividing by it.
        for (const V& v : got) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    }
}

// x1 equals x2, so the x direction has no extent; entry and exit still come out at y = 0 and y =
// 100 with x held at 50, and the return value counts both points.
TEST(PathClippers, LiangBarskyOnAVerticalEdgeUsesTheTinyExtent) {
    float x[3], y[3];
    // Vertical edge from below to above the box: entry and exit on y edges.
    unsigned n = navcore::clip_liang_barsky(50, -20, 50, 120, Clip_box(0, 0, 100, 100), x, y);
    ASSERT_EQ(n, 2u);
    EXPECT_FLOAT_EQ(x[0], 50);
    EXPECT_FLOAT_EQ(y[0], 0);
    EXPECT_FLOAT_EQ(x[1], 50);
    EXPECT_FLOAT_EQ(y[1], 100);
}

TEST(PathClippers, PolylineClipping) {
    const Clip_box box(0, 0, 100, 100);
    struct Row {
        const char* name;
        std::vector<std::pair<double, double>> points;
        std::vector<V> expected;
    } rows[] = {
        {"crossing the box twice: two sub-paths with their own move_tos",
         {{-50, 20}, {50, 20}, {50, 200}, {80, 200}, {80, 50}, {150, 50}},
         {{0, 20, 0x501}, {50, 20, 0x502}, {50, 100, 0x502}, {80, 100, 0x501}, {80, 50, 0x502}, {100, 50, 0x502}}},
        {"both ends beyond one side: nothing", {{-10, -50}, {-20, 150}}, {}},
        {"leaving the box: ends exactly on its edge", {{50, 50}, {150, 50}}, {{50, 50, 0x501}, {100, 50, 0x502}}},
    };
    // In the first row, the path enters at (0,20) and leaves at (50,100). It stays out along y =
    // 200, then re-enters at (80,100) with a fresh move_to (0x501) and leaves at (100,50). Open
    // polylines get no end_poly.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Tagged_path_storage s;
        s.move_to(row.points[0].first, row.points[0].second, 5);
        for (size_t i = 1; i < row.points.size(); ++i) s.line_to(row.points[i].first, row.points[i].second, 5);
        navcore::Clip_polyline_adaptor<Tagged_path_storage> clip(s);
        clip.vpgen().clip_box(box);
        EXPECT_EQ(drain(clip), row.expected);
    }
}

TEST(PathClippers, SegmentsBeyondACullLineAreDroppedWholeAndTheRestKeptAsClipped) {
    // Beyond x = 100 by more than 5 nothing is seen.
    navcore::Cull_lines lines;
    lines.add(1.0, 0.0, 100.0);
    Tagged_path_storage s;
    s.move_to(50, 50, 5);
    for (auto [x, y] : std::vector<std::pair<double, double>>{{150, 50}, {160, 60}, {50, 60}, {104, 70}, {104, 90}, {250, 90}})
        s.line_to(x, y, 5);
    navcore::Clip_polyline_adaptor<Tagged_path_storage> clip(s);
    clip.vpgen().clip_box(Clip_box(0, 0, 200, 100));
    // With a margin of 5, (50,50)–(150,50) crosses x = 105 and is kept whole. (150,50)–(160,60)
    // lies wholly past it and is dropped, so (160,60) restarts the path with 0x501.
    // (50,60)–(104,70) and (104,70)–(104,90) stay within the margin, and (104,90)–(250,90) is cut
    // only by the box, at x = 200.
    clip.vpgen().cull(&lines, 5.0);
    // Reaching beyond: kept whole, not cut at the line. Wholly beyond:
    // dropped, and the next piece starts with its own move_to. Within the
    // margin: kept. Outside the box as well: cut at the box only.
    std::vector<V> expected{{50, 50, 0x501},  {150, 50, 0x502}, {160, 60, 0x501},
                            {50, 60, 0x502}, {104, 70, 0x502}, {104, 90, 0x502}, {200, 90, 0x502}};
    EXPECT_EQ(drain(clip), expected);
    // Without lines the same clipper keeps all that lies in the box.
    clip.vpgen().cull(nullptr, 5.0);
    EXPECT_EQ(drain(clip).size(), 7u);
}

TEST(PathClippers, TagChangeSplitsALineAtTheSharedVertex) {
    Tagged_path_storage s;
    s.move_to(10, 10, 1);
    s.line_to(20, 10, 1);
    s.line_to(30, 10, 1);  // vertex k-1
    s.line_to(40, 10, 2);  // vertex k: tag B
    s.line_to(50, 10, 2);
    navcore::Tag_splitter splitter(s);
    navcore::Clip_polyline_adaptor<navcore::Tag_splitter> clip(splitter);
    clip.vpgen().clip_box(Clip_box(0, 0, 100, 100));
    // The segment (30,10)–(40,10) takes the tag of its end vertex, so tag 1 ends at (30,10) and
    // that point is repeated as a tag 2 move_to (0x201), which keeps the two pieces joined.
    std::vector<V> expected{{10, 10, 0x101}, {20, 10, 0x102}, {30, 10, 0x102},
                            {30, 10, 0x201}, {40, 10, 0x202}, {50, 10, 0x202}};
    EXPECT_EQ(drain(clip), expected);
}

// A render state whose viewport is 0..200 x 0..100, palette entry 3 of
// width 8.
struct Chain {
    // The palette is resized to 4 so that index 3 exists. The packet lives beside the state, so
    // the pointer stays valid as long as the state. Butt caps add nothing past a line's ends, so a
    // horizontal line's outline spans exactly its width in y.
    Chain() {
        std::copy(rect, rect + 4, state.viewport_rect);
        navcore::Jam_palette_entry e;
        e.line_width = 8.0f;
        state.jam_palette.resize(4);
        state.jam_palette[3] = e;
        state.style.packet = &packet;
        state.style.polygon_box = Clip_box(0, 0, 200, 100);
        state.style.polyline_box = Clip_box(0, 0, 200, 100);
        state.tagged_stroker.generator().line_cap(agg::butt_cap);
    }
    int32_t rect[4] = {0, 0, 200, 100};
    navcore::Ld_packet packet;
    navcore::Render_state state;
};

// The y extent of the stroked outline around one horizontal sub-path.
double stroked_height(const std::vector<V>& out, unsigned tag) {
    // Only commands 1 to 14 of the tag count, so end_poly (0x0F) and its (0, 0) cannot pull lo
    // down to 0; with no match the result is -2e9.
    double lo = 1e9, hi = -1e9;
    for (const V& v : out)
        if ((v.cmd >> 8) == tag && (v.cmd & 0xFF) >= 1 && (v.cmd & 0xFF) <= 14) {
            lo = std::min(lo, v.y);
            hi = std::max(hi, v.y);
        }
    return hi - lo;
}

TEST(PathStages, StrokingUsesTheStyleWidthOrThePaletteWidthOfTheTag) {
    struct Row {
        float style_width;
        double height_tag0, height_tag3;
    } rows[] = {{4.0f, 4.0, 8.0}, {0.4f, 1.0, 8.0}};
    // Tag 0 follows the style width: 4 gives a height of 4, while 0.4 comes out as 1. Tag 3 takes
    // palette entry 3's width of 8 whatever the style says.
    for (const Row& row : rows) {
        Chain c;
        c.packet.stroke_lines.get() = true;
        c.state.style.line_width = row.style_width;
        c.state.paths.polyline_paths.move_to(10, 20, 0);
        c.state.paths.polyline_paths.line_to(100, 20, 0);
        c.state.paths.polyline_paths.move_to(10, 60, 3);
        c.state.paths.polyline_paths.line_to(100, 60, 3);
        navcore::Path_chain chain(c.state);
        chain.run_path_stages();
        std::vector<V> out = contents(c.state.paths.stroked_polylines);
        EXPECT_NEAR(stroked_height(out, 0), row.height_tag0, 1e-6) << row.style_width;
        EXPECT_NEAR(stroked_height(out, 3), row.height_tag3, 1e-6) << row.style_width;
        EXPECT_EQ(c.state.stats.counters[7], 4);
    }
}

TEST(PathStages, FlatViewCopiesPolygonsAndPerspectiveClipsTransformsAndClipsAgain) {
    for (bool perspective : {false, true}) {
        SCOPED_TRACE(perspective ? "perspective" : "flat");
        Chain c;
        c.packet.stroke_lines.get() = false;
        c.state.perspective_styles = perspective;
        // A perspective step that doubles x: what lies in 0..100 before
        // the step fills the viewport's 0..200 after it.
        navcore::Map_to_screen_transform& t = c.state.map_to_screen;
        t.has_perspective = perspective;
        t.perspective[0] = 2.0;
        c.state.paths.select_final(perspective);
        polygon(c.state.paths.polygon_paths, {{-50, 10}, {250, 10}, {250, 90}, {-50, 90}}, 2);
        c.state.paths.polyline_paths.move_to(-50, 50, 4);
        c.state.paths.polyline_paths.line_to(250, 50, 4);
        navcore::Path_chain chain(c.state);
        chain.run_path_stages();
        const navcore::Path_storages& p = c.state.paths;
        if (!perspective) {
            // The flat chain copies polygons unchanged, even though this one spans -50..250, past
            // the 0..200 box.
            EXPECT_EQ(contents(p.clipped_polygons), contents(p.polygon_paths));
            EXPECT_EQ(p.final_polygons, &p.clipped_polygons);
            EXPECT_EQ(p.persp_polygons.total_vertices(), 0u);
            continue;
        }
        EXPECT_EQ(p.final_polygons, &p.persp_polygons);
        // First clipped to 0..200 in flat space, doubled, then clipped to
        // the viewport grown by the margin of 1 again.
        std::vector<V> polys = contents(p.persp_polygons);
        ASSERT_FALSE(polys.empty());
        for (const V& v : polys) {
            // A low nibble of 15 marks end_poly (0x4F), whose (0, 0) is not a position.
            if ((v.cmd & 0x0F) == 15) continue;
            EXPECT_GE(v.x, -1.0);
            EXPECT_LE(v.x, 201.0);
        }
        std::vector<V> lines = contents(p.persp_polylines);
        // The line (-50,50)–(250,50) is first cut to x 0..200, doubled to 0..400, then cut at the
        // viewport's right edge plus the margin, x = 201; x = 0 stays 0 under doubling.
        std::vector<V> expected{{0, 50, 0x401}, {201, 50, 0x402}};
        EXPECT_EQ(lines, expected);
        // Every command keeps its tag.
        for (const V& v : polys) {
            if ((v.cmd & 0x0F) != 15) EXPECT_EQ(v.cmd >> 8, 2u);
        }
    }
}

}  // namespace
