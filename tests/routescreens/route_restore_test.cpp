// The offer to route the last route again after a restart: the banner over
// the map, its answers and its drawing.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "graphics/support/surface_image.h"
#include "route/route_fixture.h"
#include "support/screen_shapes.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/framework/ButtonPairHitTest.h"
#include "zozodi/framework/CHideEmergingMapPanelsEvent.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/route/RouteController.h"
#include "zozodi/route/RouteSettings.h"
#include "zozodi/routescreens/CRouteRestoreDelayEvent.h"
#include "zozodi/routescreens/CRouteRestoreDrawer.h"
#include "zozodi/routescreens/CRouteRestoreFSM.h"
#include "zozodi/routescreens/RouteRestore.h"

namespace {

using namespace zozodi;
using routetest::makePlan;

// The hide-panels events that reached the map root's queue.
struct PanelEvents : CEventHandler {
    // One record per delivered event, holding the flag and the rectangle copied out of it so they
    // outlive the event.
    struct Seen {
        int32_t flag;
        CRectF rect;
    };
    // The handler is installed for the hide-panels class alone, so each event that reaches it is
    // cast to that class.
    void handle(CRefPtr<CEvent>& event) override {
        auto* e = queryAs<CHideEmergingMapPanelsEvent>(event.get());
        // The event's four rectangle values are taken in the order x, y, width and height, so that
        // the recorded rectangle can be compared with the banner's.
        seen.push_back({e->m_Flag, {e->m_Rect[0], e->m_Rect[1], e->m_Rect[2], e->m_Rect[3]}});
    }
    std::vector<Seen> seen;
};

// The three points routed before the restart; the tests that route them compare the router's plan
// with this list, point by point.
const std::vector<RoutePoint> kStored = {{47.10f, 9.50f}, {47.11f, 9.52f}, {47.13f, 9.49f}};
// The top of a 127 x 72 mm map screen.
const CRectF kBanner{0, 0, 127, 10.8f};

// Runs the banner against a real route controller under the test clock; each test stores a route
// first unless it checks the case of none stored.
class RouteRestoreTest : public routetest::RouterTest {
protected:
    // The delay event is given the test clock so that advancing nowMs drives its 20 s wait; the
    // hide-panels recorder is installed on the root frame's queue, the queue the tests dispatch to
    // see those events.
    void SetUp() override {
        RouterTest::SetUp();
        profile->Init(CPath("settings.db"));
        CRouteRestoreDelayEvent::setClock(&RouterTest::testClock);
        scoped = std::make_unique<ScopedRouteController>(controller());
        root = CRefPtr<CRootFrame>(new CRootFrame(&RouterTest::testClock));
        const CClassInfo* panels[] = {&CHideEmergingMapPanelsEvent::classInfo()};
        root->queue().installHandler(CRefPtr<CEventHandler>(events.get()), 1, panels);
    }
    // Frames are released before the scoped controller goes, and the delay event's clock is
    // cleared only after the frames are gone.
    void TearDown() override {
        root = {};
        frame = {};
        scoped.reset();
        CRouteRestoreDelayEvent::setClock(nullptr);
        RouterTest::TearDown();
    }
    // A route of the stored points was made before the restart.
    void storeRoute() {
        // The stored points are pushed in order, so the saved hints keep the route's order.
        CRoutePlan plan;
        for (const RoutePoint& p : kStored) plan.points.pushBack(p);
        controller().route(plan);
        // Saving the hints while the plan holds the points is what makes a later banner offer
        // them.
        controller().saveRouteHints();
        // The restart: the plan empty, the stored points kept (a removal
        // would drop them too).
        controller().route(CRoutePlan());
        // Drops the routing requests this setup queued, so that routesQueued counts only what the
        // banner asks for.
        manager->drop_pending();
    }
    // The banner as the application puts it over the map screen.
    void showBanner() {
        // createRouteRestore returns null when nothing is stored, so the assertion also checks
        // that storeRoute left points to offer.
        frame = createRouteRestore(kBanner, mainQueue);
        ASSERT_TRUE(frame);
        root->addChild(frame);
    }
    // Valid only after showBanner; the frame's own drawer is taken as the banner's drawer.
    CRouteRestoreDrawer& drawer() { return *queryAs<CRouteRestoreDrawer>(frame->getOwnDrawer().get()); }
    // Mouse code 1 is a press and 2 a release, dispatched through the root frame so that its
    // capture and hit testing take part.
    void click(CPointF press, CPointF release) {
        root->dispatchMouse(1, press);
        root->dispatchMouse(2, release);
    }
    CPointF centre(const CRectF& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
    // Pending items of kind 1 are the route requests; a Yes on a stored route gives 1, a No gives
    // 0.
    int routesQueued() const {
        int n = 0;
        for (const auto& item : pending()) n += item->kind() == 1;
        return n;
    }
    // Copies the router's current plan into a vector so that EXPECT_EQ can compare it with a list
    // of points.
    std::vector<RoutePoint> plan() const {
        const CRoutePlan p = router->routePlan();
        return std::vector<RoutePoint>(p.points.begin(), p.points.end());
    }

    std::unique_ptr<ScopedRouteController> scoped;
    // The queue the banner is created with; the delay event is posted and dispatched here.
    CEventQueue mainQueue{&RouterTest::testClock};
    CRefPtr<CRootFrame> root;
    CRefPtr<CFrame> frame;
    // Reference-counted, since the root's queue holds it as an event handler.
    CRefPtr<PanelEvents> events{new PanelEvents};
};

TEST_F(RouteRestoreTest, NothingStoredGivesNoBannerButTheStoredStrategy) {
    // Two strategies, fast current, while the route settings keep short: the banner's creation
    // must switch the router to the stored one even though it offers no route.
    navcore::Router_props props;
    for (const char* id : {"fast", "short"}) props.strategies[id].id = id;
    props.current_strategy = "fast";
    manager->update_router_props(props, false);
    RouteSettings::set(CString("strategy"), CString("short"));
    EXPECT_FALSE(createRouteRestore(kBanner, mainQueue));
    EXPECT_EQ(manager->get_router_props().current_strategy, "short");
    // Clears the stored strategy again after the check.
    RouteSettings::set(CString("strategy"), CString());
    // Without a banner the main queue holds a class count of zero.
    EXPECT_EQ(mainQueue.classCount(), 0);
}

TEST_F(RouteRestoreTest, YesRoutesTheStoredPointsAndCloses) {
    storeRoute();
    showBanner();
    EXPECT_TRUE(frame->isVisible());
    // Lays the buttons out before the click, so that yesRect has a size to aim at.
    drawer().layout(kBanner);
    click(centre(drawer().yesRect()), centre(drawer().yesRect()));
    // One route request with the stored points, and the banner hides itself.
    EXPECT_EQ(routesQueued(), 1);
    EXPECT_EQ(plan(), kStored);
    EXPECT_FALSE(frame->isVisible());
    // The hide-panels event is posted, not sent, so it is seen only after the root queue is
    // dispatched; flag 1 and the banner's own rectangle.
    root->queue().dispatch();
    ASSERT_EQ(events->seen.size(), 1u);
    EXPECT_EQ(events->seen[0].flag, 1);
    EXPECT_FALSE(events->seen[0].rect != kBanner);
}

TEST_F(RouteRestoreTest, NoOnlyCloses) {
    storeRoute();
    showBanner();
    drawer().layout(kBanner);
    // No closes the banner and posts the same hide-panels event as Yes, but queues no route and
    // leaves the empty plan as it is.
    click(centre(drawer().noRect()), centre(drawer().noRect()));
    EXPECT_EQ(routesQueued(), 0);
    EXPECT_TRUE(plan().empty());
    EXPECT_FALSE(frame->isVisible());
    root->queue().dispatch();
    ASSERT_EQ(events->seen.size(), 1u);
    EXPECT_EQ(events->seen[0].flag, 1);
}

TEST_F(RouteRestoreTest, ReleaseOutsideTheButtonsKeepsTheQuestion) {
    storeRoute();
    showBanner();
    drawer().layout(kBanner);
    // A press alone marks the Yes button pressed and makes the frame capture the mouse, so the
    // release reaches it wherever it lands.
    root->dispatchMouse(1, centre(drawer().yesRect()));
    EXPECT_EQ(drawer().pressed(), CRouteRestoreDrawer::Yes);
    EXPECT_TRUE(frame->isCapturing());
    // Released over the question, between the buttons.
    root->dispatchMouse(2, centre(kBanner));
    // A release off both buttons cancels the press and the capture but keeps the question up, with
    // no route and no hide-panels event.
    EXPECT_EQ(drawer().pressed(), CRouteRestoreDrawer::None);
    EXPECT_FALSE(frame->isCapturing());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(routesQueued(), 0);
    root->queue().dispatch();
    EXPECT_TRUE(events->seen.empty());
}

TEST_F(RouteRestoreTest, UnansweredQuestionRoutes20sAfterTheMapScreenShowed) {
    storeRoute();
    showBanner();
    // The map screen's activation makes the event by its name.
    const CClassInfo* delayClass = findClass("zozodi.event.route.restore.delay");
    ASSERT_TRUE(delayClass);
    CRefPtr<CEvent> delay;
    assignCast(delay, delayClass->createInstance());
    ASSERT_TRUE(delay);
    mainQueue.post(delay);
    // One millisecond short of 20 s the question is still open and nothing is queued.
    nowMs += 19999;
    mainQueue.dispatch();
    EXPECT_EQ(routesQueued(), 0);
    EXPECT_TRUE(frame->isVisible());
    // At exactly 20 000 ms the stored route is queued and the banner closes, as a Yes would.
    nowMs += 1;
    mainQueue.dispatch();
    EXPECT_EQ(routesQueued(), 1);
    EXPECT_EQ(plan(), kStored);
    EXPECT_FALSE(frame->isVisible());
    // The next activation's event finds the question answered.
    controller().queueRemoveRoute();
    manager->drop_pending();
    mainQueue.post(CRefPtr<CEvent>(new CRouteRestoreDelayEvent()));
    nowMs += 20000;
    mainQueue.dispatch();
    EXPECT_EQ(routesQueued(), 0);
    EXPECT_TRUE(plan().empty());
}

TEST_F(RouteRestoreTest, YesLeavesAPlanThatHoldsPoints) {
    storeRoute();
    showBanner();
    // A plan with points of its own, made after the banner was shown, takes precedence over the
    // stored route.
    const std::vector<RoutePoint> planned = {{47.2f, 9.6f}, {47.25f, 9.65f}};
    controller().route(makePlan({planned[0], planned[1]}));
    manager->drop_pending();
    drawer().layout(kBanner);
    click(centre(drawer().yesRect()), centre(drawer().yesRect()));
    // Yes then queues nothing, keeps the two planned points and still closes the banner.
    EXPECT_EQ(routesQueued(), 0);
    EXPECT_EQ(plan(), planned);
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(RouteRestoreTest, PressBeforeTheFirstPaintFindsTheButtons) {
    storeRoute();
    showBanner();
    // No layout has been made yet, so the press itself must lay the buttons out.
    ASSERT_FALSE(drawer().isLaidOut());
    // 0.9 of the 127 mm width is 114.3 mm at a height of 5 mm; the No button spans 102.87 to
    // 125.73 mm across and 1.27 to 9.53 mm down, so this click answers No.
    click({kBanner.width * 0.9f, 5}, {kBanner.width * 0.9f, 5});
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(routesQueued(), 0);
}

TEST(RouteRestoreLayout, ButtonsAtBothEndsAndTheQuestionBetween) {
    CRefPtr<CRouteRestoreDrawer> d(new CRouteRestoreDrawer());
    d->layout({10, 20, 200, 30});
    // The margin is 1 % of the 200 wide rectangle; each button is a fifth of the width, 40, less a
    // margin on each side.
    const float m = 2;  // 1 % of the width
    EXPECT_FLOAT_EQ(d->yesRect().x, 10 + m);
    EXPECT_FLOAT_EQ(d->yesRect().y, 20 + m);
    EXPECT_FLOAT_EQ(d->yesRect().width, 40 - 2 * m);
    EXPECT_FLOAT_EQ(d->yesRect().height, 30 - 2 * m);
    // The No button starts four fifths of the way along, at 10 + 160, plus the margin.
    EXPECT_FLOAT_EQ(d->noRect().x, 10 + 160 + m);
    EXPECT_FLOAT_EQ(d->noRect().y, 20 + m);
    EXPECT_FLOAT_EQ(d->noRect().width, 40 - 2 * m);
    // 0.9 of the room between the buttons (172 - 48 = 124), whole.
    EXPECT_EQ(d->questionWidth(), 111);
    // Laid out once: a later rectangle changes nothing.
    d->layout({0, 0, 50, 50});
    EXPECT_FLOAT_EQ(d->yesRect().x, 10 + m);
}

// On the banner of every screen shape the program accepts, down to the
// strip of 4096 x 320 pixels, both buttons have a size and stay on the banner.
TEST(RouteRestoreLayout, BothButtonsHaveASizeOnTheBannerOfEveryAcceptedScreen) {
    // For each accepted shape, the banner is taken from the application's own layout, the same
    // rectangle the program gives it.
    for (const navtest::ScreenShape& s : navtest::accepted_screen_shapes()) {
        const CRectF banner = AppLayout(s.width, s.height).routeRestoreBanner();
        CRefPtr<CRouteRestoreDrawer> d(new CRouteRestoreDrawer());
        d->layout(banner);
        for (const CRectF& button : {d->yesRect(), d->noRect()})
            EXPECT_EQ(navtest::misfit(button, banner.width, banner.height), "") << s.name;
        EXPECT_GT(d->questionWidth(), 0) << s.name;
    }
}

// The hit test returns 0 for the first rectangle, 1 for the second and -1 for neither; a rectangle
// holds its left and top edges but not its right and bottom ones.
TEST(ButtonPairHitTest, FirstRectangleThatHoldsThePoint) {
    const CRectF left{0, 0, 10, 10}, right{10, 0, 10, 10};
    struct Case {
        CPointF point;
        int expected;
    } cases[] = {
        {{0, 5}, 0},     // left edge of the first
        {{9.99f, 5}, 0},
        {{10, 5}, 1},    // the first's right edge is the second's left edge
        {{20, 5}, -1},   // right edge of the second
        {{5, 10}, -1},   // bottom edge
        {{-1, 5}, -1},
        {{15, -0.1f}, -1},
    };
    for (const Case& k : cases) {
        // The trace names the point, so a failure shows which case failed.
        SCOPED_TRACE(testing::Message() << k.point.x << "," << k.point.y);
        EXPECT_EQ(button_pair_hit_test(left, right, k.point), k.expected);
    }
    // Overlapping rectangles: the first wins.
    EXPECT_EQ(button_pair_hit_test(left, {5, 0, 10, 10}, {7, 5}), 0);
}

// The banner over a grey map in the English texts, yes pressed.
TEST_F(RouteRestoreTest, BannerImage) {
    // The English texts are copied into the temporary directory's langres folder, where the string
    // resources are loaded from.
    std::filesystem::create_directories(tmp.path() / "langres");
    std::filesystem::copy_file(std::filesystem::path(NAV_SOURCE_DIR) / "resources/langres/en.lang",
                               tmp.path() / "langres/en.lang");
    CStrResMgr::instance().init("strres.db");
    CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    ColorSettingsList::instance().setActiveScheme(ColorSettings::kDayScheme);
    theme_set_brightness(ColorSettings::kNeutralBrightness);
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> window(new CGraphContext_WinCE_GDI_AGG_565());
    // 480 by 272 pixels at 96 dpi is 127 by about 71.97 mm, the map screen the banner is laid
    // over.
    ASSERT_TRUE(window->init(480, 272));
    window->setDPI(96, 96);
    storeRoute();
    showBanner();
    window->setFillColor(0.6f, 0.6f, 0.6f, 1);
    // The grey background is filled in millimetres, the whole screen.
    window->fillRect({0, 0, 127, 72});
    drawer().layout(kBanner);
    // The Yes button is drawn pressed, so the reference image shows its pressed look.
    drawer().setPressed(CRouteRestoreDrawer::Yes);
    frame->draw(*window, window->getClipRect());
    const CGraphBuffer s = window->getSurface();
    // The 565 surface is converted and compared with the stored reference image of the banner.
    EXPECT_TRUE(graphtest::matchesReference("route_restore", graphtest::from565(s.pixels, s.width, s.height, s.stride)));
}

}  // namespace
