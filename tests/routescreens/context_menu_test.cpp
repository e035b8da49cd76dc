// The map's context menu and the routing context menu of the search and
// bookmark screens: which menu a cursor chooses, what each row does to the
// route, the enable switch and the bookmark row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <filesystem>

#include "graphics/support/surface_image.h"
#include "host/host_fixture.h"
#include "route/route_fixture.h"
#include "zozodi/api/CContextMenuEnableEvent.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CEventQueue.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/mapscreen/MapScreenEvents.h"
#include "zozodi/route/RouteController.h"
#include "zozodi/routescreens/CBaseCMState.h"
#include "zozodi/routescreens/CContextMenuDrawer.h"
#include "zozodi/routescreens/CContextMenuFSM.h"
#include "zozodi/routescreens/CRoutingContextMenuFSM.h"
#include "zozodi/routescreens/ContextMenuEvents.h"
#include "zozodi/routescreens/ContextMenuRoute.h"
#include "zozodi/routescreens/ContextMenuStates.h"
#include "zozodi/routescreens/ContextMenus.h"

namespace {

using namespace zozodi;
using routetest::makePlan;
using routetest::mapPointOf;

// Places around Vaduz, far enough apart that a cursor box covers one.
const RoutePoint A{47.10f, 9.50f}, B{47.20f, 9.60f}, C{47.30f, 9.50f}, D{47.40f, 9.60f};
// The map screen's menu on a 127 x 72 mm screen.
const CRectF kMenu{0, 10.8f, 24.13f, 50.4f};

// Square box of side 2 * half map units centred on the point's map position: with m = (1000, 2000)
// and half 200 it is {800, 1800, 400, 400}.
CCursorBox boxAt(RoutePoint p, int32_t half = 200) {
    const navcore::Map_point m = mapPointOf(p);
    return {m.x - half, m.y - half, 2 * half, 2 * half};
}

// Counts the events of one class that reach a queue.
struct Counter : CEventHandler {
    // Keeps every event it is handed, in order. Which classes arrive depends on the list given
    // when the handler is installed.
    std::vector<CRefPtr<CEvent>> seen;
    void handle(CRefPtr<CEvent>& event) override { seen.push_back(event); }
};

class ContextMenuTest : public routetest::RouterTest {
protected:
    void SetUp() override {
        RouterTest::SetUp();
        scoped = std::make_unique<ScopedRouteController>(controller());
        // The root runs on the router test's clock, so timed behaviour follows the fixture's time.
        root = CRefPtr<CRootFrame>(new CRootFrame(&RouterTest::testClock));
        const CClassInfo* watched[] = {&COnMapCursorEvent::classInfo(), &CSetBookmarkEvent::classInfo()};
        // Only cursor and bookmark events reach the counter, so cursorsSeen and the bookmark test
        // see nothing else.
        root->queue().installHandler(CRefPtr<CEventHandler>(events.get()), 2, watched);
    }
    void TearDown() override {
        // Clears the bookmark store so that the next test starts with no store. The frame is
        // released before its root.
        set_context_menu_bookmark_store(nullptr);
        frame = {};
        root = {};
        scoped.reset();
        RouterTest::TearDown();
    }
    void makeMapMenu() {
        frame = createContextMenu(kMenu);
        root->addChild(frame);
    }
    void makeRoutingMenu() {
        frame = createRoutingContextMenu(kMenu);
        root->addChild(frame);
    }
    // What the browse view sends for a tap: show the menu, then the cursor.
    void tap(const CCursorBox& box) {
        // The show request is posted first, so the menu is visible when the cursor arrives; a
        // single dispatch handles both.
        root->queue().post(CRefPtr<CEvent>(new CShowFrameEvent(frame->getFSM()->getClass(), true, true)));
        root->queue().post(CRefPtr<CEvent>(new COnMapCursorEvent(box)));
        root->queue().dispatch();
    }
    void setRoute(std::initializer_list<RoutePoint> points) {
        controller().route(makePlan(points));
        // Drops the calculation the new plan queued, so routesQueued afterwards counts only what a
        // click adds.
        manager->drop_pending();
    }
    std::string stateName() const {
        CFSMState* s = frame->getFSM()->currentState();
        // Empty when the machine has no current state.
        return s ? s->getClass()->name : "";
    }
    CBaseCMState* menuState() const { return queryAs<CBaseCMState>(frame->getFSM()->currentState()); }
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        CBaseCMState* s = menuState();
        CContextMenuDrawer* d = s ? s->menu() : nullptr;
        // Each row is named by its text key, so the checks do not depend on the loaded language.
        for (int32_t i = 0; d && i < d->rowCount(); ++i) out.push_back(d->row(i).text()->key.str());
        return out;
    }
    CPointF rowCentre(int32_t row) const { return menuState()->menu()->row(row).rect().center(); }
    void click(int32_t row) {
        // A press and release at the same point, as a finger tap on the row.
        root->dispatchMouse(1, rowCentre(row));
        root->dispatchMouse(2, rowCentre(row));
    }
    std::vector<RoutePoint> plan() const {
        const CRoutePlan p = router->routePlan();
        return std::vector<RoutePoint>(p.points.begin(), p.points.end());
    }
    int routesQueued() const {
        int n = 0;
        // Counts the manager's pending items of kind 1. Callers drop pending items first, so only
        // those queued by the click remain.
        for (const auto& item : pending()) n += item->kind() == 1;
        return n;
    }
    size_t cursorsSeen() const {
        size_t n = 0;
        // Only cursor events count, not the bookmark events the same handler receives.
        for (const auto& e : events->seen) n += queryAs<COnMapCursorEvent>(e.get()) != nullptr;
        return n;
    }
    static void expectPlan(const std::vector<RoutePoint>& got, const std::vector<RoutePoint>& want) {
        // Sizes are checked first, so unequal plans stop before indexing. Coordinates are compared
        // to 1e-4 degrees.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].lat, want[i].lat, 1e-4) << i;
            EXPECT_NEAR(got[i].lon, want[i].lon, 1e-4) << i;
        }
    }

    std::unique_ptr<ScopedRouteController> scoped;
    CRefPtr<CRootFrame> root;
    CRefPtr<CFrame> frame;
    CRefPtr<Counter> events{new Counter};
};

