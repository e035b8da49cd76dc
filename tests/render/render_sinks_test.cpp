/*
 * Tests for the scanline sinks, which copy tagged sub-paths out of a Tagged_path_storage and later
 * draw them through a Render_state's rasteriser into an RGB565 target. Each test builds a fresh
 * Target and fills a storage with squares or triangles. It then hands the storage to a sink with
 * add_polygons, calls render, and probes pixels or the sink's counters. Render is expected to
 * leave the sink empty again, with path_index cleared and has_tags false. The cases cover
 * colouring and ordering by tag, batched flushes that give the same image as a single flush,
 * copying up to a stop command, the null sink, and reporting a transparent colour.
 */
#include <gtest/gtest.h>

#include <vector>

#include "navcore/render/render_parts.h"
#include "navcore/render/render_sink.h"
#include "navcore/untagged_source.h"
#include "support/log_capture.h"

namespace {

using navcore::Rgba_colour;
using navcore::Scanline_aa_solid_sink;
using navcore::Scanline_bin_solid_sink;
using navcore::Tagged_path_storage;

// RGB565 values: red fills the top five bits, green the middle six, blue the low five, so a pixel
// probe equals one of these only for a fully opaque solid fill.
constexpr uint16_t red = 0xF800, green = 0x07E0, blue = 0x001F;

// A 40 x 40 RGB565 target with a render state drawing into it; palette
// entry 1 is green.
struct Target {
    // Members are built in declaration order, so pixels must stay declared before buffer, which
    // points at its storage; the stride is side * 2 because each pixel is two bytes, and pixels
    // start at zero so blank() means nothing was drawn.
    explicit Target(int side_ = 40)
        : side(side_), pixels(side * side, 0), buffer(reinterpret_cast<uint8_t*>(pixels.data()), side, side, side * 2) {
        state = std::make_unique<navcore::Render_state>();
        state->attach_target(&buffer);
        navcore::Jam_palette_entry green_entry;
        green_entry.colour = Rgba_colour(0, 255, 0, 255);
        state->jam_palette.push_back(green_entry);
    }
    uint16_t at(int x, int y) const { return pixels[y * side + x]; }
    bool blank() const {
        for (uint16_t p : pixels)
            if (p) return false;
        return true;
    }
    int side;
    std::vector<uint16_t> pixels;
    agg::rendering_buffer buffer;
    std::unique_ptr<navcore::Render_state> state;
};

// Each square takes five storage vertices (move_to, three line_to, close), so in a storage of
// squares the third one starts at vertex 10.
void square(Tagged_path_storage& s, double x, double y, double size, unsigned tag = 0) {
    s.move_to(x, y, tag);
    s.line_to(x + size, y, tag);
    s.line_to(x + size, y + size, tag);
    s.line_to(x, y + size, tag);
    s.close_polygon();
}

const Rgba_colour blue_colour(0, 0, 255, 255);

TEST(RenderSinks, EmptySinkDrawsNothingAndLeavesTheRasteriser) {
    Target t;
    Tagged_path_storage pending;
    square(pending, 2, 2, 10);
    navcore::Untagged_source<Tagged_path_storage> untagged(pending);
    // The square goes into the rasteriser before the sink exists, to check that rendering an empty
    // sink neither flushes nor clears it.
    t.state->rasterizer.add_path(untagged);
    Scanline_aa_solid_sink sink(*t.state, blue_colour, 0, 0);
    EXPECT_TRUE(sink.is_empty());
    sink.render(nullptr);
    EXPECT_TRUE(t.blank());
    // What the rasteriser held is still there.
    t.state->aa_solid.color(agg::rgba8(255, 0, 0, 255));
    t.state->flush_aa();
    EXPECT_EQ(t.at(5, 5), red);
}

TEST(RenderSinks, TagColouredModeDrawsSubPathsByTagOrder) {
    struct Row {
        const char* name;
        unsigned tags[3];
        uint16_t colours[3];  // probes inside each square
    } rows[] = {
        {"untagged: the sink's colour, storage order", {0, 0, 0}, {blue, blue, blue}},
        {"tags 0x01, 0x10, 0x11: entry 1, sink, entry 1", {0x01, 0x10, 0x11}, {green, blue, green}},
        {"a nibble beyond the palette: the sink's colour", {0x03, 0x0F, 0x30}, {blue, blue, blue}},
    };
    for (const Row& row : rows) {
        Target t;
        Tagged_path_storage paths;
        // Squares sit at x 2, 14 and 26 with side 10, so the probes at 7 + 12 * i hit each centre
        // and (7, 30) lies below all of them.
        for (int i = 0; i < 3; ++i) square(paths, 2 + 12 * i, 2, 10, row.tags[i]);
        Scanline_aa_solid_sink sink(*t.state, blue_colour, 0, 0);
        sink.add_polygons(paths);
        sink.render(nullptr);
        // One batch per change of colour along the tag order.
        EXPECT_EQ(sink.intermediate_flushes, row.tags[0] != 0 ? 2u : 0u) << row.name;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(t.at(7 + 12 * i, 7), row.colours[i]) << row.name << " square " << i;
        EXPECT_EQ(t.at(7, 30), 0) << row.name;
        EXPECT_TRUE(sink.is_empty()) << row.name;
        EXPECT_TRUE(sink.path_index.empty()) << row.name;
        EXPECT_FALSE(sink.has_tags) << row.name;
    }
}

TEST(RenderSinks, EqualTagsKeepStorageOrderAndHigherTagsDrawLater) {
    Target t;
    Tagged_path_storage paths;
    // Stored 0x11 first, then 0x10 over the same place: sorted by tag the
    // 0x10 square (sink colour) is drawn first and 0x11 (entry 1) covers it.
    square(paths, 5, 5, 20, 0x11);
    square(paths, 5, 5, 20, 0x10);
    square(paths, 30, 5, 5, 0x10);
    Scanline_aa_solid_sink sink(*t.state, blue_colour, 0, 0);
    sink.add_polygons(paths);
    sink.update_path_index();
    ASSERT_EQ(sink.path_index.size(), 3u);
    EXPECT_EQ(sink.path_index[0].start, 5u);
    EXPECT_EQ(sink.path_index[1].start, 10u);
    EXPECT_EQ(sink.path_index[2].start, 0u);
    // The walk yields the sub-paths whole, in index order.
    sink.start_walk();
    std::vector<unsigned> commands;
    double x, y;
    // A command carries the tag above its low byte, so 0x1001 is a move_to tagged 0x10 and 0x1101
    // one tagged 0x11; the loop stops when the low byte is 0, the stop command.
    for (unsigned c; (c = sink.next_vertex(&x, &y)) & 0xFF;) commands.push_back(c);
    ASSERT_EQ(commands.size(), 15u);
    EXPECT_EQ(commands[0], 0x1001u);
    EXPECT_EQ(commands[5], 0x1001u);
    EXPECT_EQ(commands[10], 0x1101u);
    sink.render(nullptr);
    // (15, 15) lies where both large squares overlap, so green proves 0x11 drew last; (32, 7) lies
    // only in the small 0x10 square.
    EXPECT_EQ(t.at(15, 15), green);
    EXPECT_EQ(t.at(32, 7), blue);
}

// Many triangles apart from each other, sub-paths of 4 vertices each.
void triangles(Tagged_path_storage& s, int count, unsigned tag = 0) {
    for (int i = 0; i < count; ++i) {
        // 32 triangles per row on a 4-pixel pitch with legs of 1.5, so none touch; 1000 of them
        // fill 32 rows and end below x 126, inside the 128-pixel target.
        double x = (i % 32) * 4 + 0.3, y = (i / 32) * 4 + 0.3;
        s.move_to(x, y, tag);
        s.line_to(x + 1.5, y, tag);
        s.line_to(x, y + 1.5, tag);
        s.close_polygon();
    }
}

TEST(RenderSinks, PlainModeFlushesInBatchesWithTheSameImage) {
    Target batched(128), whole(128);
    Tagged_path_storage paths;
    triangles(paths, 1000, 0x05);
    Scanline_aa_solid_sink sink(*batched.state, blue_colour, 0, 1);
    sink.add_polygons(paths);
    EXPECT_EQ(sink.vertices.total_vertices(), 4000u);
    sink.render(nullptr);
    // At the 129th move_to (512 vertices in), then after every further 512.
    EXPECT_EQ(sink.intermediate_flushes, 7u);
    // One flush of everything.
    navcore::Untagged_source<Tagged_path_storage> untagged(paths);
    whole.state->rasterizer.add_path(untagged);
    whole.state->aa_solid.color(agg::rgba8(0, 0, 255, 255));
    whole.state->flush_aa();
    EXPECT_FALSE(batched.blank());
    // The triangles do not overlap, so splitting them into batches cannot change any coverage, and
    // the two images must match pixel for pixel.
    EXPECT_EQ(batched.pixels, whole.pixels);
}

TEST(RenderSinks, TaggedMoveToStartsANewSubPathInTheRasteriser) {
    // Both modes of the binary sink are checked; the first triangle is never closed, so only the
    // tagged move_to at (30, 30) can separate the two.
    for (int mode : {0, 1}) {
        Target t;
        Tagged_path_storage paths;
        // Two triangles apart: joined into one polygon they would fill the
        // space between them.
        paths.move_to(2, 2, 0x02);
        paths.line_to(10, 2, 0x02);
        paths.line_to(2, 10, 0x02);
        paths.move_to(30, 30, 0x02);
        paths.line_to(38, 30, 0x02);
        paths.line_to(30, 38, 0x02);
        Scanline_bin_solid_sink sink(*t.state, blue_colour, 0, mode);
        sink.add_polygons(paths);
        sink.render(nullptr);
        EXPECT_EQ(t.at(4, 4), blue) << mode;
        EXPECT_EQ(t.at(32, 32), blue) << mode;
        EXPECT_EQ(t.at(20, 20), 0) << mode;
    }
}

TEST(RenderSinks, CopyStopsAtAStopAndCountsMoveTos) {
    Tagged_path_storage source;
    triangles(source, 2);  // 8 vertices
    // A tagged move_to (tag 0x02) and a line_to follow the two triangles; copying ends at the
    // stop, giving 8 + 2 = 10 vertices and 2 + 1 = 3 move_tos.
    source.add_vertex(1, 1, 0x0201);
    source.add_vertex(2, 1, 0x0002);
    source.add_vertex(0, 0, agg::path_cmd_stop);
    triangles(source, 3);
    Scanline_aa_solid_sink sink(*Target().state, blue_colour, 0, 0);
    sink.add_polygons(source);
    EXPECT_EQ(sink.vertices.total_vertices(), 10u);
    EXPECT_EQ(sink.subpath_count, 3u);
    EXPECT_TRUE(sink.has_tags);
    double x, y;
    EXPECT_EQ(source.vertex(&x, &y), unsigned(agg::path_cmd_stop)) << "the source is read to its end";

    Scanline_aa_solid_sink untagged(*Target().state, blue_colour, 0, 0);
    Tagged_path_storage plain;
    plain.add_vertex(1, 1, 0x0001);
    untagged.add_points(plain, 7, "marker");
    EXPECT_EQ(untagged.subpath_count, 1u);
    EXPECT_FALSE(untagged.has_tags);
    EXPECT_EQ(untagged.marker_names.size(), 1u);
    // The qualified call runs Render_sink's own reset even if the derived sink overrides it, and
    // that reset alone must clear the vertices and the sub-path count.
    untagged.navcore::Render_sink::reset();
    EXPECT_TRUE(untagged.is_empty());
    EXPECT_EQ(untagged.subpath_count, 0u);
}

TEST(RenderSinks, NullSinkTakesNothing) {
    navcore::Null_sink sink;
    Tagged_path_storage paths;
    square(paths, 1, 1, 5);
    sink.add_polygons(paths);
    sink.add_polylines(paths);
    sink.add_points(paths, 1, "x");
    sink.render(nullptr);
    EXPECT_TRUE(sink.is_empty());
    EXPECT_FALSE(sink.is_secondary());
}

TEST(RenderSinks, TransparentColourIsReported) {
    Target t;
    Tagged_path_storage paths;
    square(paths, 1, 1, 5);
    // An alpha of 100 is below 255, so the colour is not opaque; the first print_stats shows that
    // nothing is reported while the sink holds no polygons.
    Scanline_bin_solid_sink sink(*t.state, Rgba_colour(0, 0, 100, 100), 0, 0);
    navtest::LogCapture log;
    sink.print_stats("lake");
    EXPECT_FALSE(log.contains("have transparent color"));
    sink.add_polygons(paths);
    sink.print_stats("lake");
    EXPECT_TRUE(log.contains("Scanline_bin_solid_sink::print_stats(lake): have transparent color"));
}

}  // namespace
