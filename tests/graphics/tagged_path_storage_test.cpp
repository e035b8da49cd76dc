#include <gtest/gtest.h>

#include <agg_conv_curve.h>
#include <agg_pixfmt_gray.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_p.h>
#include <agg_vcgen_stroke.h>

#include <vector>

#include "navcore/tagged_conv_adaptor_vcgen.h"
#include "navcore/tagged_path_storage.h"
#include "navcore/untagged_source.h"

namespace {

using navcore::Tagged_path_storage;

struct Vertex {
    double x, y;
    unsigned cmd;
};

std::vector<Vertex> readAll(Tagged_path_storage& s, unsigned path_id = 0) {
    std::vector<Vertex> out;
    s.rewind(path_id);
    Vertex v{};
    while ((v.cmd = s.vertex(&v.x, &v.y)) != agg::path_cmd_stop) out.push_back(v);
    return out;
}

TEST(TaggedPathStorage, CommandWordKeepsTagInHighByte) {
    Tagged_path_storage s;
    s.move_to(0, 0, 7);
    s.line_to(1, 2, 5);
    s.curve3(3, 4, 5, 6);
    s.curve4(1, 1, 2, 2, 3, 3);
    s.end_poly(agg::path_flags_close | agg::path_flags_ccw);
    const auto v = readAll(s);
    const std::vector<unsigned> words = {0x0701, 0x0502, 3, 3, 4, 4, 4, 0x5F};
    ASSERT_EQ(v.size(), words.size());
    for (size_t i = 0; i < words.size(); ++i) EXPECT_EQ(v[i].cmd, words[i]) << i;
    EXPECT_EQ(v[1].x, 1.0);
    EXPECT_EQ(v[1].y, 2.0);
    EXPECT_EQ(Tagged_path_storage::tag_of(v[1].cmd), 5u);
    EXPECT_EQ(Tagged_path_storage::command_of(v[1].cmd), unsigned(agg::path_cmd_line_to));
}

TEST(TaggedPathStorage, CommandsThatNeedAVertexDegrade) {
    Tagged_path_storage s;
    s.end_poly();  // nothing to close
    EXPECT_EQ(s.total_vertices(), 0u);
    EXPECT_EQ(s.start_new_path(), 0u);  // nothing to separate
    EXPECT_EQ(s.total_vertices(), 0u);

    s.hline_rel(3);  // no previous vertex: from the origin
    s.vline_rel(4);
    auto v = readAll(s);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].x, 3.0);
    EXPECT_EQ(v[0].y, 0.0);
    EXPECT_EQ(v[1].x, 3.0);
    EXPECT_EQ(v[1].y, 4.0);

    // One stop separates paths, however often a new one is started.
    const unsigned first = s.start_new_path();
    EXPECT_EQ(s.start_new_path(), first);
    EXPECT_EQ(s.total_vertices(), 3u);

    // An arc without a previous vertex is a move to its end point.
    s.arc_to(5, 5, 0, false, true, 9, 9);
    v = readAll(s, first);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].cmd, unsigned(agg::path_cmd_move_to));
}

TEST(TaggedPathStorage, ArcToDegenerateCases) {
    Tagged_path_storage s;
    s.move_to(0, 0);
    s.arc_to(0, 5, 0, false, true, 10, 0);  // zero radius: a straight line
    auto v = readAll(s);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1].cmd, unsigned(agg::path_cmd_line_to));
    EXPECT_EQ(v[1].x, 10.0);

    s.arc_to(5, 5, 0, false, true, 10, 0);  // end equals start: nothing
    EXPECT_EQ(s.total_vertices(), 2u);

    s.arc_to(5, 5, 0, false, true, 20, 0);  // radius fits the chord: curves
    v = readAll(s);
    ASSERT_GT(v.size(), 3u);
    EXPECT_EQ(v[2].cmd, unsigned(agg::path_cmd_curve4));  // joined without a move
    EXPECT_EQ(v.back().x, 20.0);
    EXPECT_EQ(v.back().y, 0.0);
}

