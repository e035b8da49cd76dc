// Lines in the perspective view: the segments that lie beyond the view's
// slanted sides on the flat plane are dropped before they are stroked, and
// the picture stays exactly what it was when they were stroked and left to
// the rasteriser's clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "navcore/render/apply_ldp_settings.h"
#include "navcore/render/ld_packet.h"
#include "navcore/render/line_profile.h"
#include "navcore/render/outline_aa_sink.h"
#include "navcore/render/path_stages.h"
#include "navcore/render/render_parts.h"

namespace {

using Flat_point = std::pair<double, double>;

// A 240 x 160 view tilted as the navigation view is: the flat plane's
// 0..240 x 0..80 appears as a trapezoid widening towards the top, so the
// view's side edges run slanted across the flat plane and its clip box
// (their bounding box) holds wide corners of the plane that are never seen.
struct Tilted_view {
    static constexpr int w = 240, h = 160;
    static constexpr float line_width = 4.0f;

    Tilted_view() : pixels(w * h), buffer(reinterpret_cast<uint8_t*>(pixels.data()), w, h, w * 2) {
        state = std::make_unique<navcore::Render_state>();
        navcore::Render_state& s = *state;
        s.attach_target(&buffer);
        const int32_t rect[4] = {0, 0, w, h};
        std::copy(rect, rect + 4, s.viewport_rect);
        s.rasterizer.clip_box(0, 0, w, h);
        navcore::Map_to_screen_transform t;
        const double flat[4] = {0, 0, w, 80}, quad[8] = {-120, -40, 360, -40, 240, 80, 0, 80};
        t.has_perspective = navcore::perspective_rect_to_quad(flat, quad, t.perspective);
        std::copy(flat, flat + 4, t.flat_rect);
        std::copy(quad, quad + 8, t.quad);
        s.map_to_screen = t;
        s.screen_to_map = t.inverse();
        s.perspective_styles = true;
        s.paths.select_final(true);
        // The style set-up of a road layer in perspective.
        packet.stroke_lines.get() = false;
        s.style.packet = &packet;
        s.style.line_width = line_width;
        s.style.polyline_margin = static_cast<int32_t>(line_width) / 2 + 1;
        navcore::transform_rect_bounds(rect, s.screen_to_map, bounds);
        const float m = static_cast<float>(s.style.polyline_margin);
        s.style.polyline_box = navcore::Clip_box(bounds[0] - m, bounds[1] - m, bounds[2] + m, bounds[3] + m);
        s.style.polyline_box.normalize();
        s.style.raw_polylines = true;
        profile = std::make_unique<navcore::Line_profile>(line_width, 0.0f);
    }

    // The flat-plane point that the view shows at a screen point.
    Flat_point flat_of(double x, double y) const {
        state->screen_to_map.apply_perspective(x, y);
        return {x, y};
    }

    // Draws the road as the path stages hand it to a road layer's line
    // sink, with or without dropping; returns the vertices drawn.
    unsigned draw(const std::vector<Flat_point>& road, bool drop_beyond_sides) {
        navcore::Render_state& s = *state;
        std::fill(pixels.begin(), pixels.end(), uint16_t(0xFFFF));
        s.paths.remove_all();
        s.paths.polyline_paths.move_to(road[0].first, road[0].second, 0);
        for (size_t i = 1; i < road.size(); ++i) s.paths.polyline_paths.line_to(road[i].first, road[i].second, 0);
        s.style.cull_margin = drop_beyond_sides ? navcore::line_cull_margin(s, line_width) : -1.0;
        navcore::Path_chain chain(s);
        chain.run_path_stages();
        const unsigned drawn = s.paths.clipped_polylines.total_vertices();
        navcore::Outline_aa_sink sink(s, line_width, profile.get(), navcore::Rgba_colour(0, 0, 255, 255), 1, false, true,
                                      s.style.polyline_margin);
        sink.add_polylines(s.paths.clipped_polylines);
        sink.render(nullptr);
        return drawn;
    }

    std::vector<uint16_t> pixels;
    agg::rendering_buffer buffer;
    std::unique_ptr<navcore::Render_state> state;
    std::unique_ptr<navcore::Line_profile> profile;
    navcore::Ld_packet packet;
    int32_t bounds[4] = {};
};

// Sharp zigzags between x0 and x1 at y (the join of each turn pointing
// along x, so that its miter reaches out as far as it can), then the point
// (x1, y).
void zigzag(std::vector<Flat_point>& road, double x0, double x1, double y) {
    const double step = x1 > x0 ? 3.0 : -3.0;
    int turn = 0;
    for (double x = x0; (x1 - x) * step > 0; x += step) road.push_back({x, y + (turn++ % 2 ? 10.0 : -10.0)});
    road.push_back({x1, y});
}

TEST(PerspectiveLines, ARoadCrossingTheSlantedSidesLooksAsWhenStrokedWhole) {
    Tilted_view v;
    const navcore::Clip_box box = v.state->style.polyline_box;
    const double reach = navcore::line_cull_margin(*v.state, Tilted_view::line_width);
    // Near the top the sides leave the widest unseen corners of the box;
    // further down less, until only the margins remain.
    for (const double row : {10.0, 40.0, 80.0, 140.0}) {
        SCOPED_TRACE(row);
        const Flat_point left = v.flat_of(0, row), right = v.flat_of(Tilted_view::w, row);
        const double y = v.flat_of(Tilted_view::w / 2.0, row).second;
        // From the box's left edge across the left side into the view,
        // through it and out over the right side to the box's right edge,
        // zigzagging wherever it is out of view.
        std::vector<Flat_point> road;
        zigzag(road, box.x1 + 1, left.first + 20, y);
        zigzag(road, right.first - 20, box.x2 - 1, y);
        const unsigned whole = v.draw(road, false);
        const std::vector<uint16_t> expected = v.pixels;
        EXPECT_LT(v.draw(road, true), whole);
        EXPECT_EQ(v.pixels, expected);
        EXPECT_NE(std::count(expected.begin(), expected.end(), uint16_t(0x001F)), 0) << "the road is in view";

    }
    // A road beside the left side, just farther out than its stroke
    // reaches: in the box, but dropped whole and never seen.
    const int32_t m = v.state->style.polyline_margin;
    const Flat_point top = v.flat_of(-m, 0), bottom = v.flat_of(-m, Tilted_view::h);
    const double dx = bottom.first - top.first, dy = bottom.second - top.second, length = std::hypot(dx, dy);
    // The side's normal, turned away from the view.
    const double nx = -dy / length, ny = dx / length, out = reach + 1.0;
    const std::vector<Flat_point> beside{{top.first + nx * out, top.second + ny * out},
                                         {bottom.first + nx * out, bottom.second + ny * out}};
    EXPECT_GT(v.draw(beside, false), 0u);
    const std::vector<uint16_t> blank = v.pixels;
    EXPECT_EQ(v.draw(beside, true), 0u);
    EXPECT_EQ(v.pixels, blank);
    EXPECT_EQ(std::count(blank.begin(), blank.end(), uint16_t(0xFFFF)), Tilted_view::w * Tilted_view::h);
}

}  // namespace