// Row keys of the no-route and the route menu; the route menu adds "add" and "delete" to the same
// two.
const std::vector<std::string> kNoRouteMenu = {"T_ID_ROUTE_FROM", "T_ID_ROUTE_TO"};
const std::vector<std::string> kRouteMenu = {"T_ID_ROUTE_FROM", "T_ID_ROUTE_TO", "T_ID_ROUTE_ADD", "T_ID_ROUTE_DELETE"};
const char* const kNoRouteState = "zozodi.fsmstate.framestate.basecm.pointnoroutenogps";
const char* const kRouteState = "zozodi.fsmstate.framestate.basecm.pointroutenogps";
const char* const kPointState = "zozodi.fsmstate.framestate.basecm.routepoint";

TEST_F(ContextMenuTest, CursorChoosesTheMenu) {
    makeMapMenu();
    EXPECT_FALSE(frame->isVisible());
    // Before any tap the menu is hidden and in initcm.
    EXPECT_EQ(stateName(), "zozodi.fsmstate.framestate.initcm");
    struct Case {
        const char* name;
        std::vector<RoutePoint> route;
        CCursorBox box;
        const char* state;
        std::vector<std::string> rows;
        int32_t index;
    } cases[] = {
        {"no route", {}, boxAt(A), kNoRouteState, kNoRouteMenu, -1},
        {"a lone point", {A}, boxAt(A), kNoRouteState, kNoRouteMenu, -1},
        {"beside a route", {A, B, C}, boxAt(D), kRouteState, kRouteMenu, -1},
        {"over the start", {A, B, C}, boxAt(A), kRouteState, kRouteMenu, -1},
        {"over the finish", {A, B, C}, boxAt(C), kRouteState, kRouteMenu, -1},
        {"over a via point", {A, B, C, D}, boxAt(C), kPointState, {"T_ID_DELETE"}, 2},
        // Two via points in one box: the lower index.
        {"over two via points", {A, B, B, D}, boxAt(B), kPointState, {"T_ID_DELETE"}, 1},
    };
    // Each case reroutes and taps afresh, so the state left by the previous case is replaced.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CRoutePlan p;
        for (const RoutePoint& point : k.route) p.points.pushBack(point);
        controller().route(p);
        manager->drop_pending();
        tap(k.box);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(stateName(), k.state);
        EXPECT_EQ(rows(), k.rows);
        // Only the via-point state has an index; the other cases skip this check.
        if (auto* point = queryAs<CRoutePointCMState>(menuState())) EXPECT_EQ(point->index(), k.index);
        // The menu starts below the bookmark row, rows a fifth of the frame.
        EXPECT_NEAR(menuState()->menu()->row(0).rect().y, kMenu.y + 0.2f * kMenu.height, 1e-4);
        // Rows are a fifth of the frame high: 0.2 * 50.4 = 10.08 mm, with the first row at 10.8 +
        // 10.08 = 20.88 mm.
        EXPECT_NEAR(menuState()->menu()->row(0).rect().height, 0.2f * kMenu.height, 1e-4);
    }
}

