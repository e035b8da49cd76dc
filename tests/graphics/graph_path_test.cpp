/*
 * Tests for CGraphPath that read back the path's vertex storage, either raw through `stored`
 * (curve control points and command codes as recorded) or through `flattened` (curves converted to
 * line points by agg::conv_curve). The cases cover how beginPath and closePath treat an empty
 * path, the direction an arc takes for each flag, how an arc links to an open sub-path, the
 * corners of a rounded rectangle, and the outlines of rectangles and ellipses.
 */
#include <gtest/gtest.h>

#include <agg_conv_curve.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "navcore/untagged_source.h"
#include "zozodi/graphics/CGraphPath.h"

namespace {

using zozodi::CGraphPath;
using zozodi::CRectF;
// A float constant, so the angles match the float parameters of arc.
constexpr float pi = std::numbers::pi_v<float>;

struct Point {
    double x, y;
    unsigned cmd;
};

// rewind(0) starts reading at the first vertex. The loop collects every vertex until the stop
// command, which is left out, so curve control points show up as separate entries.
std::vector<Point> stored(CGraphPath& p) {
    std::vector<Point> out;
    auto& s = p.storage();
    s.rewind(0);
    Point v{};
    while ((v.cmd = s.vertex(&v.x, &v.y)) != agg::path_cmd_stop) out.push_back(v);
    return out;
}

// The path as it is drawn: curves flattened.
std::vector<Point> flattened(CGraphPath& p) {
    // conv_curve reads the wrapped storage and emits line points in place of curves. A higher
    // approximation scale gives finer steps, which the 0.05 radius tolerance below needs.
    navcore::Untagged_source<navcore::Tagged_path_storage> src(p.storage());
    agg::conv_curve<decltype(src)> curve(src);
    curve.approximation_scale(10.0);
    std::vector<Point> out;
    curve.rewind(0);
    Point v{};
    // Only real vertices are kept, so close and end-poly commands are dropped and front() and
    // back() are actual points on the path.
    while ((v.cmd = curve.vertex(&v.x, &v.y)) != agg::path_cmd_stop)
        if (agg::is_vertex(v.cmd)) out.push_back(v);
    return out;
}

// beginPath throws away the earlier move and line. closePath on an empty path adds nothing, while
// closing a started path adds a command entry that last_command reports.
TEST(GraphPath, BeginAndCloseOnEmptyPathAddNothing) {
    CGraphPath p;
    p.moveTo(1, 1);
    p.lineTo(2, 2);
    p.beginPath();
    EXPECT_EQ(p.storage().total_vertices(), 0u);
    p.closePath();
    EXPECT_EQ(p.storage().total_vertices(), 0u);
    p.moveTo(0, 0);
    p.lineTo(1, 0);
    p.closePath();
    EXPECT_EQ(p.storage().last_command(), 0x4Fu);
}

TEST(GraphPath, ArcsFollowTheScreenSense) {
    struct Case {
        const char* what;
        float start, end;
        bool anticlockwise;
        double midX, midY;  // a point the arc must pass near
        bool rightSide;     // every point has x >= 0 (else x <= 0)
    };
    // With y pointing down, start -pi/2 is (0,-10). Going clockwise on screen passes through
    // (10,0) and ends at (0,10). Anticlockwise passes through (-10,0). From pi/2 clockwise to
    // -pi/2 takes the long way through (-10,0).
    const std::vector<Case> cases = {
        {"clockwise right half", -pi / 2, pi / 2, false, 10, 0, true},
        {"anticlockwise left half", -pi / 2, pi / 2, true, -10, 0, false},
        {"clockwise the long way round", pi / 2, -pi / 2, false, -10, 0, false},
    };
    for (const auto& c : cases) {
        CGraphPath p;
        p.arc(0, 0, 10, c.start, c.end, c.anticlockwise);
        const auto v = flattened(p);
        ASSERT_GT(v.size(), 4u) << c.what;
        EXPECT_NEAR(v.front().x, 10 * std::cos(c.start), 1e-4) << c.what;
        EXPECT_NEAR(v.front().y, 10 * std::sin(c.start), 1e-4) << c.what;
        EXPECT_NEAR(v.back().x, 10 * std::cos(c.end), 1e-4) << c.what;
        EXPECT_NEAR(v.back().y, 10 * std::sin(c.end), 1e-4) << c.what;
        double best = 1e9;
        for (const auto& q : v) {
            // Every flattened point must stay on the circle of radius 10, within the flattening
            // error.
            EXPECT_NEAR(std::hypot(q.x, q.y), 10.0, 0.05) << c.what;
            EXPECT_TRUE(c.rightSide ? q.x > -1e-3 : q.x < 1e-3) << c.what << " " << q.x;
            best = std::min(best, std::hypot(q.x - c.midX, q.y - c.midY));
        }
        EXPECT_LT(best, 0.1) << c.what;
    }
}

TEST(GraphPath, ArcJoinsTheCurrentSubPathWithALine) {
    CGraphPath p;
    p.moveTo(-20, 0);
    // The arc starts at angle pi, which is (-10,0). The first added vertex is therefore a line_to
    // from (-20,0) to that point, before any curve data.
    p.arc(0, 0, 10, pi, 3 * pi / 2, false);
    const auto v = stored(p);
    ASSERT_GE(v.size(), 3u);
    EXPECT_EQ(v[1].cmd, unsigned(agg::path_cmd_line_to));
    EXPECT_NEAR(v[1].x, -10, 1e-5);

    CGraphPath closed;  // start and end coincide: only the line to the start
    closed.moveTo(0, 0);
    closed.arc(0, 0, 10, 0, 0, false);
    // Expects the move_to plus one line_to to (10,0), with nothing added for the zero sweep.
    EXPECT_EQ(closed.storage().total_vertices(), 2u);
}

TEST(GraphPath, RoundedRectCornersAndControls) {
    CGraphPath p;
    // The rect is x, y, width, height, so the radius is 0.2 * min(10,4) = 0.8 and the control
    // offset is 0.8 * 0.3 = 0.24. The outline starts at (0,0.8) on the left edge, curves to
    // (0.8,0), then runs as a line to (9.2,0).
    p.addRoundedRect({0, 0, 10, 4}, 0.2f, 0.3f);
    const auto v = stored(p);
    // move, 4 x (curve of 3 + line) minus the last line, close
    ASSERT_EQ(v.size(), 1u + 3 + 1 + 3 + 1 + 3 + 1 + 3 + 1);
    EXPECT_FLOAT_EQ(float(v[0].y), 0.8f);  // radius = min(10, 4) * 0.2
    EXPECT_FLOAT_EQ(float(v[1].y), 0.24f);  // control distance = 0.8 * 0.3
    EXPECT_FLOAT_EQ(float(v[2].x), 0.24f);
    EXPECT_FLOAT_EQ(float(v[3].x), 0.8f);
    EXPECT_FLOAT_EQ(float(v[4].x), 9.2f);
    EXPECT_EQ(v.back().cmd, 0x4Fu);
}

TEST(GraphPath, RectAndEllipseOutlines) {
    CGraphPath r;
    r.addRect({1, 2, 3, 4});
    const auto rv = stored(r);
    // Rects are x, y, width, height: {1,2,3,4} gives corners at x 1 and 4 and at y 2 and 6.
    const std::vector<std::pair<double, double>> corners = {{1, 2}, {4, 2}, {4, 6}, {1, 6}, {1, 2}};
    ASSERT_EQ(rv.size(), corners.size());
    for (size_t i = 0; i < corners.size(); ++i) {
        EXPECT_EQ(rv[i].x, corners[i].first);
        EXPECT_EQ(rv[i].y, corners[i].second);
    }
    EXPECT_EQ(rv.back().cmd, unsigned(agg::path_cmd_line_to));  // returns to its start, not closed

    CGraphPath e;
    e.addEllipse({0, 0, 20, 10});
    double x1 = 1e9, y1 = 1e9, x2 = -1e9, y2 = -1e9;
    for (const auto& q : flattened(e)) {
        x1 = std::min(x1, q.x), y1 = std::min(y1, q.y), x2 = std::max(x2, q.x), y2 = std::max(y2, q.y);
        // Normalises each point around the centre (10,5) with half-axes 10 and 5, so a point on
        // the ellipse gives a value of 1.
        const double nx = (q.x - 10) / 10, ny = (q.y - 5) / 5;
        EXPECT_NEAR(nx * nx + ny * ny, 1.0, 0.01);
    }
    EXPECT_NEAR(x1, 0, 0.03);
    EXPECT_NEAR(x2, 20, 0.03);
    EXPECT_NEAR(y1, 0, 0.03);
    EXPECT_NEAR(y2, 10, 0.03);
}

}  // namespace
