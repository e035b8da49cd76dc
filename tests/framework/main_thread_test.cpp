/*
 * These tests cover CMainThreadProc over a headless window surface of 320 x 240 pixels at 25.4
 * dpi, where a millimetre is a pixel. Redraw requests in millimetres become pixel rectangles in a
 * pending region or a full-redraw flag, and paint() draws them and copies them from the back
 * buffer to the window. Pointer presses and releases are handled inside the call, moves are posted
 * until runPass(), and wheel and pinch messages become CMapZoomEvents. PressApp provides one
 * button frame whose FSM records every mouse event in the shared seen() list, which each SetUp
 * clears. The run loop is tested with an injected clock and pacer, and also on a thread of its
 * own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/headless_shell.h"
#include "platform/window.h"
#include "zozodi/base/CThread.h"
#include "zozodi/framework/CBaseApp.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CInputEvents.h"
#include "zozodi/framework/CMainThreadProc.h"
#include "zozodi/framework/ShellState.h"

namespace mainthreadtest {

using namespace zozodi;

// One mouse event exactly as PressFSM received it.
struct Seen {
    int kind;
    CPointF point;
};
// A function-local static, so every FSM instance and every test appends to the same list. The
// fixtures clear it in SetUp.
std::vector<Seen>& seen() {
    static std::vector<Seen> list;
    return list;
}

// Paints its frame white once pressed, black before.
class PressDrawer : public CDrawer {
    ZOZODI_CLASS(PressDrawer)
public:
    bool pressed = false;
    // Fills the frame's whole rectangle opaque black, or opaque white once pressed.
    void draw(const CRectF& rect, CGraphContext& gc) override {
        gc.setFillColor(pressed ? 1.0f : 0.0f, pressed ? 1.0f : 0.0f, pressed ? 1.0f : 0.0f, 1.0f);
        gc.fillRect(rect);
    }
};

// Records the pointer; a press lights the drawer and asks for a repaint of
// the frame at once.
class PressFSM : public CFrameFSM {
    ZOZODI_CLASS(PressFSM)
public:
    CRefPtr<PressDrawer> drawer;
    CRectF area;
    void getInitialState(CRefPtr<CFSMState>&) override {}
    // Records every kind of mouse event. Only a press changes the drawer and asks for a repaint.
    bool onMouse(int32_t kind, CPointF point) override {
        seen().push_back({kind, point});
        if (kind == CMouseEvent::press) {
            drawer->pressed = true;
            // Asking for a repaint of only the button's rectangle lets the press test see that
            // pixels outside it stay black.
            CBaseApp::SetNeedsDisplay(area);
        }
        return true;
    }
};

class PressApp : public CBaseApp {
    ZOZODI_CLASS(PressApp)
public:
    // The drawer is shared between the FSM and the frame, so the FSM's pressed flag changes what
    // the frame draws.
    CRefPtr<CRootFrame> init() override {
        CRefPtr<CRootFrame> root(new CRootFrame());
        CRefPtr<PressFSM> fsm(new PressFSM());
        fsm->drawer = new PressDrawer();
        // The rectangle is x, y, width and height, so the button spans x 20 to 50 and y 10 to 30.
        // That puts (30, 20) inside it and (10, 5) outside.
        fsm->area = CRectF{20, 10, 30, 20};  // mm = px at 25.4 dpi
        CRefPtr<CFrame> button(new CFrame());
        button->setRect(fsm->area);
        button->setDrawer(CRefPtr<CDrawer>(fsm->drawer));
        button->setFSM(CRefPtr<CFrameFSM>(fsm));
        root->addChild(button);
        return root;
    }
};

// The keys are how classes are found. The last one is the key the tests pass to CBaseApp::Create.
ZOZODI_REGISTER_CLASS(PressDrawer, CDrawer, "zozodi.test.mainthread.drawer")
ZOZODI_REGISTER_CLASS(PressFSM, CFrameFSM, "zozodi.test.mainthread.fsm")
ZOZODI_REGISTER_CLASS(PressApp, CBaseApp, "zozodi.eventhandler.baseapp.test.press")

namespace {

// A pixel rectangle as its top-left and bottom-right corners, with the far corner exclusive, so
// (9, 9, 10, 10) is a single pixel. The printer lets gtest show mismatches.
struct Corners {
    int x1, y1, x2, y2;
    bool operator==(const Corners& o) const { return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2; }
};
std::ostream& operator<<(std::ostream& os, const Corners& c) {
    return os << "(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ")";
}

// A window surface of 320 x 240 pixels at 25.4 dpi (a millimetre a pixel)
// over a headless window.
class MainThread : public frametest::HeadlessShellTest {
protected:
    // Opens the shell without a message handler and dispatches what opening queued, so each test
    // starts with an empty queue and an empty seen() list.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openShell({}));
        mainEQ().dispatch();
        seen().clear();
    }
    // Releases the application and unsets the shell's main thread and window, then drains the main
    // queue once more.
    void TearDown() override {
        CBaseApp::releaseInstance();
        shell_set_main_thread(nullptr);
        shell_set_main_window(nullptr);
        mainEQ().dispatch();
    }

    // Returning true from the callback keeps the enumeration going, so every pending rectangle is
    // collected in the region's order.
    std::vector<Corners> pending() {
        std::vector<Corners> out;
        proc->forEachPendingRect([&](int x1, int y1, int x2, int y2) {
            out.push_back({x1, y1, x2, y2});
            return true;
        });
        return out;
    }
    // Reads the window's 565 pixels row by row, 320 to a row, so (x, y) sits at index y * 320 + x.
    uint16_t shown(int x, int y) { return window->read_pixels_565()[size_t(y) * 320 + x]; }

};

// Each case paints at its end, so the next case starts with nothing pending.
TEST_F(MainThread, RedrawRequestsBecomePixelRectangles) {
    struct Case {
        const char* name;
        CRectF mm;
        std::vector<Corners> expected;
    };
    // The expected corners follow from moving each edge half a pixel up and left, then taking the
    // floor of the near edges and the ceiling of the far ones. For example, 10.2 to 15.2 gives 9
    // to 15, and 20.7 to 23.7 gives 20 to 24. When the start is clipped to 0, the width of 20 is
    // kept, giving 20 rather than 15.
    const Case cases[] = {
        {"nothing at the origin", {0, 0, 0, 0}, {}},
        {"a zero size on a pixel corner widens to the pixel before", {10, 10, 0, 0}, {{9, 9, 10, 10}}},
        {"rounded outwards by half a pixel", {10.2f, 20.7f, 5.0f, 3.0f}, {{9, 20, 15, 24}}},
        {"starting left of the surface keeps the unclipped width", {-5, 0, 20, 10}, {{0, 0, 20, 10}}},
    };
    for (const Case& c : cases) {
        proc->requestRedraw(c.mm);
        EXPECT_EQ(pending(), c.expected) << c.name;
        EXPECT_FALSE(proc->isFullRedrawPending()) << c.name;
        proc->paint();
    }
}

// A request reaching past every edge of the surface sets the full-redraw flag, and its pending
// rectangle is the whole surface.
TEST_F(MainThread, AWholeSurfaceRequestShortCutsTheRestUntilThePaint) {
    proc->requestRedraw(CRectF{-1, -1, 400, 300});
    EXPECT_TRUE(proc->isFullRedrawPending());
    EXPECT_EQ(pending(), (std::vector<Corners>{{0, 0, 320, 240}}));
    proc->requestRedraw(CRectF{500, 500, 10, 10});  // ignored, not added
    EXPECT_EQ(pending(), (std::vector<Corners>{{0, 0, 320, 240}}));
    proc->paint();
    EXPECT_FALSE(proc->hasPendingRedraw());
    proc->requestRedraw(CRectF{1, 1, 1, 1});
    EXPECT_EQ(pending().size(), 1u);

    // Absurd rectangles neither overflow nor crash.
    proc->paint();
    // These huge and NaN rectangles exercise the conversion to integer pixels. The test only
    // requires that the requests and paints return.
    proc->requestRedraw(CRectF{-3e30f, 2e30f, 1e38f, 1e38f});
    proc->requestRedraw(CRectF{std::nanf(""), 0, 5, 5});
    proc->paint();
}

// After rounding, the second request covers (4, 4)-(15, 15), which is 11 x 11. It overlaps the
// first on 6 x 6, so the union is 100 + 121 - 36 = 185 pixels, each counted once.
TEST_F(MainThread, OverlappingRequestsArePaintedOnceAsTheirUnion) {
    proc->requestRedraw(CRectF{0, 0, 10, 10});
    proc->requestRedraw(CRectF{5, 5, 10, 10});
    // Every pixel comes out once: (0, 0)-(10, 10) and (4, 4)-(15, 15) after rounding.
    int covered = 0;
    proc->forEachPendingRect([&](int x1, int y1, int x2, int y2) {
        covered += (x2 - x1) * (y2 - y1);
        return true;
    });
    EXPECT_EQ(covered, 10 * 10 + 11 * 11 - 6 * 6);
}

// With no application, nothing draws into the back buffer during paint, so the red fill is what
// gets copied.
TEST_F(MainThread, WithoutAnApplicationThePaintCopiesTheBackBufferUndrawn) {
    gc->setFillColor(1, 0, 0, 1);
    gc->fillRect(CRectF{0, 0, 320, 240});  // the back buffer is red everywhere
    // After rounding, this request covers pixels 100 to 110 and 50 to 60. That puts (105, 55)
    // inside it and (50, 50) just outside.
    proc->requestRedraw(CRectF{100.5f, 50.5f, 10, 10});
    proc->paint();
    // 0xF800 is full red in the 565 format of the window's pixels.
    EXPECT_EQ(shown(105, 55), 0xF800);
    EXPECT_EQ(shown(50, 50), 0);  // not requested: not copied
    EXPECT_FALSE(proc->hasPendingRedraw());
}

TEST_F(MainThread, APressIsHandledAndItsRepaintCopiedInTheSameCallAndMovesArePosted) {
    // The start FSM key is set to one that no class here registers while the application is
    // created, then set back to "zozodi.fsm.loader".
    shell_set_start_fsm_key("zozodi.test.mainthread.none");
    CBaseApp::Create("zozodi.eventhandler.baseapp.test.press", CRectF{0, 0, 320, 240}, 0);
    shell_set_start_fsm_key("zozodi.fsm.loader");
    proc->paint();  // the activation's full repaint: the button is black
    EXPECT_EQ(shown(30, 20), 0);

    // The press reaches PressFSM inside this call. Its repaint request is painted and copied to
    // the window before the call returns, as the next checks show.
    proc->pointerPressed(30, 20);
    ASSERT_EQ(seen().size(), 1u);
    EXPECT_EQ(seen()[0].kind, CMouseEvent::press);
    EXPECT_FLOAT_EQ(seen()[0].point.x, 30.0f);
    EXPECT_FLOAT_EQ(seen()[0].point.y, 20.0f);
    EXPECT_EQ(shown(30, 20), 0xFFFF);  // painted and copied before the call returned
    EXPECT_EQ(shown(10, 5), 0);        // outside the button: not repainted

    // A move is only posted here, and runPass() is what handles it.
    proc->pointerMoved(35, 25);
    EXPECT_EQ(seen().size(), 1u);  // posted, not yet handled
    proc->runPass();
    ASSERT_EQ(seen().size(), 2u);
    EXPECT_EQ(seen()[1].kind, CMouseEvent::move);
    EXPECT_FLOAT_EQ(seen()[1].point.x, 35.0f);

    // A release is handled inside the call, like a press.
    proc->pointerReleased(35, 25);
    ASSERT_EQ(seen().size(), 3u);
    EXPECT_EQ(seen()[2].kind, CMouseEvent::release);
}

// With no application, nothing receives pointer events, so seen() stays empty.
TEST_F(MainThread, PointerWithoutAnApplicationIsDropped) {
    proc->pointerPressed(10, 10);
    proc->pointerReleased(10, 10);
    EXPECT_TRUE(seen().empty());
}

// One map-zoom event as ZoomRecorder received it.
struct ZoomSeen {
    float factor;
    CPointF point;
    uint32_t phase;
};
// Records the map-zoom events of the queue it is installed on.
class ZoomRecorder : public CEventHandler {
    ZOZODI_CLASS(ZoomRecorder)
public:
    std::vector<ZoomSeen> zooms;
    void handle(CRefPtr<CEvent>& event) override {
        // queryAs gives null for other event classes, so only map-zoom events are recorded.
        if (auto* z = queryAs<CMapZoomEvent>(event.get())) zooms.push_back({z->m_Factor, z->m_Point, z->m_Phase});
    }
};
ZOZODI_REGISTER_CLASS(ZoomRecorder, CEventHandler, "zozodi.test.mainthread.zoomrecorder")

// The window's wheel and pinch messages handed to the main thread as the
// program's window procedure does.
class MainThreadZoom : public MainThread {
protected:
    // Stands in for the window procedure. The pointer position comes from lparam, and the wheel
    // delta or the pinch phase and ratio come from wparam.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openShell([this](platform::Window&, const platform::Window_message& m) {
            const int x = platform::pointer_x(m.lparam), y = platform::pointer_y(m.lparam);
            if (m.message == platform::wm_mousewheel) proc->wheelTurned(platform::wheel_delta(m.wparam), x, y);
            if (m.message == platform::wm_pinch)
                proc->pinched(platform::pinch_phase(m.wparam), platform::pinch_ratio(m.wparam), x, y);
            if (m.message == platform::wm_lbuttondown) proc->pointerPressed(x, y);
        }));
        mainEQ().dispatch();
        seen().clear();
    }
};

TEST_F(MainThreadZoom, InjectedWheelAndPinchReachTheScreenAsMapZoomEvents) {
    shell_set_start_fsm_key("zozodi.test.mainthread.none");
    CBaseApp::Create("zozodi.eventhandler.baseapp.test.press", CRectF{0, 0, 320, 240}, 0);
    shell_set_start_fsm_key("zozodi.fsm.loader");
    CRefPtr<CRootFrame> root = CBaseApp::getInstance()->currentRoot();
    ASSERT_TRUE(root);
    CRefPtr<ZoomRecorder> recorder(new ZoomRecorder());
    const CClassInfo* classes[] = {&CMapZoomEvent::classInfo()};
    // The recorder is installed for CMapZoomEvent only, on the root frame's queue.
    root->queue().installHandler(CRefPtr<CEventHandler>(recorder), 1, classes);

    // Each wheel turn is a complete zoom in a single event, so it carries all three phases.
    const uint32_t all = CMapZoomEvent::begin | CMapZoomEvent::change | CMapZoomEvent::end;
    // One notch away gives a factor of 0.8. Two notches towards give 1.25 twice, which is 1.5625.
    window->inject_wheel(120, 100, 50);   // a notch away from the user
    window->inject_wheel(-240, 101, 51);  // two towards
    window->inject_pointer(platform::wm_lbuttondown, 30, 20);
    // Between the fingers, on the button.
    window->inject_pinch(platform::pinch_begin, 1.0, 40, 25);
    window->inject_pinch(platform::pinch_change, 1.5, 41, 25);
    window->inject_pinch(platform::pinch_end, 2.0, 42, 25);
    // pump() delivers the injected messages to the handler above. The dispatch then hands the
    // resulting zoom events to the recorder.
    window->pump(0);
    root->queue().dispatch();

    const struct Want {
        float factor;
        float x;
        uint32_t phase;
    } want[] = {
        {0.8f, 100, all},
        {1.5625f, 101, all},
        {1.0f, 40, CMapZoomEvent::begin},
        {1.0f / 1.5f, 41, CMapZoomEvent::change},
        {0.5f, 42, CMapZoomEvent::change | CMapZoomEvent::end},
    };
    ASSERT_EQ(recorder->zooms.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_NEAR(recorder->zooms[i].factor, want[i].factor, 1e-4f) << i;
        EXPECT_FLOAT_EQ(recorder->zooms[i].point.x, want[i].x) << i;
        EXPECT_EQ(recorder->zooms[i].phase, want[i].phase) << i;
    }
    // The second finger ended the press with a cancel, not a release.
    ASSERT_EQ(seen().size(), 2u);
    EXPECT_EQ(seen()[0].kind, CMouseEvent::press);
    // The pinch began while the button was pressed, so the press was cancelled.
    EXPECT_EQ(seen()[1].kind, CMouseEvent::cancel);
}

// Wheel deltas survive packing across the full 16-bit range. Pinch ratios come back within 1e-4.
// Too large a ratio saturates, and a negative one comes back as 0.
TEST(WindowMessages, WheelAndPinchWordsTravelWhole) {
    for (int delta : {120, -120, 360, -32768, 32767}) EXPECT_EQ(platform::wheel_delta(platform::wheel_wparam(delta)), delta);
    for (double ratio : {0.0, 0.25, 1.0, 2.0, 37.5}) {
        const uintptr_t w = platform::pinch_wparam(platform::pinch_change, ratio);
        EXPECT_EQ(platform::pinch_phase(w), platform::pinch_change);
        EXPECT_NEAR(platform::pinch_ratio(w), ratio, 1e-4);
    }
    EXPECT_NEAR(platform::pinch_ratio(platform::pinch_wparam(platform::pinch_end, 1e9)), 1677.7215, 1e-3);
    EXPECT_EQ(platform::pinch_ratio(platform::pinch_wparam(platform::pinch_end, -3)), 0.0);
}

// Counts what it gets and stops the loop once the delayed event is in.
class DueRecorder : public CEventHandler {
    ZOZODI_CLASS(DueRecorder)
public:
    // The fake clock's value at each handled event.
    std::vector<int64_t> handledAt;
    int64_t* clock = nullptr;
    void handle(CRefPtr<CEvent>&) override { handledAt.push_back(*clock); }
};
ZOZODI_REGISTER_CLASS(DueRecorder, CEventHandler, "zozodi.test.mainthread.duerecorder")

int64_t g_fakeNow = 0;

// The queue reads the fake clock, so the delayed event falls due at 1000 + 100 = 1100. The pacer
// advances the clock by every pause it is given.
TEST(MainLoop, EveryPassEndsWithA40msPauseAndDelayedEventsComeDueOnTheInjectedClock) {
    g_fakeNow = 1000;
    CEventQueue queue([]() -> int64_t { return g_fakeNow; });
    CRefPtr<DueRecorder> recorder(new DueRecorder());
    recorder->clock = &g_fakeNow;
    const CClassInfo* classes[] = {&CKeyboardEvent::classInfo()};
    queue.installHandler(CRefPtr<CEventHandler>(recorder), 1, classes);
    queue.postDelayed(CRefPtr<CEvent>(new CKeyboardEvent()), 100);

    CRefPtr<CMainThreadProc> proc(new CMainThreadProc(queue));
    std::vector<uint32_t> pauses;
    proc->setPacer([&](uint32_t ms) {
        pauses.push_back(ms);
        g_fakeNow += ms;
        // The check on twenty pauses ends the loop even if the event never arrives, so the test
        // cannot hang.
        if (!recorder->handledAt.empty() || pauses.size() > 20) proc->requestStop();
    });
    EXPECT_EQ(proc->run(), 0);
    // Passes at 1000, 1040, 1080, 1120: due at 1100, handled in the fourth.
    ASSERT_EQ(recorder->handledAt.size(), 1u);
    EXPECT_EQ(recorder->handledAt[0], 1120);
    EXPECT_EQ(pauses, (std::vector<uint32_t>{40, 40, 40, 40}));
}

TEST(MainLoop, RunsOnItsOwnThreadUntilStopped) {
    CRefPtr<CMainThreadProc> proc(new CMainThreadProc());
    CThread* thread = CThread::create(proc.get(), CString("MainThread"), false, 2, 0);
    ASSERT_NE(thread, nullptr);
    // Destroy returns 0 within its 5000 ms limit.
    EXPECT_EQ(CThread::Destroy(thread, true, 5000), 0);  // stop wakes the 40 ms wait
}

}  // namespace
}  // namespace mainthreadtest
