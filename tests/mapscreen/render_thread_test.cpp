// The map view's render thread over the demo town: targets, publishing the
// renderer, the render protocol with a gated map stage (it blocks inside
// the render until the test lets it go, and honours the interrupt flag),
// the rotation decision, the view's numbers and the route colours.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "mapscreen/mapscreen_fixture.h"
#include "support/wait_for.h"
#include "navcore/env.h"
#include "navcore/render/highlight_styles.h"
#include "zozodi/base/CThread.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/mapscreen/CRenderThreadProc.h"

namespace mapscreentest {
namespace {

// Flips the targets after a finished render, as the map drawer does.
struct FlippingListener : IRenderListener {
    explicit FlippingListener(CRenderThreadProc& view) : view(view) {}
    void renderFinished(bool interrupted) override {
        std::lock_guard<std::mutex> guard(lock);
        (interrupted ? interruptedRenders : shownRenders) += 1;
        if (!interrupted) view.flip();
        changed.notify_all();
    }
    // Waits until `n` renders have reported (a failing test ends on the
    // suite's time-out rather than on a guess of how long a render takes).
    void waitFor(int n) {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return shownRenders + interruptedRenders >= n; });
    }
    CRenderThreadProc& view;
    std::mutex lock;
    std::condition_variable changed;
    int shownRenders = 0, interruptedRenders = 0;
};

// The renderer's map stage, held until released; an interrupt ends it.
struct Gate {
    void install(navcore::Render_manager& rm) {
        rm.map_data_stage = [this](navcore::Render_manager& m, navcore::Render_state&) {
            std::unique_lock<std::mutex> guard(lock);
            ++entered;
            changed.notify_all();
            while (!open && !fail) {
                if (m.check_interrupt()) return;
                changed.wait_for(guard, std::chrono::milliseconds(1));
            }
            if (fail) throw std::runtime_error("the map cannot be read");
        };
    }
    void waitEntered(int n) {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return entered >= n; });
    }
    void let(bool go) {
        std::lock_guard<std::mutex> guard(lock);
        open = go;
        changed.notify_all();
    }
    void failing(bool on) {
        std::lock_guard<std::mutex> guard(lock);
        fail = on;
        changed.notify_all();
    }
    int enteredCount() {
        std::lock_guard<std::mutex> guard(lock);
        return entered;
    }
    std::mutex lock;
    std::condition_variable changed;
    int entered = 0;
    bool open = false, fail = false;
};

class RenderThreadTest : public MapCommandsTest {
protected:
    void SetUp() override {
        MapCommandsTest::SetUp();
        window.reset(new CGraphContext_WinCE_GDI_AGG_565);
        ASSERT_TRUE(window->init(800, 480));
        window->setDPI(96, 96);
        view.reset(new CRenderThreadProc(schemes));
        rect = window->getDrawingArea();
    }
    void TearDown() override {
        stopThread();
        view.reset();
        window.reset();
        MapCommandsTest::TearDown();
    }
    void startThread() { thread = CThread::create(view.get(), "Renderer", false, 0, 0); }
    void stopThread() {
        if (thread) {
            EXPECT_EQ(CThread::Destroy(thread, true, 5000), 0);
        }
        thread = nullptr;
    }
    static bool oneColour(const CRefPtr<CGraphLayer>& layer) {
        CGraphBuffer b;
        layer->getBuffer(b);
        const uint16_t first = *reinterpret_cast<const uint16_t*>(b.pixels);
        bool same = true;
        for (int y = 0; y < b.height && same; ++y)
            for (int x = 0; x < b.width && same; ++x)
                same = reinterpret_cast<const uint16_t*>(b.pixels + size_t(y) * b.stride)[x] == first;
        layer->endAccess();
        return same;
    }

    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> window;
    CRefPtr<CRenderThreadProc> view;
    CThread* thread = nullptr;
    CRectF rect;
};

