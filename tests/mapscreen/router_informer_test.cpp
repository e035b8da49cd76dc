// The route progress strip: its bar and green line, showing and hiding with
// the route events (through the main queue), the map's render after a
// finished computation, the pointer taken and freed by a tap on the bar,
// and a route thread reporting progress while the main thread paints.
#include <atomic>
#include <thread>

#include "framework/frame_fixtures.h"
#include "framework/recording_graph_context.h"
#include "mapscreen/mapscreen_fixture.h"
#include "mapscreen/paint_context.h"
#include "zozodi/base/CThread.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/mapscreen/CRouterInformer.h"

namespace mapscreentest {
namespace {

constexpr double radians = M_PI / 180;

class RouterInformerTest : public MapCommandsTest {
protected:
    void SetUp() override {
        MapCommandsTest::SetUp();
        map = new CNavcoreDrawer;
        map->view().mapOpen = [] { return false; };  // wake-ups counted, not rendered
        map->view().setView(navcore::geo_to_map_point(townLon * radians, townLat * radians), 5000, 0, false);
        map->draw(screen, paint);
        root = new CRootFrame;
        root->setRect(screen);
        frame = createRouterInformer(strip, map, nullptr, mainQueue);
        root->addChild(frame);
        fsm = queryAs<CRouterInformerFSM>(frame->getFSM().get());
        bar = queryAs<CRouterInformerDrawer>(frame->getOwnDrawer().get());
    }
    void TearDown() override {
        fsm = nullptr;
        bar = nullptr;
        root.reset();
        frame.reset();
        map.reset();
        mainQueue.dispatch();
        MapCommandsTest::TearDown();
    }
    void report(int32_t code, double progress) {
        fsm->onRouteEvent(code, &progress);
        mainQueue.dispatch();
    }
    uint64_t wakes() { return map->view().wakeCount(); }

