// The legend analyzer: point legends' candidate centre lines by place
// strategy, kept inside the frame; line legends' paths; turning offsets by
// the screen angle; a legend that fails to build leaves no trace.
#include <gtest/gtest.h>

#include <numbers>

#include "navcore/errors.h"
#include "navcore/legendmgr/legend_analyzer.h"

namespace {

using navcore::Label_point;
using navcore::Legend_analyzer;
using navcore::Legend_spec;

// A frame of 640 x 480 pixels in 26.6.
const int32_t frame[4] = {0, 0, 640 * 64, 480 * 64};

// A point legend of a 100-pixel text, 12 pixels high, at an anchor.
Legend_spec point_spec(Label_point anchor, int32_t strategy) {
    // The second point lies 5 units right of the anchor, and the expected right-hand candidates of
    // strategies 2 and 3 carry that +5.
    Legend_spec spec;
    spec.points = {anchor, {anchor.x + 5, anchor.y}};
    // Four glyphs of 25 pixels each give the 100-pixel text (6400 in 26.6) that text_width is
    // checked against.
    for (int i = 0; i < 4; ++i) spec.glyphs.push_back({uint32_t('a' + i), {}, nullptr, 25 * 64});
    spec.height = 12 * 64;
    spec.rank = 3;
    spec.place_strategy = strategy;
    spec.max_names = 1;
    return spec;
}

// A horizontal candidate centre line running from x0 to x1 at height y.
struct Line {
    int32_t x0, x1, y;
};

// Reads the newest legend's candidate paths in order, checks that each is a two-point horizontal
// segment, and returns them as Lines.
std::vector<Line> candidates(const Legend_analyzer& a) {
    std::vector<Line> out;
    for (const auto& path : a.legends.back()->candidate_paths) {
        EXPECT_EQ(path.points.size(), 2u);
        EXPECT_EQ(path.points[0].y, path.points[1].y);
        out.push_back({path.points[0].x, path.points[1].x, path.points[0].y});
    }
    return out;
}

TEST(LegendAnalyzer, CandidatesByPlaceStrategy) {
    const Label_point a{320 * 64, 240 * 64};
    const int32_t w = 100 * 64, h = 12 * 64;
    struct Row {
        int32_t strategy;
        std::vector<Line> lines;
    } rows[] = {
        {0, {{a.x - int32_t(w * (2.0f / 3)), a.x + int32_t(w * (2.0f / 3)), a.y}}},
        {1, {{a.x - int32_t(w * 1.3f), a.x - int32_t(w * 0.2f), a.y}}},
        {2, {{a.x + int32_t(w * 0.1f + 5), a.x + int32_t(w * 1.2f + 5), a.y}}},
        {3, {{a.x - int32_t(w * 1.3f), a.x - int32_t(w * 0.2f), a.y}, {a.x + int32_t(w * 0.1f + 5), a.x + int32_t(w * 1.2f + 5), a.y}}},
        {4,
         {{a.x - int32_t(w * 1.2f), a.x - int32_t(w * 0.1f), a.y},
          {a.x + int32_t(w * 0.1f), a.x + int32_t(w * 1.2f), a.y},
          {a.x - int32_t(w * (10.0f / 19)), a.x + int32_t(w * (10.0f / 19)), a.y - int32_t(h * 1.1f)},
          {a.x - int32_t(w * (10.0f / 19)), a.x + int32_t(w * (10.0f / 19)), a.y + int32_t(h * 1.1f)}}},
    };
    // For strategy 0 the anchor x is 20480 and 2/3 of 6400 truncates to 4266, so the one line runs
    // from 16214 to 24746 at y 15360.
    for (const auto& r : rows) {
        // Each row runs with its own strategy; row 4 also runs 7 and -1, which must give the same
        // four candidates as strategy 4.
        for (int32_t strategy : {r.strategy, r.strategy == 4 ? 7 : r.strategy, r.strategy == 4 ? -1 : r.strategy}) {
            Legend_analyzer analyzer(frame, 0.0f);
            analyzer.add_point_legend(point_spec(a, strategy));
            const auto got = candidates(analyzer);
            ASSERT_EQ(got.size(), r.lines.size()) << strategy;
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].x0, r.lines[i].x0) << strategy << " #" << i;
                EXPECT_EQ(got[i].x1, r.lines[i].x1) << strategy << " #" << i;
                EXPECT_EQ(got[i].y, r.lines[i].y) << strategy << " #" << i;
            }
            const auto& legend = *analyzer.legends.back();
            EXPECT_EQ(legend.kind, navcore::Legend::point);
            // The width is the sum of the advances, 4 × 1600 = 6400, not the anchor spread.
            EXPECT_EQ(legend.text_width, w);
            EXPECT_EQ(legend.rank, 3u);
            // A freshly added legend has not been placed yet.
            EXPECT_EQ(legend.placed_count, 0);
            // Both spec points become anchors, not only the first.
            EXPECT_EQ(static_cast<const navcore::Point_legend&>(legend).anchors.size(), 2u);
        }
    }
    // "best": left of the point, right of it, above (toward the top of the
    // picture, smaller y), below.
    Legend_analyzer best(frame, 0.0f);
    best.add_point_legend(point_spec(a, 4));
    const auto b = candidates(best);
    EXPECT_LT(b[0].x1, a.x);
    EXPECT_GT(b[1].x0, a.x);
    EXPECT_LT(b[2].y, a.y);
    EXPECT_GT(b[3].y, a.y);
}

