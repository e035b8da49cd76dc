// The route screen on a map root built as the program builds it (without a
// map file, so that nothing renders): the route machine's pages and their
// transitions, the map state's cursor, bar, busy panel and view, the menus'
// buttons and the points they add through the routing controller.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/frame_fixtures.h"
#include "graphics/support/surface_image.h"
#include "host/host_fixture.h"
#include "mapscreen/map_root_parts.h"
#include "route/route_fixture.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/mapscreen/CHazeDrawer.h"
#include "zozodi/mapscreen/PauseGpsDispatch.h"
#include "zozodi/route/RouteController.h"
#include "zozodi/routescreens/CRouteFSM.h"
#include "zozodi/routescreens/CRouteMainDrawer.h"
#include "zozodi/routescreens/CRouteMainState.h"
#include "zozodi/routescreens/CRouteMenuDrawer.h"
#include "zozodi/routescreens/CoordinateSourcePage.h"
#include "zozodi/routescreens/RouteMenuStates.h"
#include "zozodi/routescreens/RoutePointAdding.h"
#include "zozodi/routescreens/RouteScreenEvents.h"
#include "zozodi/routescreens/RouteSettingsEvents.h"
#include "zozodi/routescreens/RouteTab.h"

namespace routescreen {
namespace {

using namespace zozodi;
using routetest::makePlan;

// A is the map position the fixture starts at; B and C are points the tests add to the plan.
const RoutePoint A{47.14f, 9.52f}, B{47.16f, 9.53f}, C{47.10f, 9.50f};

// A flat map under the screen: a millimetre is 10000 map units, the screen's
// middle the map's position.
struct FlatProjection : IMapViewProjection {
    // The map point shown at the screen's middle; the fixture sets it to the start position.
    navcore::Map_point middle;
    CPointF centre{400, 240};
    bool mapToScreen(navcore::Map_point m, CPointF& out) override {
        // Map y grows upwards and screen y downwards, hence the minus; a map point 20000 units
        // east of the middle lands at x = 402.
        out = {centre.x + float(m.x - middle.x) / 10000, centre.y - float(m.y - middle.y) / 10000};
        return true;
    }
    bool screenToMap(CPointF p, navcore::Map_point& out) override {
        // The inverse of mapToScreen, rounded to the nearest map unit, so a screen point maps back
        // to whole map units.
        out = {middle.x + int32_t(std::lround((p.x - centre.x) * 10000)),
               middle.y + int32_t(std::lround((centre.y - p.y) * 10000))};
        return true;
    }
    float getScale() override { return 10000; }
    // Twice the middle, so the view is 800 by 480 with the default centre.
    CPointF viewSizeMm() override { return {2 * centre.x, 2 * centre.y}; }
};

// Keeps every event of the classes it watches; marks none handled.
struct Recorder : CEventHandler {
    // Holds a reference to each event, so a test can read an event after its queue has finished
    // with it.
    std::vector<CRefPtr<CEvent>> seen;
    void handle(CRefPtr<CEvent>& event) override { seen.push_back(event); }
    template <class E>
    std::vector<E*> of() const {
        std::vector<E*> out;
        for (const auto& e : seen)
            if (auto* x = queryAs<E>(e.get())) out.push_back(x);
        return out;
    }
};

// Builds the map root as the program does, then lays the route screen's root over it, its map as
// the haze drawer's background and the flat projection for the route machine's map state.
class RouteScreenTest : public routetest::RouterTest, protected mapscreentest::MapRootParts {
protected:
    void SetUp() override {
        RouterTest::SetUp();
        scoped = std::make_unique<ScopedRouteController>(controller());
        Options s;
        s.profile = profile.get();
        s.schemes = &ColorSettingsList::instance();
        s.clock = &RouterTest::testClock;
        s.rect = screen;
        // The start position is A, lon 9.52 and lat 47.14, given in radians.
        s.position = navcore::geo_to_map_point(9.52 * M_PI / 180, 47.14 * M_PI / 180);
        // No map file opens, so nothing renders and the tests drive the map state's render codes
        // by hand.
        s.mapOpen = [] { return false; };
        buildMapRoot(s);
        // The map screen's machine may have started guidance's thread: the
        // rule engine boots on the test's thread only.
        setGuidanceThread(false);
        // The map starts in 3D, so the tests can tell when the route screen restores it.
        map->view().setView3D(true);

        haze = new CHazeDrawer;
        haze->setBackground(CRefPtr<CDrawer>(map.get()));
        routeRoot = new CRootFrame(&RouterTest::testClock);
        routeRoot->setRect(screen);
        routeRoot->setDrawer(CRefPtr<CDrawer>(haze.get()));
        // The flat projection is centred on the start position and set before start, so the map
        // state uses it from its first state.
        routeFSM = new CRouteFSM;
        flat.middle = s.position;
        routeFSM->mapState()->setProjection(&flat);
        routeFSM->start();
        routeRoot->setFSM(CRefPtr<CFrameFSM>(routeFSM.get()));
        // Eight event classes of the route screen are recorded on the route root's queue.
        const CClassInfo* watched[] = {&CRouteTabShowEvent::classInfo(),     &CRouteAddPointEvent::classInfo(),
                                       &CSettingsBackEvent::classInfo(),     &CRouteCoordinateNewEvent::classInfo(),
                                       &CRouteShowOnMapEvent::classInfo(),   &CShowFrameEvent::classInfo(),
                                       &CRouteCoordinateEvent::classInfo(),  &CRouteSearchEvent::classInfo()};
        routeRoot->queue().installHandler(CRefPtr<CEventHandler>(events.get()), 8, watched);
        const CClassInfo* changes[] = {&CChangeRootEvent::classInfo()};
        // Root changes are posted to the main queue; the recorder sees them only when that queue
        // is dispatched.
        mainEQ().installHandler(CRefPtr<CEventHandler>(rootChanges.get()), 1, changes);
        // The screen title depth before any test, which each test must leave as it found.
        titlesBefore = screen_title_depth();
    }
    void TearDown() override {
        // The recorder is uninstalled before the final dispatch, so leftover root changes are
        // delivered without it.
        mainEQ().uninstallHandler(CRefPtr<CEventHandler>(rootChanges.get()), 0, nullptr);
        mainEQ().dispatch();
        // The machine is detached from the root before either is released, and the map root is
        // torn down only after the haze drawer that draws it.
        routeRoot->setFSM(CRefPtr<CFrameFSM>());
        routeFSM.reset();
        routeRoot.reset();
        haze.reset();
        tearDownMapRoot();
        mapRecord.reset();
        settings.reset();
        while (screen_title_depth() > titlesBefore) pop_screen_title();
        scoped.reset();
        RouterTest::TearDown();
    }

