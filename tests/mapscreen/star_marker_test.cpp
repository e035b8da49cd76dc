// The star marker: where it stands on its point, the star's shape, and
// what it asks to repaint.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/recording_graph_context.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/mapscreen/CStarMarker.h"
#include "zozodi/mapscreen/MapViewProjection.h"

namespace {

using namespace zozodi;

// Map units are millimetres here.
struct IdentityView : IMapViewProjection {
    // Passes map coordinates straight through as screen millimetres and always succeeds, so the
    // positions the tests set are the drawn coordinates.
    bool mapToScreen(navcore::Map_point map, CPointF& out) override {
        out = {float(map.x), float(map.y)};
        return true;
    }
    // The inverse truncates each coordinate toward zero.
    bool screenToMap(CPointF s, navcore::Map_point& out) override {
        out = {int32_t(s.x), int32_t(s.y)};
        return true;
    }
    float getScale() override { return 1; }
    CPointF viewSizeMm() override { return {200, 200}; }
};

// Keeps every repaint request in order; a whole-view request is stored as a rectangle of -1s so it
// stands apart from any real place.
struct Repaints : CRedrawSink {
    std::vector<CRectF> rects;
    void setNeedsDisplay(const CRectF& r) override { rects.push_back(r); }
    void setNeedsDisplay() override { rects.push_back({-1, -1, -1, -1}); }
};

// The numbers of a recorded call such as "lineTo(1.5,2)".
std::vector<float> args(const std::string& call) {
    std::vector<float> out;
    // Takes the text between the first '(' and the last character, then reads each comma-separated
    // piece with stof: "lineTo(1.5,2)" gives "1.5,2" and the values {1.5, 2}.
    const size_t open = call.find('(');
    std::string rest = call.substr(open + 1, call.size() - open - 2);
    size_t at = 0;
    while (at < rest.size()) {
        size_t comma = rest.find(',', at);
        out.push_back(std::stof(rest.substr(at, comma - at)));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return out;
}

class StarMarker : public testing::Test {
protected:
    void SetUp() override { set_redraw_sink(&repaints); }
    // Clearing the sink keeps it from pointing at this fixture's member once the fixture is gone.
    void TearDown() override { set_redraw_sink(nullptr); }
    Repaints repaints;
    IdentityView view;
    frametest::RecordingGraphContext gc;
};

TEST_F(StarMarker, TenByTenStandsOnItsPointWithTheStarAbove) {
    CStarMarker m;
    m.rect = {0, 0, 10, 10};
    m.position = {50, 40};
    m.shown = true;
    m.draw(gc, view);
    // The rectangle moves so its bottom centre sits on the point: x is 50 - 10 / 2 = 45 and y is
    // 40 - 10 = 30.
    EXPECT_FLOAT_EQ(m.rect.x, 45);
    EXPECT_FLOAT_EQ(m.rect.y, 30);
    EXPECT_TRUE(repaints.rects.empty()) << "no old place at (0, 0) to repaint";

    // The pin from the point to the star's centre.
    const auto moves = gc.named("moveTo");
    const auto lines = gc.named("lineTo");
    ASSERT_EQ(moves.size(), 2u);
    // One moveTo starts the pin at the point and one starts the star; of the ten lineTo calls, the
    // first ends the pin at the centre and the other nine reach the star's remaining vertices.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(args(moves[0]), (std::vector<float>{50, 40}));
    const std::vector<float> centre = args(lines[0]);
    EXPECT_NEAR(centre[0], 50 - 0.3125, 1e-4);
    EXPECT_NEAR(centre[1], 40 - 6.25, 1e-4);
    EXPECT_EQ(gc.named("addEllipse").size(), 1u);
    EXPECT_EQ(args(gc.named("addEllipse")[0]), (std::vector<float>{49.5f, 39.5f, 1, 1}));
    // Ten vertices 36 degrees apart, the first straight above, radii 3.75
    // and 3.75 / 2.1.
    std::vector<std::vector<float>> vertices = {args(moves[1])};
    for (size_t i = 1; i < lines.size(); ++i) vertices.push_back(args(lines[i]));
    for (size_t i = 0; i < vertices.size(); ++i) {
        SCOPED_TRACE(i);
        // dy is flipped because screen y grows downward, so angles count anticlockwise as seen and
        // 90 degrees is straight up.
        const double dx = vertices[i][0] - centre[0], dy = centre[1] - vertices[i][1];
        EXPECT_NEAR(std::hypot(dx, dy), i % 2 == 0 ? 3.75 : 1.7857, 1e-3);
        double angle = std::atan2(dy, dx) * 180 / M_PI;
        double expected = 90 + 36.0 * double(i);
        // remainder wraps the difference into -180..180: for i = 3 the expected 198 degrees comes
        // back from atan2 as -162, a difference of -360 that wraps to 0.
        EXPECT_NEAR(std::remainder(angle - expected, 360.0), 0, 1e-3);
    }
    EXPECT_EQ(gc.named("setFillColor(1,1,0.6,1)").size(), 1u);
    EXPECT_EQ(gc.named("drawCurrentPath(3)").size(), 1u);

    // Drawn again elsewhere: the old place is repainted.
    m.position = {80, 80};
    m.draw(gc, view);
    ASSERT_EQ(repaints.rects.size(), 1u);
    // The repainted rectangle is the one from the first draw, at (45, 30).
    EXPECT_FLOAT_EQ(repaints.rects[0].x, 45);
    EXPECT_FLOAT_EQ(repaints.rects[0].y, 30);
}

TEST_F(StarMarker, HiddenOrWithoutSizeItDrawsNothing) {
    struct Case {
        const char* what;
        bool shown;
        float w, h;
    };
    for (const Case& c : {Case{"hidden", false, 10, 10}, Case{"no width", true, 0, 10}, Case{"no height", true, 10, 0}}) {
        SCOPED_TRACE(c.what);
        CStarMarker m;
        m.rect = {3, 4, c.w, c.h};
        m.position = {50, 40};
        m.shown = c.shown;
        // gc is shared by all cases, so its calls are cleared before each; repaints is never
        // cleared, so its staying empty covers every case so far.
        gc.calls.clear();
        m.draw(gc, view);
        EXPECT_TRUE(gc.calls.empty());
        EXPECT_FLOAT_EQ(m.rect.x, 3);
        EXPECT_FLOAT_EQ(m.rect.y, 4);
        EXPECT_TRUE(repaints.rects.empty());
    }
}

}  // namespace