TEST(LegendAnalyzer, CentreLinesStayInsideTheFrame) {
    const int32_t w = 100 * 64, h = 12 * 64, half = h / 2;
    struct Row {
        const char* name;
        Label_point anchor;
        int32_t strategy;
        Line expected;
    } rows[] = {
        // Right of a point near the left edge: the start is inside, kept.
        {"right near the left edge", {2 * 64, 240 * 64}, 2, {2 * 64 + int32_t(w * 0.1f + 5), 2 * 64 + int32_t(w * 1.2f + 5), 240 * 64}},
        // Left of it: the start lies far out, moves to x0 and the line ends
        // half a height shorter.
        {"left near the left edge", {2 * 64, 240 * 64}, 1,
         {0, 2 * 64 - int32_t(w * 0.2f) + ((0 - half) - (2 * 64 - int32_t(w * 1.3f))), 240 * 64}},
        {"beyond the right edge", {600 * 64, 240 * 64}, 2,
         {600 * 64 + int32_t(w * 0.1f + 5) - (600 * 64 + int32_t(w * 1.2f + 5) - 640 * 64), 640 * 64, 240 * 64}},
        {"near the top", {320 * 64, 2 * 64}, 0, {320 * 64 - int32_t(w * (2.0f / 3)), 320 * 64 + int32_t(w * (2.0f / 3)), half}},
        {"near the bottom", {320 * 64, 479 * 64}, 0,
         {320 * 64 - int32_t(w * (2.0f / 3)), 320 * 64 + int32_t(w * (2.0f / 3)), 480 * 64 - half}},
    };
    // Beyond the right edge, strategy 2 at x 38400 gives 39045 to 46085; that overshoots 40960 by
    // 5125, so the whole line shifts left to 33920 to 40960 and keeps its length.
    for (const auto& r : rows) {
        Legend_analyzer analyzer(frame, 0.0f);
        analyzer.add_point_legend(point_spec(r.anchor, r.strategy));
        const Line got = candidates(analyzer).front();
        EXPECT_EQ(got.x0, r.expected.x0) << r.name;
        EXPECT_EQ(got.x1, r.expected.x1) << r.name;
        EXPECT_EQ(got.y, r.expected.y) << r.name;
    }
    // Moved in by the first rule, the line is half a height shorter.
    Legend_analyzer analyzer(frame, 0.0f);
    analyzer.add_point_legend(point_spec({2 * 64, 240 * 64}, 1));
    const Line moved = candidates(analyzer).front();
    // The length is the unmoved span, 8320 - 1280, less half the 768 height.
    EXPECT_EQ(moved.x1 - moved.x0, (int32_t(w * 1.3f) - int32_t(w * 0.2f)) - half);
}

TEST(LegendAnalyzer, OffsetsTurnWithTheScreenAngle) {
    const Label_point a{1000, 2000};
    const float pi = std::numbers::pi_v<float>;
    struct Row {
        float angle;
        Label_point expected;
    } rows[] = {
        {0.0f, {1000 + 30, 2000 + 70}},
        {pi / 2, {1000 - 70, 2000 + 30}},
        {pi, {1000 - 30, 2000 - 70}},
        {3 * pi / 2, {1000 + 70, 2000 - 30}},
        {-pi / 2, {1000 + 70, 2000 - 30}},  // pi - angle: three quarters
        {2 * pi, {1000 + 30, 2000 + 70}},
    };
    // At angle 0 the offset (30, 70) is added as given; a quarter turn makes it (-70, 30), a half
    // turn negates it, and -pi/2 and 2pi land like 3pi/2 and 0.
    for (const auto& r : rows) EXPECT_EQ(navcore::rotate_offset(a, 30, 70, r.angle), r.expected) << r.angle;
    // pi/4 is not a quarter turn, and rotate_offset fails its assertion.
    EXPECT_THROW(navcore::rotate_offset(a, 30, 70, pi / 4), navcore::E_assertion_failed);
}

TEST(LegendAnalyzer, LegendsThatFailToBuildLeaveTheListAsItWas) {
    const int32_t diagonal[4] = {0, 0, 640 * 64, 480 * 64};
    // A screen angle of pi/4: line legends accept it and record it, while point legends must turn
    // offsets by it and fail.
    Legend_analyzer analyzer(diagonal, std::numbers::pi_v<float> / 4);
    Legend_spec line;
    line.paths.push_back(navcore::path_from_points({{0, 0}, {6400, 0}}));
    line.paths.push_back(navcore::path_from_points({{0, 640}, {6400, 640}}));
    line.glyphs = point_spec({0, 0}, 0).glyphs;
    line.height = 768;
    line.max_names = 3;
    analyzer.add_line_legend(line);
    ASSERT_EQ(analyzer.legends.size(), 1u);
    EXPECT_EQ(analyzer.legends[0]->kind, navcore::Legend::line);
    EXPECT_EQ(analyzer.legends[0]->candidate_paths.size(), 2u);
    // Room is reserved up front: at least one outline per candidate path, and 12 glyph records,
    // the four glyphs times max_names 3.
    EXPECT_GE(analyzer.legends[0]->placed_outlines.capacity(), 2u);
    EXPECT_GE(analyzer.legends[0]->glyph_records.capacity(), 12u);
    EXPECT_FLOAT_EQ(analyzer.legends[0]->screen_angle, std::numbers::pi_v<float> / 4);

    // A point legend at 45 degrees fails its offsets.
    EXPECT_THROW(analyzer.add_point_legend(point_spec({640, 640}, 4)), navcore::E_assertion_failed);
    // The throwing add leaves the list holding only the line legend, and analyze_strategy reads 1.
    EXPECT_EQ(analyzer.legends.size(), 1u);
    EXPECT_EQ(analyzer.analyze_strategy, 1);
}

}  // namespace