TEST(TaggedPathStorage, JoinPathFirstVertexRules) {
    struct TwoPoints {  // a tiny vertex source: move to a, line to b
        double ax, ay, bx, by;
        int i = 0;
        void rewind(unsigned) { i = 0; }
        unsigned vertex(double* x, double* y) {
            switch (i++) {
            case 0: *x = ax; *y = ay; return agg::path_cmd_move_to;
            case 1: *x = bx; *y = by; return agg::path_cmd_line_to;
            default: return agg::path_cmd_stop;
            }
        }
    };
    struct Case {
        const char* what;
        bool lastIsVertex, lastIsEndPoly;
        double ax;
        std::vector<unsigned> expected;  // commands after the prefix
    };
    const std::vector<Case> cases = {
        {"empty storage: move", false, false, 5, {1, 2}},
        {"after a vertex, far: line", true, false, 5, {2, 2}},
        {"after a vertex, same point: dropped", true, false, 0, {2}},
        {"after end of polygon: line", false, true, 5, {2, 2}},
    };
    for (const auto& c : cases) {
        Tagged_path_storage s;
        size_t prefix = 0;
        if (c.lastIsVertex || c.lastIsEndPoly) {
            s.move_to(0, 0);
            s.line_to(0, 0.5);
            s.line_to(0, 0);
            prefix = 3;
            if (c.lastIsEndPoly) {
                s.close_polygon();
                ++prefix;
            }
        }
        TwoPoints src{c.ax, 0, 7, 7};
        s.join_path(src);
        const auto v = readAll(s);
        std::vector<unsigned> got;
        for (size_t i = prefix; i < v.size(); ++i) got.push_back(v[i].cmd);
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(TaggedPathStorage, BlocksAndBlockTableGrowAndAreReused) {
    Tagged_path_storage s;
    for (unsigned i = 0; i < 256; ++i) s.line_to(i, 0);
    EXPECT_EQ(s.total_blocks(), 1u);
    s.line_to(256, 0);  // vertex 256 starts the second block
    EXPECT_EQ(s.total_blocks(), 2u);
    EXPECT_EQ(s.max_blocks(), 256u);

    for (unsigned i = 257; i < 256 * 256; ++i) s.line_to(i, i & 0xFF, i & 0xFF);
    EXPECT_EQ(s.max_blocks(), 256u);
    s.line_to(1, 1);  // vertex 65536 needs block 257: the table grows
    EXPECT_EQ(s.max_blocks(), 512u);
    EXPECT_EQ(s.total_blocks(), 257u);

    // Vertices survive the table copy.
    double x, y;
    const unsigned cmd = s.vertex(65535, &x, &y);
    EXPECT_EQ(x, 65535.0);
    EXPECT_EQ(y, 255.0);
    EXPECT_EQ(cmd, 0xFF02u);

    // Emptying keeps the blocks.
    s.remove_all();
    EXPECT_EQ(s.total_vertices(), 0u);
    EXPECT_EQ(s.total_blocks(), 257u);
    s.move_to(1, 1);
    EXPECT_EQ(s.total_blocks(), 257u);
}

// A path whose every command is tagged must reach AGG as the same shape:
// stock AGG takes a move-to only when the command is exactly 1.
TEST(TaggedPathStorage, UntaggedSourceHandsAggPlainCommands) {
    Tagged_path_storage s;
    s.move_to(2, 2, 9);
    s.line_to(8, 2, 9);
    s.curve3(10, 5, 8, 8);
    s.line_to(2, 8, 9);
    s.end_poly();

    auto fillCoverage = [](auto& source) {
        std::vector<uint8_t> pixels(10 * 10, 0);
        agg::rendering_buffer buf(pixels.data(), 10, 10, 10);
        agg::pixfmt_gray8 fmt(buf);
        agg::renderer_base<agg::pixfmt_gray8> base(fmt);
        agg::renderer_scanline_aa_solid<agg::renderer_base<agg::pixfmt_gray8>> ren(base);
        ren.color(agg::gray8(255));
        agg::rasterizer_scanline_aa<> ras;
        agg::scanline_p8 sl;
        agg::conv_curve<std::remove_reference_t<decltype(source)>> curve(source);
        ras.add_path(curve);
        agg::render_scanlines(ras, sl, ren);
        return pixels;
    };

    navcore::Untagged_source<Tagged_path_storage> untagged(s);
    const auto masked = fillCoverage(untagged);
    EXPECT_EQ(masked[6 * 10 + 3], 255);  // inside
    EXPECT_EQ(masked[0], 0);             // outside

    const auto raw = fillCoverage(s);  // without the mask the shape falls apart
    EXPECT_EQ(raw[6 * 10 + 3], 0);

    // The tag is still in the storage for whoever reads it.
    double x, y;
    s.rewind(0);
    EXPECT_EQ(Tagged_path_storage::tag_of(s.vertex(&x, &y)), 9u);
}

// A stroke around a line whose vertices change colour takes the colour of
// the last vertex read for each run; a move-to does not change it.
TEST(TaggedPathStorage, GeneratedOutlinesKeepTheTag) {
    Tagged_path_storage s;
    s.move_to(0, 0, 3);
    s.line_to(10, 0, 3);
    s.line_to(10, 10, 7);
    s.move_to(20, 20, 9);
    s.line_to(30, 20, 5);
    s.move_to(40, 40, 6);  // a run of one point: nothing generated
    navcore::Tagged_conv_adaptor_vcgen<Tagged_path_storage, agg::vcgen_stroke> stroke(s);
    stroke.generator().width(2.0);

    std::vector<unsigned> tagsOfFirstRun, tagsOfSecondRun;
    double x, y;
    unsigned word;
    stroke.rewind(0);
    while ((word = stroke.vertex(&x, &y)) != agg::path_cmd_stop) {
        const unsigned cmd = word & 0xFF;
        ASSERT_TRUE(agg::is_vertex(cmd) || agg::is_end_poly(cmd)) << std::hex << word;
        if (agg::is_vertex(cmd)) (x < 15 ? tagsOfFirstRun : tagsOfSecondRun).push_back(Tagged_path_storage::tag_of(word));
    }
    ASSERT_FALSE(tagsOfFirstRun.empty());
    ASSERT_FALSE(tagsOfSecondRun.empty());
    for (unsigned t : tagsOfFirstRun) EXPECT_EQ(t, 7u);
    for (unsigned t : tagsOfSecondRun) EXPECT_EQ(t, 5u);

    // Through the untagging adaptor AGG fills the outline as usual.
    navcore::Untagged_source<decltype(stroke)> plain(stroke);
    agg::rasterizer_scanline_aa<> ras;
    ras.add_path(plain);
    EXPECT_GT(ras.max_x(), 29);
}

}  // namespace