TEST(RenderThreadRotation, TheDecisionTable) {
    const struct Row {
        int device, user;
        float w, h;
        bool turn;
    } rows[] = {
        {0, 0, 480, 800, true}, {0, 0, 800, 480, false}, {2, 4, 800, 480, true}, {3, 4, 480, 800, false},
        {1, 3, 800, 480, true}, {1, 1, 480, 800, false}, {0, 3, 480, 800, true}, {1, 0, 800, 480, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CRenderThreadProc::decideRotate90(r.device, r.user, r.w, r.h), r.turn)
            << r.device << " " << r.user << " " << r.w << "x" << r.h;
    // The window reports its own turn: a landscape or portrait surface
    // none (the view's shape does not decide), a turned one a quarter.
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> landscape(new CGraphContext_WinCE_GDI_AGG_565);
    ASSERT_TRUE(landscape->init(800, 480));
    EXPECT_FALSE(CRenderThreadProc::decideRotate90(landscape->deviceOrientation(), landscape->userOrientation(), 800, 480));
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> upright(new CGraphContext_WinCE_GDI_AGG_565);
    ASSERT_TRUE(upright->init(480, 800));
    EXPECT_FALSE(CRenderThreadProc::decideRotate90(upright->deviceOrientation(), upright->userOrientation(), 480, 800));
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> portrait(new CGraphContext_WinCE_GDI_AGG_565);
    ASSERT_TRUE(portrait->init(480, 800, true));
    EXPECT_TRUE(CRenderThreadProc::decideRotate90(portrait->deviceOrientation(), portrait->userOrientation(), 800, 480));
}

TEST_F(RenderThreadTest, TheRendererIsPublishedWhileTheThreadRuns) {
    startThread();
    ASSERT_TRUE(view->resize(rect, *window));
    ASSERT_NE(view->renderer(), nullptr);
    EXPECT_EQ(navcore::Env_ref::get().render_manager.get(), view->renderer());
    EXPECT_EQ(view->renderIndex(), 0);
    EXPECT_TRUE(view->firstRender());
    // The first render, on the painting thread, shows the town.
    FlippingListener listener(*view);
    view->setListener(&listener);
    view->setView(navcore::geo_to_map_point(townLon * M_PI / 180, townLat * M_PI / 180), 5000, 0, false);
    view->doRender(-1);
    EXPECT_EQ(listener.shownRenders, 1);
    EXPECT_FALSE(oneColour(view->shownTarget()));
    view->setListener(nullptr);
    stopThread();
    EXPECT_FALSE(navcore::Env_ref::get().render_manager);
    EXPECT_EQ(view->renderer(), nullptr);
}

// A map opening or a position wakes "Renderer" before the first paint has
// made the renderer: the woken thread finds none and renders nothing, and
// the paint's renderer, made while the thread may be looking for it, is the
// one it renders with afterwards (ThreadSanitizer sees the two threads).
TEST_F(RenderThreadTest, AWakeBeforeTheFirstPaintRendersOnlyOnceThePaintMadeTheRenderer) {
    std::atomic<int> asked{0};
    std::atomic<bool> open{true};
    view->mapOpen = [&] {
        ++asked;
        return open.load();
    };
    FlippingListener listener(*view);
    view->setListener(&listener);
    view->setView(navcore::geo_to_map_point(townLon * M_PI / 180, townLat * M_PI / 180), 5000, 0, false);
    startThread();
    view->wake(false);
    ASSERT_TRUE(navtest::wait_for([&] { return asked.load() >= 1; }));
    EXPECT_EQ(view->renderer(), nullptr);

    ASSERT_TRUE(view->resize(rect, *window));
    ASSERT_NE(view->renderer(), nullptr);
    view->wake(false);
    listener.waitFor(1);
    // Quiet again: a wake that finds the map closed comes after every
    // render asked for so far.
    open = false;
    const int seen = asked.load();
    view->wake(false);
    ASSERT_TRUE(navtest::wait_for([&] { return asked.load() > seen; }));
    view->waitIdle();
    {
        std::lock_guard<std::mutex> guard(listener.lock);
        EXPECT_GE(listener.shownRenders, 1);
        EXPECT_EQ(listener.interruptedRenders, 0);
    }
    EXPECT_FALSE(oneColour(view->shownTarget()));
    stopThread();
    view->setListener(nullptr);
}

TEST_F(RenderThreadTest, WakeRendersHiddenTargetAndFlipsOnlyWhenComplete) {
    ASSERT_TRUE(view->resize(rect, *window));
    Gate gate;
    gate.install(*view->renderer());
    FlippingListener listener(*view);
    view->setListener(&listener);
    view->setView(navcore::geo_to_map_point(townLon * M_PI / 180, townLat * M_PI / 180), 5000, 0, false);
    startThread();

    // A render that completes: the target it drew becomes the one shown.
    view->wake(false);
    gate.waitEntered(1);
    EXPECT_TRUE(view->isBusy());
    gate.let(true);
    listener.waitFor(1);
    EXPECT_EQ(listener.shownRenders, 1);
    EXPECT_EQ(view->renderIndex(), 1);

    // An interrupted one never flips.
    gate.let(false);
    view->wake(true);
    gate.waitEntered(2);
    view->interrupt();
    listener.waitFor(2);
    EXPECT_EQ(listener.interruptedRenders, 1);
    EXPECT_EQ(view->renderIndex(), 1);

    // A failed one neither; the next wake renders again.
    gate.failing(true);
    view->wake(false);
    listener.waitFor(3);
    EXPECT_EQ(listener.interruptedRenders, 2);
    EXPECT_EQ(view->renderIndex(), 1);
    gate.failing(false);
    gate.let(true);
    view->wake(false);
    listener.waitFor(4);
    EXPECT_EQ(listener.shownRenders, 2);
    EXPECT_EQ(view->renderIndex(), 0);
    view->waitIdle();
    EXPECT_FALSE(view->isBusy());
    stopThread();
    view->setListener(nullptr);
}

TEST_F(RenderThreadTest, NoMapNoRender) {
    ASSERT_TRUE(view->resize(rect, *window));
    Gate gate;
    gate.install(*view->renderer());
    std::atomic<int> asked{0};
    view->mapOpen = [&] {
        ++asked;
        return false;
    };
    startThread();
    view->wake(false);
    while (asked.load() == 0) std::this_thread::yield();
    view->waitIdle();
    stopThread();
    EXPECT_EQ(gate.enteredCount(), 0);
}

TEST_F(RenderThreadTest, TheViewsNumbers) {
    ASSERT_TRUE(view->resize(rect, *window));
    navcore::Render_manager& rm = *view->renderer();
    view->setAnchor(0.5f, 0.64f);
    const navcore::Map_point town = navcore::geo_to_map_point(townLon * M_PI / 180, townLat * M_PI / 180);
    view->setView(town, 5000, 0, true);
    navcore::Viewport_info v = rm.get_viewport_info();
    EXPECT_EQ(v.reference_point[0], 400);
    EXPECT_EQ(v.reference_point[1], 172);  // (1 - 0.64) of 480, counted upward
    EXPECT_EQ(v.screen_angle, 0.0f);
    // 1:5,000 at 96 dpi: 1.3229 ground metres a pixel.
    EXPECT_NEAR(rm.map_units_to_metres(rm.get_viewport_map_scale()), 1.3229, 1e-3);
    EXPECT_FALSE(view->dirty());
    // Within 0.001 nothing changes and the view stays clean.
    EXPECT_FALSE(view->setScale(5000.0005f));
    EXPECT_FALSE(view->dirty());
    EXPECT_TRUE(view->setScale(25000));
    EXPECT_TRUE(view->dirty());
    // A scale of 0 keeps the scale.
    view->setView(town, 0, 0, true);
    EXPECT_NEAR(view->getScale(), 25000, 1);

    // Turned by a quarter (a portrait panel mounted sideways): the anchor's
    // pixel turns too.
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> portrait(new CGraphContext_WinCE_GDI_AGG_565);
    ASSERT_TRUE(portrait->init(480, 800, true));
    portrait->setDPI(96, 96);
    ASSERT_TRUE(view->resize(portrait->getDrawingArea(), *portrait));
    EXPECT_TRUE(view->rotated());
    view->setView(town, 5000, 0, true);
    v = rm.get_viewport_info();
    int32_t size[2] = {v.rect[2] - v.rect[0], v.rect[3] - v.rect[1]};
    EXPECT_EQ(v.reference_point[0], int32_t(size[0] * (1 - 0.64f)));
    EXPECT_EQ(v.reference_point[1], int32_t(size[1] * 0.5f));
    EXPECT_FLOAT_EQ(v.screen_angle, float(M_PI / 2));
}

TEST_F(RenderThreadTest, RouteColoursReachTheRendererWhenAllFourAreSet) {
    ASSERT_TRUE(view->resize(rect, *window));
    navcore::Render_manager& rm = *view->renderer();
    view->setView(navcore::geo_to_map_point(townLon * M_PI / 180, townLat * M_PI / 180), 5000, 0, false);
    navcore::Rgba_colour before[4], now[4];
    navcore::get_route_colors(rm, "day", before[0], before[1], before[2], before[3]);
    // One unset: nothing is pushed; the settings read the renderer's styles.
    ColorSettings* day = schemes->getScheme(ColorSettings::kDayScheme);
    day->setRouteBodyColor(1, 0, 0, 1);
    day->setPassedRouteBodyColor(0, 1, 0, 1);
    day->setRouteFrameColor(0, 0, 1, 1);
    view->routeColorsChangedFlag() = true;
    view->doRender(-1);
    navcore::get_route_colors(rm, "day", now[0], now[1], now[2], now[3]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(now[i], before[i]) << i;
    const std::array<ColorF, 4> fromStyles = view->routeColorsForSettings();
    EXPECT_NEAR(fromStyles[0].r, before[0].r / 255.0f, 1e-5);
    EXPECT_EQ(fromStyles[0].a, 1.0f);
    // All four: pushed as bytes, body to line and frame to casing.
    day->setPassedRouteFrameColor(0.5f, 0.5f, 0.5f, 1);
    // The layer style command tells the view.
    view->routeColorsChangedFlag() = false;
    ASSERT_TRUE(call("zozodi.api.map.updateLayerStyle", R"({"layer": "special:route", "colorSchemeId": "night"})").ok);
    EXPECT_TRUE(view->routeColorsChangedFlag().load());
    view->doRender(-1);
    EXPECT_FALSE(view->routeColorsChangedFlag().load());
    navcore::get_route_colors(rm, "day", now[0], now[1], now[2], now[3]);
    EXPECT_EQ(now[0], navcore::Rgba_colour(255, 0, 0, 255));
    EXPECT_EQ(now[1], navcore::Rgba_colour(0, 255, 0, 255));
    EXPECT_EQ(now[2], navcore::Rgba_colour(0, 0, 255, 255));
    EXPECT_EQ(now[3], navcore::Rgba_colour(127, 127, 127, 255));
    const std::array<ColorF, 4> fromScheme = view->routeColorsForSettings();
    EXPECT_EQ(fromScheme[0], (ColorF{1, 0, 0, 1}));
}

}  // namespace
}  // namespace mapscreentest