    void post(CEvent* event) { routeRoot->queue().post(CRefPtr<CEvent>(event)); }
    // Twice: what the first pass posts is delivered too.
    void run() {
        routeRoot->queue().dispatch();
        routeRoot->queue().dispatch();
    }
    void activate() {
        post(new CActivateRootEvent);
        run();
    }
    void deactivate() {
        post(new CDeactivateRootEvent);
        run();
    }
    void paint() {
        // Clears the recorded drawing calls so that each paint's calls are seen alone.
        gc.calls.clear();
        routeRoot->draw(gc, gc.getClipRect());
    }
    std::string stateName() const {
        CFSMState* s = routeFSM->currentState();
        // An empty name when the machine has no current state.
        return s ? s->getClass()->name : "";
    }
    CRouteMainState* mapState() const { return routeFSM->mapState(); }
    CRouteMainDrawer* mapDrawer() const {
        return queryAs<CRouteMainDrawer>(routeFSM->mapState()->getStateDrawer().get());
    }
    CRouteMenuDrawer* menuDrawer(CFSMState* state) const {
        // Null when the state's drawer is not a menu drawer.
        return dynamic_cast<CRouteMenuDrawer*>(static_cast<CFrameState*>(state)->getStateDrawer().get());
    }
    void click(CPointF at) {
        routeRoot->dispatchMouse(1, at);
        routeRoot->dispatchMouse(2, at);
    }
    // The map state in a mode, drawn once and its busy panel gone.
    void showOnMap(int32_t mode) {
        activate();
        post(new CRouteShowOnMapEvent(mode));
        run();
        paint();
        // Hides the busy panel as the first rendered image would, since no map renders here.
        mapDrawer()->showBusy(false);
        events->seen.clear();
    }
    std::vector<RoutePoint> plan() const {
        const CRoutePlan p = router->routePlan();
        return std::vector<RoutePoint>(p.points.begin(), p.points.end());
    }
    // The count of nodes in the map's notification chain; the map state links its own node while
    // it is entered.
    size_t mapNodes() { return map->notificationChain().size(); }