// The box at D covers neither A nor C. The fix flag alone picks the GPS or no-GPS event class, and
// the chosen event carries the cursor box.
TEST(ContextMenuChoice, WithAFixTheEventsDifferButNotTheMenus) {
    RoutePointArray none, route;
    route.pushBack(A);
    route.pushBack(C);
    const CCursorBox box = boxAt(D);
    EXPECT_TRUE(queryAs<CPointNoRouteGpsCMEvent>(choose_map_menu_event(box, none, true).get()));
    EXPECT_TRUE(queryAs<CPointNoRouteNoGpsCMEvent>(choose_map_menu_event(box, none, false).get()));
    EXPECT_TRUE(queryAs<CPointRouteGpsCMEvent>(choose_map_menu_event(box, route, true).get()));
    EXPECT_TRUE(queryAs<CPointRouteNoGpsCMEvent>(choose_map_menu_event(box, route, false).get()));
    const CRefPtr<CEvent> event = choose_map_menu_event(box, route, true);
    auto* chosen = queryAs<CBaseCMEvent>(event.get());
    EXPECT_EQ(chosen->m_Box.x, box.x);
    EXPECT_TRUE(chosen->isStateMachineEvent());
}

TEST_F(ContextMenuTest, RowsEditTheRoute) {
    makeMapMenu();
    // A fix makes the current position H, the point "to" puts before the destination when no start
    // exists.
    deliver(hosttest::makeFix(47.05, 9.45, 0, 0, 6));
    const GeoDegrees here = CMapDataset::mapToDegrees(host->currentPosition());
    // H is read back from the host's position rather than built from the fix's numbers, so it
    // matches what the controller uses.
    const RoutePoint H{float(here.lat), float(here.lon)};
    const RoutePoint P{47.25f, 9.56f};  // near the line from B to C
    struct Case {
        const char* name;
        std::vector<RoutePoint> route;
        CCursorBox box;
        int32_t row;
        std::vector<RoutePoint> after;
        int routes;
        const char* state;  // after the cursor came back
    } cases[] = {
        {"to, no points", {}, boxAt(D), 1, {H, D}, 1, kRouteState},
        {"from, no points", {}, boxAt(D), 0, {D}, 0, kNoRouteState},
        {"from on a route", {A, B}, boxAt(D), 0, {D, B}, 1, kRouteState},
        {"to on a route", {A, B}, boxAt(D), 1, {A, D}, 1, kRouteState},
        {"add on two points", {A, B}, boxAt(D), 2, {A, D, B}, 1, kPointState},
        {"add beside the second line", {A, B, C}, boxAt(P), 2, {A, B, P, C}, 1, kPointState},
        {"delete the route", {A, B, C}, boxAt(D), 3, {}, 0, kNoRouteState},
        {"delete a via point", {A, B, C, D}, boxAt(B), 0, {A, C, D}, 1, kRouteState},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CRoutePlan start;
        for (const RoutePoint& point : k.route) start.points.pushBack(point);
        controller().route(start);
        // Every case starts without a start flag, so "from" on an empty plan leaves only the
        // tapped place.
        controller().setHasStart(false);
        manager->drop_pending();
        tap(k.box);
        // Cleared after the tap, so only cursor events caused by the click are counted.
        events->seen.clear();
        click(k.row);
        // Releasing the button ends the frame's capture.
        EXPECT_FALSE(frame->isCapturing());
        expectPlan(plan(), k.after);
        EXPECT_EQ(routesQueued(), k.routes);
        manager->drop_pending();
        root->queue().dispatch();
        // A cursor is resent when the plan ends with two points, when the route was deleted (row
        // 3) or when the route had two points before. For "from, no points" the result {D} has one
        // point, the row is 0 and the route was empty, so none is expected; for "delete a via
        // point" the route had four points, so one is expected.
        EXPECT_EQ(cursorsSeen(), k.after.size() >= 2 || k.row == 3 || k.route.size() >= 2 ? 1u : 0u);
        // The resent cursor makes the menu choose again for the changed route.
        EXPECT_EQ(stateName(), k.state);
    }
}

