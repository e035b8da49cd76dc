#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/recording_graph_context.h"
#include "graphics/support/test_surfaces.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/mapscreen/MapViewProjection.h"
#include "zozodi/mapscreen/RouteFlags.h"

namespace {

using namespace zozodi;
using frametest::RecordingGraphContext;

// Route points placed on the screen by hand: each point's map position
// (through the host's projection) has its screen point.
struct PlacedView : IMapViewProjection {
    std::map<std::pair<int32_t, int32_t>, CPointF> screen;
    std::vector<RoutePoint> points;

    void place(float lat, float lon, CPointF at) {
        const navcore::Map_point m = CMapDataset::degreesToMap(lat, lon);
        screen[{m.x, m.y}] = at;
        points.push_back({lat, lon});
    }
    bool mapToScreen(navcore::Map_point m, CPointF& out) override {
        auto it = screen.find({m.x, m.y});
        if (it == screen.end()) return false;
        out = it->second;
        return true;
    }
    bool screenToMap(CPointF, navcore::Map_point&) override { return false; }
    float getScale() override { return 5000; }
    CPointF viewSizeMm() override { return {100, 60}; }
};

// The fill colours of the flags (every second fill: the first of each flag
// is its white foot).
std::vector<std::string> flagColours(const RecordingGraphContext& gc) {
    std::vector<std::string> out;
    const std::vector<std::string> fills = gc.named("setFillColor");
    for (size_t i = 1; i < fills.size(); i += 2) out.push_back(fills[i]);
    return out;
}

const std::string green = "setFillColor(0,1,0,1)", red = "setFillColor(1,0,0,1)", black = "setFillColor(0,0,0,1)";

TEST(RouteFlags, OnlyPointsInTheVisibleBoxLeftEdgeIncluded) {
    // The view (0, 20, 100, 80) shows a 100 x 60 box: x 0 .. 100, y 40 .. 100.
    PlacedView view;
    view.place(55.50f, 37.50f, {0, 70});       // left edge: drawn
    view.place(55.51f, 37.51f, {100, 70});     // right edge: not
    view.place(55.52f, 37.52f, {50, 40});      // top edge: not
    view.place(55.53f, 37.53f, {50, 100});     // bottom edge: not
    view.place(55.54f, 37.54f, {99.9f, 99.9f});  // drawn
    view.place(55.55f, 37.55f, {50, 41});      // drawn
    RecordingGraphContext gc;
    draw_route_flags(view.points.data(), view.points.size(), {0, 20, 100, 80}, gc, view, true);
    EXPECT_EQ(gc.named("moveTo"), (std::vector<std::string>{"moveTo(0,70)", "moveTo(99.9,99.9)", "moveTo(50,41)"}));
    // Colours by place in the plan, not among the drawn ones.
    EXPECT_EQ(flagColours(gc), (std::vector<std::string>{green, red, black}));
}

TEST(RouteFlags, FlagWithItsFootAndRoleColours) {
    PlacedView view;
    view.place(55.50f, 37.50f, {20, 50});
    RecordingGraphContext gc;
    draw_route_flags(view.points.data(), 1, {0, 0, 100, 60}, gc, view, false);
    EXPECT_EQ(gc.calls, (std::vector<std::string>{
                            "setFillColor(1,1,1,1)", "beginPath()", "addEllipse(19.5,49.5,1,1)", "drawCurrentPath(1)",
                            "setLineWidth(0.5)", "setStrokeColor(1,1,1,1)", black, "moveTo(20,50)", "lineTo(20,40)",
                            "lineTo(25,42.5)", "lineTo(20,45)", "drawCurrentPath(3)"}));
    // A single point held as a start is green.
    RecordingGraphContext started;
    draw_route_flags(view.points.data(), 1, {0, 0, 100, 60}, started, view, true);
    EXPECT_EQ(flagColours(started), (std::vector<std::string>{green}));

    view.place(55.51f, 37.51f, {30, 50});
    view.place(55.52f, 37.52f, {40, 50});
    view.place(55.53f, 37.53f, {50, 50});
    for (bool hasStart : {false, true}) {
        RecordingGraphContext four;
        draw_route_flags(view.points.data(), 4, {0, 0, 100, 60}, four, view, hasStart);
        EXPECT_EQ(flagColours(four), (std::vector<std::string>{green, red, red, black}));
    }
}

// A row of flags on the in-memory window (reference in
// tests/mapscreen/reference; NAV_UPDATE_REFERENCE=1 rewrites it).
TEST(RouteFlags, RowOfFlagsImage) {
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> window(new CGraphContext_WinCE_GDI_AGG_565());
    ASSERT_TRUE(window->init(240, 120));  // 63.5 x 31.75 mm
    window->setDPI(96, 96);
    graphtest::fillBackground(*window, 0.85f, 0.85f, 0.8f);
    PlacedView view;
    for (int i = 0; i < 4; ++i) view.place(55.5f + 0.01f * float(i), 37.5f, {8.0f + 14.0f * float(i), 22});
    draw_route_flags(view.points.data(), view.points.size(), {0, 0, 100, 60}, *window, view, true);
    const CGraphBuffer s = window->getSurface();
    EXPECT_TRUE(graphtest::matchesReference("route_flags", graphtest::from565(s.pixels, s.width, s.height, s.stride)));
}

}  // namespace