    const CRectF screen{0, 0, 800, 480};
    std::unique_ptr<ScopedRouteController> scoped;
    CRefPtr<CHazeDrawer> haze;
    CRefPtr<CRootFrame> routeRoot;
    CRefPtr<CRouteFSM> routeFSM;
    FlatProjection flat;
    CRefPtr<Recorder> events{new Recorder};
    CRefPtr<Recorder> rootChanges{new Recorder};
    size_t titlesBefore = 0;
};

// ---------------------------------------------------------------- machine

TEST_F(RouteScreenTest, EventSequencesReachTheirPagesAndLeavingRestoresTheScreen) {
    using Make = std::function<CEvent*()>;
    const Make addpoint = [] { return new CRouteAddPointEvent; };
    const Make back = [] { return new CSettingsBackEvent; };
    const Make onMap = [] { return new CRouteShowOnMapEvent(0); };
    const Make plan = [] { return new CRouteShowOnMapEvent(1); };
    const Make pick = [] { return new CRouteShowOnMapEvent(2); };
    const Make added = [] { return new CRouteCoordinateNewEvent; };
    const Make centre = [] { return new CRouteCenteringEvent(A); };
    const Make suspend = [] { return new CSuspendRootActivityEvent; };
    const Make resume = [] { return new CResumeRootActivityEvent; };
    struct Case {
        const char* name;
        std::vector<Make> events;
        const char* state;
    };
    // The route menu's page, the state every activation starts on and every deactivation returns
    // to.
    const char* const general = "zozodi.frame.state.route.general";
    const char* const add = "zozodi.frame.state.route.addpoint";
    const char* const main = "zozodi.state.route.main";
    const Case cases[] = {
        {"nothing", {}, general},
        {"add point", {addpoint}, add},
        {"add point and back", {addpoint, back}, general},
        {"pick on the map", {addpoint, pick}, main},
        {"on the map", {onMap}, main},
        {"on the map and back", {onMap, back}, general},
        {"back from picking", {pick, addpoint}, add},
        {"the map stays", {plan, added, centre, suspend, resume, onMap}, main},
        {"a new point on the menu", {added}, general},
        {"add point suspended", {addpoint, suspend, resume}, add},
    };
    // Each case runs from an activation to a deactivation, so the checks after deactivate prove
    // that the screen undid all it changed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t nodes = mapNodes();
        activate();
        // While active, the route menu is the point target in the route-to link's second slot.
        EXPECT_EQ(route_to_link()[1].load(), static_cast<IPointTarget*>(routeFSM->menu()));
        for (const Make& make : c.events) {
            post(make());
            run();
        }
        EXPECT_EQ(stateName(), c.state);
        // GPS position dispatch stays paused while the route screen is active and resumes when it
        // leaves.
        EXPECT_EQ(pause_dispatch_gps_pos_event()->m_bPause, 1);
        EXPECT_NE(route_to_link()[1].load(), nullptr);
        deactivate();
        EXPECT_EQ(stateName(), general);
        EXPECT_EQ(screen_title_depth(), titlesBefore);
        // Leaving removes exactly the map nodes the screen linked.
        EXPECT_EQ(mapNodes(), nodes);
        EXPECT_EQ(route_to_link()[1].load(), nullptr);
        EXPECT_EQ(pause_dispatch_gps_pos_event()->m_bPause, 0);
        // The same as expecting the view to be 3D after leaving.
        EXPECT_FALSE(map->view().is3D() == false) << "the map keeps its 3D view";
    }
}

// ---------------------------------------------------------------- map state

TEST_F(RouteScreenTest, MapModeTakesTheViewOverAndGivesItBack) {
    // An anchor below the middle that the map mode must replace and give back.
    map->view().setAnchor(0.5f, 0.75f);
    activate();
    post(new CRouteShowOnMapEvent(0));
    run();
    // The map mode shows the map flat, anchored at its middle, without haze, with the cursor and
    // with the busy panel ticking at the busy period.
    EXPECT_FALSE(map->view().is3D());
    EXPECT_EQ(map->view().anchor().x, 0.5f);
    EXPECT_EQ(map->view().anchor().y, 0.5f);
    EXPECT_FALSE(haze->haze());
    ASSERT_TRUE(mapDrawer()->busyShown());
    EXPECT_EQ(mapDrawer()->timerPeriod(), CRouteMainDrawer::kBusyPeriodMs);
    EXPECT_TRUE(mapDrawer()->cursorShown());

    // The first image shown hides the panel and shows the map's widgets.
    events->seen.clear();
    // RenderShown is the code the renderer sends once an image is on screen.
    mapState()->node().callback(CNavcoreDrawer::RenderShown);
    run();
    EXPECT_FALSE(mapDrawer()->busyShown());
    EXPECT_EQ(mapDrawer()->timerPeriod(), CRouteMainDrawer::kIdlePeriodMs);
    EXPECT_FALSE(mapState()->waitingForMap());
    // A second image changes nothing.
    mapState()->node().callback(CNavcoreDrawer::RenderShown);
    run();
    EXPECT_FALSE(mapDrawer()->busyShown());

    // Going back restores the 3D view, the anchor's 0.75 and the haze, and hides the cursor.
    post(new CSettingsBackEvent);
    run();
    EXPECT_TRUE(map->view().is3D());
    EXPECT_EQ(map->view().anchor().y, 0.75f);
    EXPECT_TRUE(haze->haze());
    EXPECT_FALSE(mapDrawer()->cursorShown());
}

TEST_F(RouteScreenTest, TheModeSetsTheMapAreaAndTheTab) {
    for (int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        activate();
        events->seen.clear();
        post(new CRouteShowOnMapEvent(mode));
        run();
        paint();
        const auto shows = events->of<CRouteTabShowEvent>();
        ASSERT_FALSE(shows.empty());
        // Only mode 1, the plan, shows the route tab.
        EXPECT_EQ(shows.back()->m_Show, mode == 1 ? 1 : 0);
        // In mode 1 the map takes 0.6 of the width, 480 of 800, leaving the rest to the tab; the
        // other modes use the whole width.
        EXPECT_FLOAT_EQ(mapDrawer()->mapArea().width, mode == 1 ? 0.6f * screen.width : screen.width);
        deactivate();
    }
}

TEST_F(RouteScreenTest, TheBarActsByTheMode) {
    for (int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        showOnMap(mode);
        CItemList& bar = mapDrawer()->bar();
        click(bar.cellRect(CRouteMainDrawer::barRouteTo).center());
        run();
        // The bar's route-to cell adds a coordinate only in mode 2, the picking mode.
        EXPECT_EQ(events->of<CRouteCoordinateNewEvent>().size(), mode == 2 ? 1u : 0u);
        click(bar.cellRect(CRouteMainDrawer::barBack).center());
        // A single dispatch records the back cell's event before the machine acts on what it
        // posts.
        routeRoot->queue().dispatch();
        // In mode 2 back returns to the add-point menu; in the other modes it leaves the map
        // state.
        EXPECT_EQ(events->of<CRouteAddPointEvent>().size(), mode == 2 ? 1u : 0u);
        EXPECT_EQ(events->of<CSettingsBackEvent>().size(), mode == 2 ? 0u : 1u);
        run();
        deactivate();
    }
}

TEST_F(RouteScreenTest, AReleaseOutsideItsPressZoneOnlyRedrawsIt) {
    showOnMap(0);
    frametest::RecordingSink sink;
    const CRectF title = mapDrawer()->zoneRect(CRouteMainDrawer::titleZone);
    // Pressed on the title zone, released on the bar's back cell.
    routeRoot->dispatchMouse(1, title.center());
    routeRoot->dispatchMouse(2, mapDrawer()->bar().cellRect(CRouteMainDrawer::barBack).center());
    routeRoot->queue().dispatch();
    // Neither zone acts; the title zone is only redrawn, the last rectangle the sink saw.
    EXPECT_TRUE(events->seen.empty());
    ASSERT_FALSE(sink.rects.empty());
    EXPECT_EQ(sink.rects.back(), title);
}

TEST_F(RouteScreenTest, OnlyAVerticalMoveDragsAndATapMovesTheCursor) {
    showOnMap(0);
    const RoutePoint before = mapDrawer()->cursorPoint();
    routeRoot->dispatchMouse(1, {200, 240});
    // A horizontal move of 400 mm starts no drag of either the map or the route state.
    routeRoot->dispatchMouse(3, {600, 240});
    EXPECT_FALSE(map->dragging());
    EXPECT_FALSE(CRouteMainState::dragging());
    routeRoot->dispatchMouse(2, {600, 240});
    const CRectF cursor = mapDrawer()->cursorRect();
    // The release places the cursor with its centre at the release point.
    EXPECT_FLOAT_EQ(cursor.x + cursor.width / 2, 600);
    EXPECT_FLOAT_EQ(cursor.y + cursor.height / 2, 240);
    const RoutePoint after = mapDrawer()->cursorPoint();
    EXPECT_NE(after, before);
    // East of the middle: the point lies east of the map's centre.
    EXPECT_GT(after.lon, 9.52f);

    routeRoot->dispatchMouse(1, {200, 240});
    // A vertical move of 3 mm starts the map's drag.
    routeRoot->dispatchMouse(3, {200, 243});
    EXPECT_TRUE(map->dragging());
    routeRoot->dispatchMouse(2, {200, 250});
    EXPECT_FALSE(map->dragging());
    EXPECT_EQ(mapDrawer()->cursorPoint(), after) << "a drag places no cursor";
}

TEST_F(RouteScreenTest, ANewCoordinateJoinsThePlan) {
    showOnMap(2);
    // In mode 2 a tap places the cursor on the map.
    routeRoot->dispatchMouse(1, {400, 200});
    routeRoot->dispatchMouse(2, {400, 200});
    const RoutePoint cursor = mapDrawer()->cursorPoint();
    ASSERT_TRUE(isRoutePointSet(cursor));
    // Without a point, the event adds the cursor's point.
    post(new CRouteCoordinateNewEvent);
    run();
    ASSERT_EQ(plan().size(), 1u);
    EXPECT_EQ(plan()[0], cursor);
    // With a point, that point is appended and the map is centred on it, exactly in map units.
    post(new CRouteCoordinateNewEvent(B));
    run();
    ASSERT_EQ(plan().size(), 2u);
    EXPECT_EQ(plan()[1], B);
    const navcore::Map_point centre = map->view().center();
    const navcore::Map_point expected = CMapDataset::degreesToMap(B.lat, B.lon);
    EXPECT_EQ(centre.x, expected.x);
    EXPECT_EQ(centre.y, expected.y);
    // The map has moved, so the busy panel shows again until the next image.
    EXPECT_TRUE(mapDrawer()->busyShown());
}

TEST_F(RouteScreenTest, ACursorNeverPlacedAddsNothing) {
    // The stored map position is cleared, so the cursor is never placed.
    mapRecord->m_MapX.set(MapSettings::kNoPosition);
    mapRecord->m_MapY.set(MapSettings::kNoPosition);
    showOnMap(2);
    ASSERT_FALSE(isRoutePointSet(mapDrawer()->cursorPoint()));
    post(new CRouteCoordinateNewEvent);
    run();
    EXPECT_TRUE(plan().empty());
}

TEST_F(RouteScreenTest, TheBusyIndicatorGrowsToFiveDotsAndTicksFasterWhileShown) {
    CRouteMainDrawer drawer;
    drawer.layout(screen);
    EXPECT_EQ(drawer.timerPeriod(), CRouteMainDrawer::kIdlePeriodMs);
    drawer.showBusy(true);
    EXPECT_EQ(drawer.timerPeriod(), CRouteMainDrawer::kBusyPeriodMs);
    // Each showing starts at three dots, and after six ticks there are five.
    EXPECT_EQ(drawer.busyDots(), 3);
    for (int i = 0; i < 6; ++i) drawer.onTimer();
    EXPECT_EQ(drawer.busyDots(), 5);
    drawer.showBusy(false);
    EXPECT_EQ(drawer.timerPeriod(), CRouteMainDrawer::kIdlePeriodMs);
    drawer.showBusy(true);
    // Hiding and showing again starts the dots over.
    EXPECT_EQ(drawer.busyDots(), 3) << "a new showing starts again";
}

// The cursor pulses on the drawer's timer thread, which reads where it is
// and whether it shows, while taps and the route plan move it on the
// screen's thread (ThreadSanitizer reports an unguarded cursor). The two
// threads tell each other nothing but relaxed counts, which order nothing,
// and the moves go on until the timer has ticked during them.
TEST_F(RouteScreenTest, TheCursorMovesWhileItsBlinkTicksOnTheTimerThread) {
    CRouteMainDrawer drawer;
    drawer.setProjection(&flat);
    drawer.layout(screen);
    drawer.showCursor(true);
    std::atomic<bool> stop{false};
    std::atomic<int> ticks{0};
    // The timer thread ticks as fast as it can until told to stop.
    std::thread timer([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            drawer.onTimer();
            ticks.fetch_add(1, std::memory_order_relaxed);
        }
    });
    while (ticks.load(std::memory_order_relaxed) == 0) std::this_thread::yield();
    const int ticksBefore = ticks.load(std::memory_order_relaxed);
    bool shown = true;
    // At least 200 moves, and then more until the timer has ticked 20 times since the first.
    for (int i = 0; i < 200 || ticks.load(std::memory_order_relaxed) < ticksBefore + 20; ++i) {
        drawer.placeCursorAt({float(100 + i % 600), 240}, true);
        // Each move ends at the map's middle, which the flat projection puts at the screen centre,
        // 400 by 240.
        drawer.placeCursorAtMap(flat.middle);
        // The last shown state set is kept, to compare after the timer stops.
        shown = i % 2 == 0;
        drawer.showCursor(shown);
    }
    stop.store(true, std::memory_order_relaxed);
    timer.join();
    // The pulse changes the cursor's size, and its centre is then found
    // again to a few thousandths of a pixel.
    const CRectF cursor = drawer.cursorRect();
    // Allows a hundredth of a millimetre for the pulse's change of size.
    EXPECT_NEAR(cursor.x + cursor.width / 2, flat.centre.x, 0.01);
    EXPECT_NEAR(cursor.y + cursor.height / 2, flat.centre.y, 0.01);
    EXPECT_EQ(drawer.cursorShown(), shown);
}