TEST_F(ContextMenuTest, FromThenToAtAnotherPlaceRoutes) {
    makeMapMenu();
    tap(boxAt(A));
    events->seen.clear();
    click(0);
    expectPlan(plan(), {A});
    // "From" on an empty plan sets the start flag but queues no route and resends no cursor.
    EXPECT_TRUE(controller().hasStart());
    EXPECT_EQ(routesQueued(), 0);
    root->queue().dispatch();
    EXPECT_EQ(cursorsSeen(), 0u);
    tap(boxAt(B));
    // With one point, the menu at B is still the no-route menu.
    EXPECT_EQ(stateName(), kNoRouteState);
    click(1);
    expectPlan(plan(), {A, B});
    EXPECT_EQ(routesQueued(), 1);
    // A lone destination (no start): route from puts the start before it.
    controller().route(makePlan({C}));
    controller().setHasStart(false);
    tap(boxAt(A));
    click(0);
    expectPlan(plan(), {A, C});
}

TEST_F(ContextMenuTest, PressMovedOffTheRowsRunsNothing) {
    makeMapMenu();
    setRoute({A, B});
    tap(boxAt(D));
    root->dispatchMouse(1, rowCentre(2));
    EXPECT_TRUE(frame->isCapturing());
    // The press highlights row 2 and captures the mouse to the frame.
    EXPECT_EQ(menuState()->menu()->highlighted(), 2);
    // Beyond the menu's right and bottom edges: (24.13 + 5, 61.2 + 5).
    const CPointF off{kMenu.x + kMenu.width + 5, kMenu.y + kMenu.height + 5};
    root->dispatchMouse(3, off);
    // Moving off the rows clears the highlight while capture continues.
    EXPECT_EQ(menuState()->menu()->highlighted(), -1);
    root->dispatchMouse(2, off);
    EXPECT_FALSE(frame->isCapturing());
    // Releasing off the rows ends the capture and runs no row, so the plan and the queue are
    // unchanged.
    EXPECT_FALSE(root->captureFrame());
    expectPlan(plan(), {A, B});
    EXPECT_EQ(routesQueued(), 0);
    // Released elsewhere without a move: no highlight is left behind.
    root->dispatchMouse(1, rowCentre(1));
    root->dispatchMouse(2, off);
    EXPECT_EQ(menuState()->menu()->highlighted(), -1);
    EXPECT_FALSE(root->captureFrame());
    expectPlan(plan(), {A, B});
}

