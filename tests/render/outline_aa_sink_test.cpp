#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "navcore/render/display_mode_packet.h"
#include "navcore/render/line_profile.h"
#include "navcore/render/offset_polyline.h"
#include "navcore/render/outline_aa_sink.h"
#include "navcore/render/render_manager.h"
#include "support/log_capture.h"

namespace {

using navcore::Outline_aa_sink;
using navcore::Rgba_colour;
using navcore::Tagged_path_storage;

constexpr uint16_t blue = 0x001F, red = 0xF800, green = 0x07E0, white = 0xFFFF;

// A 100 x 60 RGB565 target; palette slot 1 is green and 6 px wide, the jam
// road colour red. Slot 2 is the last one.
struct Target {
    Target() : pixels(w * h, 0), buffer(reinterpret_cast<uint8_t*>(pixels.data()), w, h, w * 2) {
        state = std::make_unique<navcore::Render_state>();
        state->attach_target(&buffer);
        int32_t rect[4] = {0, 0, w, h};
        std::copy(rect, rect + 4, state->viewport_rect);
        navcore::Jam_palette_entry slot1;
        slot1.colour = Rgba_colour(0, 255, 0, 255);
        slot1.line_width = 6.0f;
        state->jam_palette.push_back(slot1);
        navcore::Jam_palette_entry slot2 = slot1;
        slot2.colour = Rgba_colour(255, 255, 255, 255);
        state->jam_palette.push_back(slot2);
        state->jam_road_colour = Rgba_colour(255, 0, 0, 255);
    }
    uint16_t at(int x, int y) const { return pixels[y * w + x]; }
    std::unique_ptr<Outline_aa_sink> sink(float width, bool fill_strokes) {
        profile = std::make_unique<navcore::Line_profile>(width, 0.0f);
        return std::make_unique<Outline_aa_sink>(*state, width, profile.get(), Rgba_colour(0, 0, 255, 255), 1, false,
                                                 fill_strokes, 2);
    }
    static constexpr int w = 100, h = 60;
    std::vector<uint16_t> pixels;
    agg::rendering_buffer buffer;
    std::unique_ptr<navcore::Render_state> state;
    std::unique_ptr<navcore::Line_profile> profile;
};

void line(Tagged_path_storage& s, double x0, double y0, double x1, double y1, unsigned tag = 0) {
    s.move_to(x0, y0, tag);
    s.line_to(x1, y1, tag);
}

TEST(LineProfiles, SharedPerHalfPixelWithTheGammaOfTheFirstRequest) {
    navcore::Product_props props;
    navcore::Render_manager rm(&props);
    navcore::Display_mode_packet packet;
    packet.enable_gamma_correction.get() = true;
    packet.gamma_value.get() = 2.2f;
    navtest::LogCapture log;
    navcore::Line_profile* a = navcore::get_line_profile(rm, 2.3f, &packet);
    navcore::Line_profile* b = navcore::get_line_profile(rm, 2.4f, nullptr);
    navcore::Line_profile* c = navcore::get_line_profile(rm, 2.2f, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(navcore::line_profile_key(2.3f), 5);
    EXPECT_EQ(navcore::line_profile_key(2.4f), 5);
    EXPECT_EQ(navcore::line_profile_key(2.2f), 4);
    EXPECT_FLOAT_EQ(b->requested_width, 2.3f);
    EXPECT_FLOAT_EQ(b->gamma_value, 2.2f);
    for (int i : {0, 1, 64, 128, 200, 255})
        EXPECT_EQ(a->gamma_table[i], std::lround(255.0 * std::pow(i / 255.0, 2.2))) << i;
    EXPECT_EQ(c->gamma_table[100], 100);  // identity without gamma correction
    EXPECT_TRUE(log.contains("creating new line profile (width 2.300000, index 5)"));
    // The gamma reaches AGG: the profile's soft edge differs.
    navcore::Line_profile plain(2.3f, 0.0f);
    bool differs = false;
    for (unsigned i = 0; i < plain.profile_size(); ++i)
        differs |= plain.value(static_cast<int>(i) - 512) != a->value(static_cast<int>(i) - 512);
    EXPECT_TRUE(differs);
}

TEST(OffsetPolyline, ParallelOnEachSide) {
    Tagged_path_storage s;
    line(s, 0, 0, 10, 0, 0x21);
    struct Row {
        double stroke_width;
        double y;
    } rows[] = {{4.0, -2.0}, {-4.0, 2.0}};
    for (const Row& row : rows) {
        navcore::Offset_polyline<Tagged_path_storage> off(s);
        off.width(row.stroke_width);
        off.rewind(0);
        double x, y;
        unsigned c1 = off.vertex(&x, &y);
        EXPECT_EQ(c1, 0x2101u);
        EXPECT_DOUBLE_EQ(x, 0.0);
        EXPECT_DOUBLE_EQ(y, row.y);
        unsigned c2 = off.vertex(&x, &y);
        EXPECT_EQ(c2, 0x2102u);
        EXPECT_DOUBLE_EQ(x, 10.0);
        EXPECT_DOUBLE_EQ(y, row.y);
        EXPECT_EQ(off.vertex(&x, &y), 0u);
    }
}

TEST(OutlineAaSink, WithoutJamTagsOnePassInItsColour) {
    for (bool fill : {false, true}) {
        SCOPED_TRACE(fill ? "filled strokes" : "outline renderer");
        Target t;
        auto sink = t.sink(4.0f, fill);
        Tagged_path_storage s;
        line(s, 10, 30.5, 90, 30.5);
        line(s, 10, 10.5, 90, 10.5, 0x05);  // a slot beyond the palette: no jam
        sink->add_polylines(s);
        sink->render(nullptr);
        EXPECT_EQ(t.at(50, 30), blue);
        EXPECT_EQ(t.at(50, 10), blue);
        EXPECT_FALSE(sink->is_secondary());
        EXPECT_TRUE(sink->is_empty());
        EXPECT_EQ(sink->band_width, 0.0f);
    }
}

// The outline renderer's round caps and joins fill spans in arrays sized
// for 64 pixels of half width: a wider line (a high resolution, a large
// scale) is stroked and filled instead, as wide as asked.
TEST(OutlineAaSink, LinesWiderThanTheOutlineRendererAreFilled) {
    const struct {
        float width;
        int lastBlueRow;  // of a line along the top row, at x = 50
    } cases[] = {{50.0f, 23}, {70.0f, 33}, {300.0f, 59}, {1e6f, 59}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Target t;
        t.profile = std::make_unique<navcore::Line_profile>(c.width, 0.0f);
        Outline_aa_sink sink(*t.state, c.width, t.profile.get(), Rgba_colour(0, 0, 255, 255), 2, true, false, 2);
        Tagged_path_storage s;
        s.move_to(10, 0.5, 0);
        s.line_to(50, 0.5, 0);
        s.line_to(90, 2.5, 0);
        sink.add_polylines(s);
        sink.render(nullptr);
        EXPECT_EQ(t.at(50, c.lastBlueRow), blue);
        if (c.lastBlueRow + 5 < Target::h) {
            EXPECT_NE(t.at(50, c.lastBlueRow + 5), blue);
        }
        EXPECT_TRUE(sink.is_empty());
    }
}

TEST(OutlineAaSink, JamRoadInTheRoadColourThenItsBandOnOneSide) {
    for (bool fill : {false, true}) {
        SCOPED_TRACE(fill ? "filled strokes" : "outline renderer");
        Target t;
        auto sink = t.sink(4.0f, fill);
        Tagged_path_storage s;
        line(s, 10, 30.5, 90, 30.5, 0x01);
        sink->add_polylines(s);
        sink->render(nullptr);
        EXPECT_EQ(t.at(50, 30), red);
        EXPECT_TRUE(sink->is_secondary());
        EXPECT_FALSE(sink->is_empty());
        EXPECT_EQ(sink->band_width, 6.0f);
        // Nothing beside the road yet.
        EXPECT_EQ(t.at(50, 25), 0);
        EXPECT_EQ(t.at(50, 35), 0);
        sink->render_secondary(nullptr);
        EXPECT_TRUE(sink->is_empty());
        // d = (6 + 4) / 2: the band of the low nibble lies on the side of
        // smaller y (left of a road running in +x), 6 px wide.
        EXPECT_EQ(t.at(50, 25), green);
        EXPECT_EQ(t.at(50, 35), 0);
        EXPECT_EQ(t.at(50, 30), red);
    }
}

TEST(OutlineAaSink, TwoDirectionsGetABandEachSide) {
    Target t;
    auto sink = t.sink(4.0f, true);
    Tagged_path_storage s;
    line(s, 10, 30.5, 90, 30.5, 0x21);
    sink->add_polylines(s);
    sink->render(nullptr);
    sink->render_secondary(nullptr);
    EXPECT_EQ(t.at(50, 25), green);
    EXPECT_EQ(t.at(50, 35), white);
}

TEST(OutlineAaSink, PiecesCloserThanNineTenthsOfAPixelContinueOnePolyline) {
    struct Row {
        double gap;
        bool covered;
    } rows[] = {{0.5, true}, {1.0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.gap);
        Target t;
        auto sink = t.sink(6.0f, true);
        Tagged_path_storage s;
        line(s, 10, 30, 50, 30);
        line(s, 50 + row.gap, 30, 90, 30);
        sink->add_polylines(s);
        sink->render(nullptr);
        // Butt caps leave the gap's pixel column open unless the pieces
        // were joined into one line.
        EXPECT_EQ(t.at(50, 30) == blue, row.covered);
        EXPECT_EQ(t.at(70, 30), blue);
    }
}

TEST(OutlineAaSink, AnInterruptStopsTheWalkWithin256Vertices) {
    Target t;
    auto sink = t.sink(1.0f, false);
    Tagged_path_storage s;
    // 300 short vertical strokes, two vertices each, in rows of 50.
    for (int i = 0; i < 300; ++i) {
        double x = 1.5 + (i % 50) * 2, y = 1 + (i / 50) * 10;
        line(s, x, y, x, y + 6);
    }
    sink->add_polylines(s);
    std::atomic<int32_t> flag{1};
    sink->render(&flag);
    EXPECT_EQ(t.at(1, 4), blue);     // stroke 0
    EXPECT_EQ(t.at(1 + 2 * 25, 24), blue);   // stroke 125, vertex 250
    EXPECT_EQ(t.at(1 + 2 * 30, 24), 0);      // stroke 130, vertex 260
    EXPECT_EQ(t.at(1 + 2 * 10, 54), 0);      // stroke 260
    EXPECT_TRUE(sink->is_empty());
}

// A NaN or an infinity (absurd geometry multiplied out by the transforms)
// never reaches a rasteriser, whose conversion to integers it would break:
// the sink drops it and the rest of the line is drawn from the next finite
// vertex on, with the jam tag it carried.
TEST(OutlineAaSink, NonFiniteVerticesAreDroppedAndTheRestIsDrawn) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (bool fill : {false, true}) {
        SCOPED_TRACE(fill ? "filled strokes" : "outline renderer");
        Target t;
        auto sink = t.sink(4.0f, fill);
        Tagged_path_storage s;
        s.move_to(nan, 30.5, 0);
        s.line_to(10, 30.5, 0);
        s.line_to(30, 30.5, 0);
        s.line_to(inf, -inf, 0);
        s.line_to(50, 30.5, 0);
        s.line_to(90, 30.5, 0);
        line(s, 10, 10.5, 90, 10.5, 0x05);
        s.line_to(nan, nan, 0x05);
        s.line_to(-inf, 10.5, 0x05);
        sink->add_polylines(s);
        ASSERT_EQ(sink->vertices.total_vertices(), 6u);
        EXPECT_EQ(sink->subpath_count, 3u);
        double x, y;
        EXPECT_EQ(sink->vertices.vertex(2, &x, &y), unsigned(agg::path_cmd_move_to));
        EXPECT_EQ(x, 50.0);
        EXPECT_EQ(sink->vertices.vertex(4, &x, &y), 0x0500u | agg::path_cmd_move_to);
        sink->render(nullptr);
        EXPECT_EQ(t.at(20, 30), blue);
        EXPECT_EQ(t.at(70, 30), blue);
        EXPECT_EQ(t.at(40, 30), 0) << "no line through the dropped vertex";
        EXPECT_EQ(t.at(50, 10), blue);
    }
}

}  // namespace