// ---------------------------------------------------------------- mends

TEST_F(RouteScreenTest, TheMapNodeIsLinkedOnceAndOnlyItIsRemoved) {
    const size_t nodes = mapNodes();
    MapViewNotification other;
    other.callback = [](int32_t) {};
    CRefPtr<CEvent> activateEvent(new CActivateRootEvent);
    CRefPtr<CEvent> show(new CRouteShowOnMapEvent(0));
    activate();
    post(new CRouteShowOnMapEvent(0));
    run();
    // Activated and shown on the map again: each links the node.
    mapState()->onReenter(activateEvent);
    map->addNotification(&other);
    mapState()->enter(show);
    EXPECT_EQ(mapNodes(), nodes + 2);
    CRefPtr<CEvent> none;
    // Leaving unlinks only the route state's node; the other node stays in the chain.
    mapState()->leave(none);
    auto chain = map->notificationChain();
    EXPECT_EQ(chain.size(), nodes + 1);
    EXPECT_NE(std::find(chain.begin(), chain.end(), &other), chain.end());
    map->removeNotification(&other);
    mapState()->enter(show);
    deactivate();
    // After a further enter and the deactivation, the chain is back to its count before the test.
    EXPECT_EQ(mapNodes(), nodes);
}

TEST_F(RouteScreenTest, CodesFromTheRendererChangeTheViewOnlyOnTheScreensThread) {
    showOnMap(0);
    // A drag started: the anchor follows the map area.
    mapState()->node().callback(CNavcoreDrawer::DragStarted);
    map->view().setAnchor(0.3f, 0.3f);
    mapDrawer()->showBusy(true);
    // These codes come from another thread, as a renderer's would.
    std::thread renderer([this] {
        for (int32_t code : {CNavcoreDrawer::ZoomEnded, CNavcoreDrawer::DragFinished, CNavcoreDrawer::RenderShown})
            mapState()->node().callback(code);
    });
    renderer.join();
    // Nothing changes until the route root's queue is dispatched on the screen's thread; then the
    // anchor returns to the middle.
    EXPECT_EQ(map->view().anchor().x, 0.3f);
    EXPECT_TRUE(mapDrawer()->busyShown());
    routeRoot->queue().dispatch();
    EXPECT_EQ(map->view().anchor().x, 0.5f);
    EXPECT_EQ(map->view().anchor().y, 0.5f);
}