    const CRectF screen{0, 0, 800, 480};
    const CRectF strip{0, 479, 800, 1};
    PaintContext paint;
    CEventQueue mainQueue;
    CRefPtr<CNavcoreDrawer> map;
    CRefPtr<CRootFrame> root;
    CRefPtr<CFrame> frame;
    CRouterInformerFSM* fsm = nullptr;
    CRouterInformerDrawer* bar = nullptr;
};

TEST_F(RouterInformerTest, HalfTheWorkDrawsAGreenLineOverHalfTheBar) {
    ASSERT_TRUE(fsm && bar);
    EXPECT_FALSE(frame->isVisible());
    report(0, 0.0);
    report(1, 0.5);
    frametest::RecordingGraphContext gc;
    const CRectF r{10, 100, 200, 2};
    bar->draw(r, gc);
    const ColorF fill = theme_fill_color(false);
    const std::vector<std::string> want = {
        "setAntialias(1)",
        "setFillColor(" + gc.num(fill.r) + "," + gc.num(fill.g) + "," + gc.num(fill.b) + "," + gc.num(fill.a) + ")",
        "beginPath()",
        "addRoundedRect(10,100,200,2,0.1,0.3)",
        "drawCurrentPath(1)",
        "setLineWidth(1)",
        "setStrokeColor(0,1,0,1)",
        "beginPath()",
        "moveTo(10,101)",
        "lineTo(110,101)",
        "drawCurrentPath(2)",
    };
    EXPECT_EQ(gc.calls, want);
}

TEST_F(RouterInformerTest, StartShowsFinishHidesAndRendersTheMap) {
    ASSERT_TRUE(fsm);
    frametest::RecordingSink redraws;
    const struct Step {
        const char* what;
        int32_t code;
        double progress;
        bool visible;
        uint64_t wakes;
    } steps[] = {
        {"start", 0, 0.0, true, 0},
        {"progress", 1, 0.25, true, 0},
        {"error", 3, 0.25, true, 0},  // an error leaves the bar shown
        {"finish", 2, 1.0, false, 1},
        {"progress while hidden", 1, 0.3, false, 0},
        {"start again", 0, 0.0, true, 0},
    };
    for (const Step& s : steps) {
        redraws.rects.clear();
        const uint64_t before = wakes();
        report(s.code, s.progress);
        EXPECT_EQ(frame->isVisible(), s.visible) << s.what;
        EXPECT_EQ(wakes() - before, s.wakes) << s.what;
        EXPECT_DOUBLE_EQ(bar->progress(), s.progress) << s.what;
        ASSERT_FALSE(redraws.rects.empty()) << s.what;
        const CRectF& first = redraws.rects.front();
        EXPECT_TRUE(first.x == strip.x && first.y == strip.y && first.width == strip.width && first.height == strip.height)
            << s.what;
    }
    // The finish's render waits its turn: the renderer's priority is raised
    // only for urgent renders (and no render ran here to lower it again).
    ASSERT_TRUE(map->view().thread());
    EXPECT_EQ(map->view().thread()->priority(), 0);
}

TEST_F(RouterInformerTest, NoRenderWhileTheMapMovesOrWithoutAMap) {
    ASSERT_TRUE(fsm);
    const struct Row {
        const char* what;
        void (*before)(CNavcoreDrawer&);
        void (*after)(CNavcoreDrawer&);
    } rows[] = {
        {"dragged", [](CNavcoreDrawer& m) { m.beginDrag({100, 100}); }, [](CNavcoreDrawer& m) { m.endDrag(); }},
        {"zoomed", [](CNavcoreDrawer& m) { m.beginZoom(); }, [](CNavcoreDrawer& m) { m.endZoom(); }},
        {"no map", [](CNavcoreDrawer& m) { m.onMapDatasetEvent(IMapDatasetListener::MapWillBeDestroyed); },
         [](CNavcoreDrawer& m) { m.onMapDatasetEvent(IMapDatasetListener::MapOpened); }},
    };
    for (const Row& row : rows) {
        report(0, 0.0);
        row.before(*map);
        const uint64_t before = wakes();
        report(2, 1.0);
        EXPECT_FALSE(frame->isVisible()) << row.what;
        EXPECT_EQ(wakes(), before) << row.what;
        row.after(*map);
    }
}

TEST_F(RouterInformerTest, APressAndReleaseOnTheBarOnlyTakeAndFreeThePointer) {
    ASSERT_TRUE(fsm);
    report(0, 0.0);
    const uint64_t before = wakes();
    const CPointF onBar{400, 479.5f};
    EXPECT_TRUE(root->dispatchMouse(1, onBar));
    EXPECT_EQ(root->captureFrame(), frame.get());
    EXPECT_TRUE(root->dispatchMouse(2, {10, 10}));  // the capture brings it back to the bar
    EXPECT_EQ(root->captureFrame(), nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(wakes(), before);
    EXPECT_DOUBLE_EQ(bar->progress(), 0.0);
    // A move is not the bar's.
    EXPECT_FALSE(fsm->onMouse(3, onBar));
}

// Runs under ThreadSanitizer too: the route thread writes the progress the
// paint reads and posts its changes to the main queue.
TEST_F(RouterInformerTest, ARouteThreadReportsWhileTheMainThreadPaints) {
    ASSERT_TRUE(fsm);
    std::atomic<bool> done{false};
    std::thread route([this, &done] {
        double start = 0;
        fsm->onRouteEvent(0, &start);
        for (int i = 1; i <= 2000; ++i) {
            const double p = i / 2000.0;
            fsm->onRouteEvent(1, &p);
        }
        double last = 1;
        fsm->onRouteEvent(2, &last);
        done = true;
    });
    frametest::RecordingGraphContext gc;
    while (!done) {
        gc.calls.clear();
        bar->draw(strip, gc);
        mainQueue.dispatch();
    }
    route.join();
    mainQueue.dispatch();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_DOUBLE_EQ(bar->progress(), 1.0);
}

}  // namespace
}  // namespace mapscreentest