TEST_F(ContextMenuTest, RouteRemovedElsewhereMakesTheRowChooseAgain) {
    makeMapMenu();
    for (int32_t row : {0, 1, 2}) {
        SCOPED_TRACE(row);
        setRoute({A, B, C, D});
        tap(boxAt(C));
        if (row == 0) ASSERT_EQ(stateName(), kPointState);
        // A is the route's start, so the second tap gives the route menu with rows 1 and 2.
        if (row != 0) tap(boxAt(A));
        // Another screen removes the route meanwhile.
        controller().queueRemoveRoute();
        manager->drop_pending();
        events->seen.clear();
        click(row == 0 ? 0 : row);
        EXPECT_TRUE(plan().empty());
        EXPECT_EQ(routesQueued(), 0);
        root->queue().dispatch();
        // With the route gone, the click resends one cursor and the menu falls back to the
        // no-route state.
        EXPECT_EQ(cursorsSeen(), 1u);
        EXPECT_EQ(stateName(), kNoRouteState);
    }
}

TEST_F(ContextMenuTest, DisabledMenuHidesAndIgnoresCursors) {
    makeMapMenu();
    tap(boxAt(A));
    ASSERT_TRUE(frame->isVisible());
    // An enable event with 0 hides the menu and resets its machine.
    root->queue().post(CRefPtr<CEvent>(new CContextMenuEnableEvent(0)));
    root->queue().dispatch();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(stateName(), "zozodi.fsmstate.framestate.initcm");
    // While disabled, a tap's show request and cursor leave it hidden in initcm.
    tap(boxAt(A));
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(stateName(), "zozodi.fsmstate.framestate.initcm");
    // Built by name, as the remote control does, it enables.
    CRefPtr<CEvent> enable;
    // The event built by class name with no arguments enables the menu.
    assignCast(enable, findClass("zozodi.event.contextmenuenable")->createInstance());
    root->queue().post(enable);
    // The tap's dispatch handles the enable event first, then the show request and the cursor.
    tap(boxAt(A));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(stateName(), kNoRouteState);
    // A hide request goes back to initcm.
    root->queue().post(CRefPtr<CEvent>(new CShowFrameEvent(frame->getFSM()->getClass(), false, true)));
    root->queue().dispatch();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(stateName(), "zozodi.fsmstate.framestate.initcm");
}

TEST_F(ContextMenuTest, BookmarkRowOnlyWithAStore) {
    makeMapMenu();
    // The bookmark row is the frame's own one-row drawer, a fifth of the frame high at its top,
    // above the menu rows.
    auto* bookmark = queryAs<CContextMenuDrawer>(frame->getOwnDrawer().get());
    ASSERT_TRUE(bookmark);
    EXPECT_EQ(bookmark->row(0).text()->key.str(), "T_ID_ADD_BOOKMARK");
    EXPECT_NEAR(bookmark->row(0).rect().y, kMenu.y, 1e-4);
    EXPECT_NEAR(bookmark->row(0).rect().height, 0.2f * kMenu.height, 1e-4);
    // The no-route menu, the route menu and the via-point menu alike.
    tap(boxAt(D));
    ASSERT_EQ(stateName(), kNoRouteState);
    // Without a store the row stays inactive in every menu state.
    EXPECT_FALSE(bookmark->isActive());
    setRoute({A, B, C, D});
    for (const CCursorBox& box : {boxAt(D), boxAt(B)}) {
        tap(box);
        EXPECT_FALSE(bookmark->isActive()) << stateName();
    }
    std::vector<std::pair<std::string, RoutePoint>> stored;
    // The store records the name and the place and reports success.
    set_context_menu_bookmark_store([&](const CString& name, RoutePoint place) {
        stored.push_back({name.str(), place});
        return true;
    });
    setRoute({});
    tap(boxAt(D));
    ASSERT_EQ(stateName(), kNoRouteState);
    EXPECT_TRUE(bookmark->isActive());
    setRoute({A, B, C, D});
    for (const CCursorBox& box : {boxAt(D), boxAt(B), boxAt(C)}) {
        tap(box);
        EXPECT_TRUE(bookmark->isActive()) << stateName();
    }
    root->dispatchMouse(1, bookmark->row(0).rect().center());
    root->dispatchMouse(2, bookmark->row(0).rect().center());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_NEAR(stored[0].second.lat, C.lat, 1e-4);
    // 19 characters: "dd/mm/yyyy hh:mm:ss", the format ContextMenuBookmarkName checks.
    EXPECT_EQ(stored[0].first.size(), 19u);
    // After storing, the row goes inactive while the via-point menu stays and no capture remains.
    EXPECT_FALSE(bookmark->isActive());
    EXPECT_EQ(stateName(), kPointState);
    EXPECT_FALSE(root->captureFrame());
    events->seen.clear();
    // The bookmark event posted by the row arrives with the place's coordinates; no cursor is
    // resent.
    root->queue().dispatch();
    ASSERT_EQ(events->seen.size(), 1u);
    auto* star = queryAs<CSetBookmarkEvent>(events->seen[0].get());
    ASSERT_TRUE(star);
    EXPECT_NEAR(star->m_Lat, C.lat, 1e-4);
    EXPECT_NEAR(star->m_Lon, C.lon, 1e-4);
    // Back to initcm the row goes.
    root->queue().post(CRefPtr<CEvent>(new CShowFrameEvent(frame->getFSM()->getClass(), false, true)));
    // The hide is dispatched together with the tap, which shows the menu again with an active row.
    tap(boxAt(D));
    EXPECT_TRUE(bookmark->isActive());
    root->queue().post(CRefPtr<CEvent>(new CShowFrameEvent(frame->getFSM()->getClass(), false, true)));
    root->queue().dispatch();
    // A hide request on its own makes the row inactive.
    EXPECT_FALSE(bookmark->isActive());
}