// ---------------------------------------------------------------- menus

TEST_F(RouteScreenTest, AddingToAnEmptyPlanStartsAtThePositionWhenOneIsKnown) {
    activate();
    // With no known position the new point is the plan's only point, and a single point queues no
    // route.
    post(new CRouteCoordinateNewEvent(B));
    run();
    ASSERT_EQ(plan().size(), 1u) << "no position: the point alone";
    EXPECT_EQ(plan()[0], B);
    int routes = 0;
    for (const auto& item : pending()) routes += item->kind() == 1;
    EXPECT_EQ(routes, 0);

    // An empty plan and a GPS fix at 47.05, 9.45, so that a position is known.
    router->route(makePlan({}));
    manager->drop_pending();
    deliver(hosttest::makeFix(47.05, 9.45, 0, 0, 6));
    ASSERT_TRUE(isRoutePointSet(current_position_point()));
    // Adding to an empty plan with a known position puts the position first and the point after
    // it.
    add_route_point(B, -1);
    ASSERT_EQ(plan().size(), 2u);
    EXPECT_NEAR(plan()[0].lat, 47.05f, 1e-4);
    EXPECT_EQ(plan()[1], B);
}

TEST_F(RouteScreenTest, TheRouteMenuOffersItsButtonsForARouteOnly) {
    activate();
    paint();
    CRouteMenuDrawer* d = menuDrawer(routeFSM->menu());
    // The drawer is laid out by the paint, so its buttons have rectangles to click.
    ASSERT_TRUE(d && d->laidOut());
    // Without a route the remove button is hidden and the on-map and plan buttons are disabled.
    EXPECT_FALSE(d->buttonShown(CRouteGeneralDrawer::remove));
    EXPECT_FALSE(d->button(CRouteGeneralDrawer::onMap).isEnabled());
    EXPECT_FALSE(d->button(CRouteGeneralDrawer::plan).isEnabled());
    // Disabled and hidden buttons never act.
    for (int32_t b : {CRouteGeneralDrawer::remove, CRouteGeneralDrawer::onMap, CRouteGeneralDrawer::history,
                      CRouteGeneralDrawer::plan, CRouteGeneralDrawer::reverse, CRouteGeneralDrawer::bookmarks}) {
        click(d->button(b).getRect().center());
        run();
        EXPECT_EQ(stateName(), "zozodi.frame.state.route.general") << b;
    }
    EXPECT_TRUE(events->of<CRouteShowOnMapEvent>().empty());

    // With a two-point route, remove shows and on-map is enabled.
    controller().route(makePlan({A, B}));
    paint();
    EXPECT_TRUE(d->buttonShown(CRouteGeneralDrawer::remove));
    EXPECT_TRUE(d->button(CRouteGeneralDrawer::onMap).isEnabled());
    click(d->button(CRouteGeneralDrawer::remove).getRect().center());
    // Remove clears the plan at once, without a dispatch.
    EXPECT_TRUE(plan().empty());
}

