/*
 * Checks the GPS pointer overlay drawer: that it is built by its registry key, what it draws
 * through a flat test projection, when it draws nothing, and that a placement written on one
 * thread is read whole on another. The fixture feeds a standing fix in 2D, a 5 x 5 marker and a
 * placement projecting to screen (50, 60); the fix source reads the fixture's present and fix
 * fields. Each drawWith projects the placement through the view once and records its calls in the
 * graph context.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "framework/recording_graph_context.h"
#include "zozodi/framework/CClassInfo.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/mapscreen/CGpsPointerDrawer.h"
#include "zozodi/mapscreen/MapViewProjection.h"

namespace {

using namespace zozodi;
using frametest::RecordingGraphContext;

// A flat view: map units are hundredths of a millimetre from (0, 0); y
// grows to the north.
struct FlatView : IMapViewProjection {
    std::vector<navcore::Map_point> asked;
    bool mapToScreen(navcore::Map_point m, CPointF& out) override {
        asked.push_back(m);
        // Worked: (5000, 4000) maps to (50, 100 - 40) = (50, 60); every call is logged in asked.
        out = {float(m.x) / 100, 100 - float(m.y) / 100};
        return true;
    }
    bool screenToMap(CPointF s, navcore::Map_point& out) override {
        out = {int32_t(s.x * 100), int32_t((100 - s.y) * 100)};
        return true;
    }
    float getScale() override { return 1000; }
    CPointF viewSizeMm() override { return {100, 100}; }
};

class GpsPointer : public testing::Test {
protected:
    void SetUp() override {
        // A standing vehicle in 2D: the pointer is the dot.
        CLocationFix still;
        CMapDataset::instance().onLocation(still);
        MainSettings::instance().setView3D(0);
        pointer.reset(new CGpsPointerDrawer);
        pointer->setMarkerSize(5, 5);
        pointer->setPlacement({5000, 4000}, 0.5f);  // screen (50, 60)
        pointer->fixSource.fixPresent = [this] { return present; };
        pointer->fixSource.lastFix = [this] { return fix; };
        pointer->fixSource.matchedPosition = nullptr;  // no opaque marker unless a test puts one
    }

    bool present = true;
    CLocationFix fix;
    CRefPtr<CGpsPointerDrawer> pointer;
};

TEST_F(GpsPointer, IsRegisteredVisibleUnderTheOverlayBase) {
    CRefPtr<CObject> made(BuildByName("zozodi.optionalmapdrawer.gpspointer"));
    ASSERT_TRUE(made);
    auto* overlay = static_cast<COptionalMapDrawer*>(made->queryClass(&COptionalMapDrawer::classInfo()));
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_NE(made->queryClass(&CGpsPointerDrawer::classInfo()), nullptr);
}

TEST_F(GpsPointer, MarkerCentredOnThePositionWithTheFixesAlpha) {
    const float thick = theme_line_width(true);
    struct Case {
        double accuracy;
        float alpha;
    };
    // Accuracy of 15 or more gives alpha 0.2; anything below, -1 too, gives 0.5.
    for (const Case& c : {Case{15.0, 0.2f}, Case{14.99, 0.5f}, Case{-1, 0.5f}, Case{40, 0.2f}}) {
        fix.horizontalAccuracy = c.accuracy;
        FlatView view;
        RecordingGraphContext gc;
        pointer->drawWith(view, gc);
        const std::string a = RecordingGraphContext::num(c.alpha);
        // The marker rect is 47.5, 57.5, 5 wide, centred on (50, 60); the ellipse lies 0.75 inside
        // it on each side and is 3.5 across.
        EXPECT_EQ(gc.calls, (std::vector<std::string>{"setStrokeColor(1,1,1," + a + ")",
                                                      "setFillColor(0,0,0," + a + ")",
                                                      "setLineWidth(" + RecordingGraphContext::num(thick) + ")",
                                                      "beginPath()", "addEllipse(48.25,58.25,3.5,3.5)",
                                                      "drawCurrentPath(3)"}))
            << c.accuracy;
        ASSERT_EQ(view.asked.size(), 1u);
        EXPECT_EQ(view.asked[0], (navcore::Map_point{5000, 4000}));
        const CRectF marker = pointer->markerRect();
        EXPECT_FLOAT_EQ(marker.x, 47.5f);
        EXPECT_FLOAT_EQ(marker.y, 57.5f);
        EXPECT_FLOAT_EQ(marker.width, 5);
    }
}

TEST_F(GpsPointer, NothingWithoutAFixOrWithAnEmptyMarker) {
    FlatView view;
    // Without a fix nothing is drawn, yet the overlay stays visible.
    present = false;
    RecordingGraphContext gc;
    pointer->drawWith(view, gc);
    EXPECT_TRUE(gc.calls.empty());
    EXPECT_TRUE(pointer->isVisible());

    present = true;
    // A zero or negative width or height draws nothing too.
    for (CPointF size : {CPointF{0, 5}, CPointF{5, 0}, CPointF{-1, 5}}) {
        pointer->setMarkerSize(size.x, size.y);
        pointer->drawWith(view, gc);
        EXPECT_TRUE(gc.calls.empty());
    }
}

// The receiver's own position right by the matched one would only peek out
// behind the opaque marker as a faded copy: left out within one and a half
// marker lengths (7.5 mm here), drawn beyond.
TEST_F(GpsPointer, LeftOutWhereTheMatchedMarkerCoversIt) {
    const struct Row {
        navcore::Map_point matched;  // the pointer stands at screen (50, 60)
        bool drawn;
    } rows[] = {
        {{5000, 4000}, false},  // on it
        {{5000, 3300}, false},  // 7 mm behind
        {{5500, 3500}, false},  // about 7.1 mm aside
        {{5000, 3200}, true},   // 8 mm
        {{6000, 4000}, true},   // 10 mm
    };
    // Worked: 100 map units are 1 mm here, so 3300 is 700 units or 7 mm behind, 500 by 500 is
    // about 707, and the cut lies at 1.5 x 5 = 7.5 mm.
    for (const Row& r : rows) {
        // The lambda takes r by reference; it is replaced before r goes out of scope on the next
        // row.
        pointer->fixSource.matchedPosition = [&] { return r.matched; };
        FlatView view;
        RecordingGraphContext gc;
        pointer->drawWith(view, gc);
        EXPECT_EQ(!gc.calls.empty(), r.drawn) << r.matched.x << " " << r.matched.y;
    }
}

// The GPS thread writes while "Renderer" draws: every placement read is one
// that was written whole.
TEST_F(GpsPointer, PlacementIsHandedOverWhole) {
    // A zero placement with course 0 already meets the relations checked below.
    pointer->setPlacement({0, 0}, 0);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // Every write keeps y = -x and course = x, so a torn read would break one of them.
        for (int32_t i = 1; i <= 20000; ++i) pointer->setPlacement({i, -i}, float(i));
        done.store(true);
    });
    FlatView view;
    int reads = 0;
    // Reads go on until the writer is done, and happen at least once even if it finished first.
    while (!done.load() || reads == 0) {
        const CGpsPointerDrawer::Placement p = pointer->placement();
        ASSERT_EQ(p.map.y, -p.map.x);
        ASSERT_EQ(p.course, float(p.map.x));
        RecordingGraphContext gc;
        pointer->drawWith(view, gc);
        ++reads;
    }
    writer.join();
    // The points drawWith projected obey y = -x too, so the draw reads the placement whole as
    // well.
    for (const navcore::Map_point& m : view.asked) EXPECT_EQ(m.y, -m.x);
    // After the join, the last write, course 20000, is what placement returns.
    EXPECT_EQ(pointer->placement().course, 20000.0f);
}

}  // namespace