// The route menu beside a route over a grey map in the English texts,
// with the bookmark row above it and "Add to route" pressed.
TEST_F(ContextMenuTest, MenuImage) {
    // Uses the English texts from the source tree, copied into the fixture's temporary folder.
    std::filesystem::create_directories(tmp.path() / "langres");
    std::filesystem::copy_file(std::filesystem::path(NAV_SOURCE_DIR) / "resources/langres/en.lang",
                               tmp.path() / "langres/en.lang");
    CStrResMgr::instance().init("strres.db");
    CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    ColorSettingsList::instance().setActiveScheme(ColorSettings::kDayScheme);
    theme_set_brightness(ColorSettings::kNeutralBrightness);
    set_context_menu_bookmark_store([](const CString&, RoutePoint) { return true; });
    // 480 x 272 pixels at 96 DPI are 127 x 72 mm (480 / 96 * 25.4 = 127), the screen kMenu is laid
    // out for.
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> window(new CGraphContext_WinCE_GDI_AGG_565());
    ASSERT_TRUE(window->init(480, 272));
    window->setDPI(96, 96);
    makeMapMenu();
    setRoute({A, B});
    tap(boxAt(D));
    // Pressed and not yet released, so row 2 is drawn highlighted.
    root->dispatchMouse(1, rowCentre(2));
    window->setFillColor(0.6f, 0.6f, 0.6f, 1);
    window->fillRect({0, 0, 127, 72});
    frame->draw(*window, window->getClipRect());
    // Released at x 100, right of the menu's 24.13 mm edge, after drawing, so no row runs.
    root->dispatchMouse(2, {100, 70});
    const CGraphBuffer s = window->getSurface();
    EXPECT_TRUE(graphtest::matchesReference("context_menu", graphtest::from565(s.pixels, s.width, s.height, s.stride)));
}

TEST(ContextMenuBookmarkName, DayMonthFourDigitYearAndTime) {
    CDateTime t;
    t.set(2012, 2, 1, 9, 5, 3);
    // Day first: set(2012, 2, 1, ...) reads "01/02/2012".
    EXPECT_EQ(context_menu_bookmark_name(t).str(), "01/02/2012 09:05:03");
}

// ---- the routing menu