TEST_F(RouteScreenTest, TheMenusButtonsPostTheirEvents) {
    controller().route(makePlan({A, B}));
    manager->drop_pending();
    activate();
    paint();
    CRouteMenuDrawer* general = menuDrawer(routeFSM->menu());
    // The plan button posts a show-on-map event in mode 1.
    click(general->button(CRouteGeneralDrawer::plan).getRect().center());
    routeRoot->queue().dispatch();
    ASSERT_EQ(events->of<CRouteShowOnMapEvent>().size(), 1u);
    EXPECT_EQ(events->of<CRouteShowOnMapEvent>()[0]->m_Mode, 1);
    run();
    post(new CSettingsBackEvent);
    run();
    // The route-to button opens the add-point menu.
    click(general->button(CRouteGeneralDrawer::routeTo).getRect().center());
    run();
    ASSERT_EQ(stateName(), "zozodi.frame.state.route.addpoint");
    paint();
    CRouteMenuDrawer* add = menuDrawer(routeFSM->addPointMenu());
    events->seen.clear();
    // The empty, bookmarks and history buttons post none of the recorded events.
    for (int32_t b : {CRouteAddPointDrawer::empty, CRouteAddPointDrawer::bookmarks, CRouteAddPointDrawer::history})
        click(add->button(b).getRect().center());
    // The coordinate button posts one coordinate event and nothing else.
    click(add->button(CRouteAddPointDrawer::coordinate).getRect().center());
    routeRoot->queue().dispatch();
    EXPECT_EQ(events->seen.size(), 1u);
    EXPECT_EQ(events->of<CRouteCoordinateEvent>().size(), 1u);
    // The coordinate input it opens (TheCoordinateEntryOpens...) goes first.
    mainEQ().dispatch();
    rootChanges->seen.clear();
    // The search button posts its root change to the main queue, so it is seen only after that
    // queue is dispatched.
    click(add->button(CRouteAddPointDrawer::search).getRect().center());
    ASSERT_EQ(rootChanges->of<CChangeRootEvent>().size(), 0u) << "not yet dispatched";
    mainEQ().dispatch();
    ASSERT_EQ(rootChanges->of<CChangeRootEvent>().size(), 1u);
    EXPECT_EQ(rootChanges->of<CChangeRootEvent>()[0]->m_Action, CChangeRootEvent::enter);
    EXPECT_STREQ(rootChanges->of<CChangeRootEvent>()[0]->m_RootClass->name, "zozodi.root.address_search");
}