class RoutingContextMenuTest : public ContextMenuTest {
protected:
    void SetUp() override {
        ContextMenuTest::SetUp();
        const CClassInfo* changes[] = {&CChangeRootEvent::classInfo()};
        // Watches root changes on the main queue. Events produced during setup are dispatched and
        // then cleared so they are not counted.
        installMainHandler(CRefPtr<CEventHandler>(rootChanges.get()), 1, changes);
        mainEQ().dispatch();
        rootChanges->seen.clear();
    }
    void TearDown() override {
        mainEQ().uninstallHandler(CRefPtr<CEventHandler>(rootChanges.get()), 0, nullptr);
        ContextMenuTest::TearDown();
    }
    // Dispatches the main queue, counts the unwind actions among the recorded root changes and
    // clears them, so each call counts only what came since the last one.
    int unwinds() {
        mainEQ().dispatch();
        int n = 0;
        for (const auto& e : rootChanges->seen)
            n += queryAs<CChangeRootEvent>(e.get())->m_Action == CChangeRootEvent::unwind;
        rootChanges->seen.clear();
        return n;
    }
    CRefPtr<Counter> rootChanges{new Counter};
};

TEST_F(RoutingContextMenuTest, RowsRouteAndLeaveTheScreen) {
    makeRoutingMenu();
    // The routing menu has no bookmark row.
    EXPECT_FALSE(frame->getOwnDrawer());
    deliver(hosttest::makeFix(47.05, 9.45, 0, 0, 6));
    const GeoDegrees here = CMapDataset::mapToDegrees(host->currentPosition());
    const RoutePoint H{float(here.lat), float(here.lon)};
    tap(boxAt(D));
    EXPECT_EQ(stateName(), "zozodi.state.basecm.noroutenogps");
    EXPECT_EQ(rows(), kNoRouteMenu);
    click(1);
    expectPlan(plan(), {H, D});
    // Routing from this menu unwinds the screen once.
    EXPECT_EQ(unwinds(), 1);
    root->queue().dispatch();
    EXPECT_EQ(cursorsSeen(), 1u);  // only the tap's own

    // Back on the screen later, with a route: three rows.
    root->queue().post(CRefPtr<CEvent>(new CDeactivateRootEvent()));
    // Leaving the screen resets the machine to initcm, so the next cursor chooses anew.
    root->queue().dispatch();
    EXPECT_EQ(stateName(), "zozodi.state.initcm");
    setRoute({A, B});
    tap(boxAt(D));
    EXPECT_EQ(stateName(), "zozodi.state.basecm.routenogps");
    // With a route the routing menu has no delete row.
    EXPECT_EQ(rows(), (std::vector<std::string>{"T_ID_ROUTE_FROM", "T_ID_ROUTE_TO", "T_ID_ROUTE_ADD"}));
    click(2);
    // "Add" inserts D between A and B.
    expectPlan(plan(), {A, D, B});
    EXPECT_EQ(unwinds(), 1);
}

// A box of zero width leaves every row without effect: no plan change and no unwind.
TEST_F(RoutingContextMenuTest, BoxWithoutWidthDoesNothing) {
    makeRoutingMenu();
    CCursorBox flat = boxAt(D);
    flat.w = 0;
    tap(flat);
    for (int32_t row : {0, 1}) click(row);
    EXPECT_TRUE(plan().empty());
    EXPECT_EQ(unwinds(), 0);
    setRoute({A, B});
    root->queue().post(CRefPtr<CEvent>(new CDeactivateRootEvent()));
    // The deactivation posted above is dispatched with this tap, so the route menu is chosen
    // before its three rows are clicked.
    tap(flat);
    for (int32_t row : {0, 1, 2}) click(row);
    expectPlan(plan(), {A, B});
    EXPECT_EQ(unwinds(), 0);
}

TEST_F(RoutingContextMenuTest, FirstCursorChoosesUntilTheScreenIsLeft) {
    makeRoutingMenu();
    tap(boxAt(D));
    EXPECT_EQ(stateName(), "zozodi.state.basecm.noroutenogps");
    setRoute({A, B});
    tap(boxAt(C));
    // The second cursor changes the box but not the chosen state.
    EXPECT_EQ(stateName(), "zozodi.state.basecm.noroutenogps");
    EXPECT_EQ(menuState()->box().x, boxAt(C).x);
    root->queue().post(CRefPtr<CEvent>(new CDeactivateRootEvent()));
    // After leaving the screen the next cursor chooses again, now seeing the route.
    tap(boxAt(C));
    EXPECT_EQ(stateName(), "zozodi.state.basecm.routenogps");
}

}  // namespace