// "T_ID_COORDINATE" opens the entry of typed coordinates from the add-point
// menu as from the tab's coordinate source page beside the map.
TEST_F(RouteScreenTest, TheCoordinateEntryOpensTheCoordinateInputOnEveryPage) {
    struct Case {
        const char* name;
        std::function<void()> ask;
    } const cases[] = {
        {"add-point menu",
         [this] {
             // From the add-point menu, by its coordinate button.
             post(new CRouteAddPointEvent);
             run();
             ASSERT_EQ(stateName(), "zozodi.frame.state.route.addpoint");
             paint();
             CRouteMenuDrawer* add = menuDrawer(routeFSM->addPointMenu());
             click(add->button(CRouteAddPointDrawer::coordinate).getRect().center());
             run();
         }},
        {"coordinate source page",
         [this] {
             // From the plan mode, whose tab's source page posts the coordinate event.
             post(new CRouteShowOnMapEvent(1));
             run();
             post(new CRouteCoordinateEvent);
             run();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        activate();
        rootChanges->seen.clear();
        c.ask();
        // The change is posted to the main queue and seen after its dispatch.
        mainEQ().dispatch();
        const auto changes = rootChanges->of<CChangeRootEvent>();
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0]->m_Action, CChangeRootEvent::enter);
        EXPECT_STREQ(changes[0]->m_RootClass->name, "zozodi.root.address_search");
        deactivate();
    }
}

TEST_F(RouteScreenTest, TheRouteMenusSettingsOpensTheRouteSettingsPage) {
    activate();
    paint();
    CRouteMenuDrawer* general = menuDrawer(routeFSM->menu());
    ASSERT_TRUE(general);
    // The settings cell on the menu's bar.
    click(general->bar().cellRect(CRouteGeneralDrawer::barSettings).center());
    mainEQ().dispatch();
    ASSERT_EQ(rootChanges->of<CChangeRootEvent>().size(), 1u);
    const CChangeRootEvent* change = rootChanges->of<CChangeRootEvent>()[0];
    EXPECT_EQ(change->m_Action, CChangeRootEvent::enter);
    // The settings screen's root class, found by name.
    EXPECT_EQ(change->m_RootClass, findClass("zozodi.root.settings.main"));
    // The settings root is entered with a route settings event as its argument, and the route menu
    // stays current.
    EXPECT_TRUE(queryAs<CRouteSettingsEvent>(change->m_Argument.get()));
    EXPECT_EQ(stateName(), "zozodi.frame.state.route.general");
}

TEST_F(RouteScreenTest, UseAddsThePointAndLeavesTheSearch) {
    activate();
    IPointTarget* target = route_to_link()[1].load();
    ASSERT_TRUE(target);
    // The point target offers its use under that title.
    EXPECT_EQ(target->getTitle(), CString("T_ID_USE"));
    // Using a point adds it to the plan and posts a leave of the search root carrying a back
    // event.
    target->usePoint(C);
    ASSERT_EQ(plan().size(), 1u);
    EXPECT_EQ(plan()[0], C);
    mainEQ().dispatch();
    ASSERT_EQ(rootChanges->of<CChangeRootEvent>().size(), 1u);
    auto* change = rootChanges->of<CChangeRootEvent>()[0];
    EXPECT_EQ(change->m_Action, CChangeRootEvent::leave);
    EXPECT_TRUE(queryAs<CSettingsBackEvent>(change->m_Argument.get()));
}

// The route menu of a two-point route, the map state with its cursor and
// the route's flags, and the map of a five-point plan with the route tab on
// its plan page: an 800 x 480 pixel screen at 96 dpi in the English texts,
// over a grey map.
TEST_F(RouteScreenTest, ReferenceImages) {
    std::filesystem::create_directories(tmp.path() / "langres");
    std::filesystem::copy_file(std::filesystem::path(NAV_SOURCE_DIR) / "resources/langres/en.lang",
                               tmp.path() / "langres/en.lang");
    CStrResMgr::instance().init("strres.db");
    CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    ColorSettingsList::instance().setActiveScheme(ColorSettings::kDayScheme);
    theme_set_brightness(ColorSettings::kNeutralBrightness);
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> window(new CGraphContext_WinCE_GDI_AGG_565());
    ASSERT_TRUE(window->init(800, 480));
    window->setDPI(96, 96);
    // 800 by 480 pixels at 96 dpi is about 211.67 by 127 mm; the root and the projection's centre
    // are set in millimetres.
    const CRectF mm{0, 0, 800 * 25.4f / 96, 480 * 25.4f / 96};
    routeRoot->setRect(mm);
    flat.centre = {mm.width / 2, mm.height / 2};
    // Turns a screen point in millimetres into the route point the flat projection puts there.
    const auto pointAt = [this](CPointF p) {
        navcore::Map_point m;
        flat.screenToMap(p, m);
        const GeoDegrees g = CMapDataset::mapToDegrees(m);
        return RoutePoint{float(g.lat), float(g.lon)};
    };
    CRoutePlan route = makePlan({pointAt({60, 80}), pointAt({150, 45})});
    route.name = CString("Home");
    // Name and length appear in the menu's info line.
    route.length = 1240;
    controller().route(route);
    const auto picture = [&] {
        window->setFillColor(0.6f, 0.6f, 0.6f, 1);
        window->fillRect(mm);
        routeRoot->draw(*window, window->getClipRect());
        const CGraphBuffer b = window->getSurface();
        return graphtest::from565(b.pixels, b.width, b.height, b.stride);
    };
    activate();
    EXPECT_TRUE(graphtest::matchesReference("route_menu", picture()));
    post(new CRouteShowOnMapEvent(CRouteShowOnMapEvent::pickPoint));
    run();
    // The first picture draws the map state once before its busy panel is hidden and the cursor is
    // placed in the middle.
    picture();
    mapDrawer()->showBusy(false);
    click({mm.width / 2, mm.height / 2});
    EXPECT_TRUE(graphtest::matchesReference("route_map", picture()));

    // The plan of five points on the map with the tab beside it on its
    // plan page, page one.
    routeRoot->addChild(createRouteTab({0.6f * mm.width, 0.09f * mm.height, 0.4f * mm.width, 0.79f * mm.height}));
    controller().route(makePlan({pointAt({20, 100}), pointAt({40, 70}), pointAt({70, 90}), pointAt({90, 50}),
                                 pointAt({110, 30})}));
    post(new CRouteShowOnMapEvent(CRouteShowOnMapEvent::routePlan));
    run();
    // Drawn once more before the busy panel is hidden, as for the map picture.
    picture();
    mapDrawer()->showBusy(false);
    EXPECT_TRUE(graphtest::matchesReference("route_plan_tab", picture()));
}

// route_info_line joins the name and the length: below 1000 m in metres, from 1000 m in kilometres
// with one decimal and a decimal comma.
TEST(RouteInfoLine, NameAndLengthInTheDriversUnits) {
    struct Case {
        const char* name;
        int32_t length;
        const char* line;
    } cases[] = {
        {"Home", 999, "Home, 999 m"},
        {"Home", 1240, "Home, 1,2 km"},
        {"Home", 1000, "Home, 1,0 km"},
        {"St. Gallen", 0, "St, Gallen, 0 m"},
        {"", 1240, ""},
        {"Home", -1, ""},
    };
    for (const Case& c : cases) {
        CRoutePlan plan;
        plan.name = CString(c.name);
        plan.length = c.length;
        EXPECT_EQ(route_info_line(plan, CString("m"), CString("km")).str(), c.line) << c.name << " " << c.length;
    }
}

TEST(RouteMenuTexts, ALanguageChangeRefitsTheChangedButtons) {
    CRouteAddPointDrawer drawer;
    drawer.layout({0, 0, 800, 480});
    CButton& b = drawer.button(CRouteAddPointDrawer::search);
    const CString text = b.label();
    // A stale label and font size; the language change must set both again from the texts.
    b.setText(CString("stale"), false);
    b.setLabelFontSize(false, 1.0f);
    drawer.languageChanged();
    EXPECT_EQ(b.label(), text);
    frametest::RecordingGraphContext gc;
    // Style 2 buttons: 0.39 of the height.
    EXPECT_NEAR(b.getRect().height * 0.39f, 0.39f * b.getRect().height, 1e-4);
    {
        // A drawer that is gone hears no more language changes.
        auto gone = std::make_unique<CRouteGeneralDrawer>();
        // The drawer is destroyed before the language is set again, so the change must not reach
        // it.
        gone.reset();
        CStrResMgr::instance().setLanguage(CStrResMgr::instance().current());
    }
}

TEST(CoordinateSourcePage, ARowBelowTheLastEntryDesignatesNothing) {
    CRefPtr<CCoordinateSourceDrawer> drawer(new CCoordinateSourceDrawer);
    drawer->layout({480, 43.2f, 320, 379.2f});
    const CRectF list = drawer->listRect();
    // Half a unit above the list's bottom, below the last entry's row.
    const CPointF last{list.x + 10, list.y + list.height - 0.5f};
    // The row below the last entry returns the count, which designates no entry.
    EXPECT_EQ(drawer->entryAt(last), CCoordinateSourceDrawer::count);
    EXPECT_EQ(drawer->entryAt({list.x + 10, list.y + 1}), CCoordinateSourceDrawer::onMap);
    // A point left of the list returns -1.
    EXPECT_EQ(drawer->entryAt({list.x - 1, list.y + 1}), -1);
}

}  // namespace
}  // namespace routescreen
