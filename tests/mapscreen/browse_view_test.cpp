// Browse mode of the map screen over the demo town, with the root queue's
// clock in the test's hands and the position handed in by the test:
// entering by a drag or a tap, the pointer (taps, drags, the back button,
// the compass), the automatic return and what postpones it, the blinking
// cursor, the bookmark star, the position question, suspend and resume,
// the map drawer's notifications and the drawing.
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#include "mapscreen/map_root_parts.h"
#include "mapscreen/mapscreen_fixture.h"
#include "mapscreen/render_gate.h"
#include "zozodi/framework/AnimationEvents.h"
#include "zozodi/framework/CHideEmergingMapPanelsEvent.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/mapscreen/CAutoSwitchBrowse2DState.h"
#include "zozodi/mapscreen/CNavcoreDrawer.h"
#include "zozodi/mapscreen/CNavcoreFSM.h"
#include "zozodi/mapscreen/CNavcoreRoot.h"
#include "zozodi/mapscreen/MapScreenStates.h"
#include "zozodi/mapscreen/MapViewProjection.h"
#include "zozodi/mapscreen/NavViewSettings.h"
#include "zozodi/route/COnMapCursorEvent.h"
#include "zozodi/route/CRouterMain.h"

namespace mapscreentest {
namespace {

// The clock every queue reads through testClock. SetUp resets it to 100000, and after() moves it
// forward.
std::atomic<int64_t> g_now{100000};
int64_t testClock() { return g_now.load(); }

// Degrees to radians. Lat and lon are stored in degrees and converted for navcore.
constexpr double radians = M_PI / 180;
using Item = CMapMode2DDrawer::Item;

// Records, in arrival order, each menu show or hide flag and each cursor box. The tests compare
// these whole sequences.
struct ShowFrames : CEventHandler {
    void handle(CRefPtr<CEvent>& event) override {
        if (auto* e = queryAs<CShowFrameEvent>(event.get())) shows.push_back(e->m_Show);
        if (auto* e = queryAs<COnMapCursorEvent>(event.get())) boxes.push_back(e->m_Box);
    }
    std::vector<bool> shows;
    std::vector<CCursorBox> boxes;
};

class BrowseTest : public MapCommandsTest, protected MapRootParts {
protected:
    // The base SetUp runs first, and the clock is reset before the map root is built from these
    // options.
    void SetUp() override {
        MapCommandsTest::SetUp();
        g_now = 100000;
        Options s;
        s.profile = TownWorld::get().profile.get();
        s.schemes = schemes;
        s.clock = &testClock;
        s.rect = rect;
        s.position = navcore::geo_to_map_point(townLon * radians, townLat * radians);
        // Wake-ups counted, not rendered, until a test opens the map.
        s.mapOpen = [this] { return mapOpen.load(); };
        // Each callback reads its atomic on every call, so a test can switch the provider or the
        // fix accuracy between steps. Accuracy −1 is used as "no fix".
        s.locationRunning = [this] { return running.load(); };
        s.fix = [this] {
            CLocationFix f;
            f.horizontalAccuracy = accuracy.load();
            return f;
        };
        buildMapRoot(s);
        // Only these two event classes reach the recorder; the 2 is their count.
        const CClassInfo* show[] = {&CShowFrameEvent::classInfo(), &COnMapCursorEvent::classInfo()};
        root->queue().installHandler(shows, 2, show);
    }
    void TearDown() override {
        tearDownMapRoot();
        MapCommandsTest::TearDown();
    }

    // Null whenever the current frame state is not the browse state, so tests use it as "is browse
    // mode on".
    CAutoSwitchBrowse2DState* browse() { return queryAs<CAutoSwitchBrowse2DState>(fsm->currentFrameState()); }
    CMapMode2DDrawer& drawer() { return *browse()->browseDrawer(); }
    // Advances the clock and dispatches what came due.
    void after(int64_t ms) {
        // The clock moves before dispatching, so timers that fall due at the new time fire in this
        // call.
        g_now += ms;
        dispatch();
    }
    // Entering at (−1, −1) with drag false enters browse mode with no cursor and no menu, as the
    // anchor test shows.
    void enter(float x, float y, bool drag) {
        CRefPtr<CToggleAutoSwitchMapEvent> e(new CToggleAutoSwitchMapEvent);
        e->m_X = x;
        e->m_Y = y;
        e->m_bDrag = drag;
        root->queue().post(CRefPtr<CEvent>(e.get()));
        dispatch();
        // A failure here returns only from this helper; the calling test goes on.
        ASSERT_TRUE(browse());
        // The first paint lays the items out and makes them hittable.
        drawer().draw(rect, gc);
    }
    // Pointer code 1 is a press, 2 a release and 3 a move, as these tests use them.
    void tap(CPointF p) {
        root->dispatchMouse(1, p);
        root->dispatchMouse(2, p);
        dispatch();
    }
    CPointF centre(const CRectF& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
    CPointF screenOf(navcore::Map_point m) {
        CRenderViewProjection view(map->view());
        // The −1000 starting value makes a failed conversion obvious in the results as well as in
        // the EXPECT.
        CPointF p{-1000, -1000};
        EXPECT_TRUE(view.mapToScreen(m, p));
        return p;
    }

    const CRectF rect{0, 0, 800, 480};
    CRefPtr<ShowFrames> shows{new ShowFrames};
    std::atomic<bool> running{true};
    std::atomic<bool> mapOpen{false};  // read by "Renderer"
    std::atomic<double> accuracy{5.0};
};

TEST_F(BrowseTest, EnteringByADragGoesOnWithTheSameDrag) {
    root->captureInput();  // the navigation state took the pointer at the press
    enter(300, 200, true);
    EXPECT_TRUE(map->dragging());
    const CRectF before = drawer().markerRect();
    // The marker follows the 0.5-pixel move exactly, since the drag entry leaves no tap square to
    // leave first.
    root->dispatchMouse(3, {300.5f, 200.5f});  // within the tap square: the drag is already on
    EXPECT_FLOAT_EQ(drawer().markerRect().x - before.x, 0.5f);
    EXPECT_FLOAT_EQ(drawer().markerRect().y - before.y, 0.5f);
    root->dispatchMouse(2, {300.5f, 200.5f});
    dispatch();
    // A release that ends a drag places no cursor and so sends no menu show event.
    EXPECT_FALSE(map->dragging());
    EXPECT_FALSE(browse()->cursorShown());
    EXPECT_TRUE(shows->shows.empty());
}

TEST_F(BrowseTest, EnteringByATapPlacesTheCursorAndOpensTheMenu) {
    const struct Row {
        CPointF tap;
    } rows[] = {{{400, 240}}, {{120, 80}}, {{700, 400}}};
    int width = 0;
    for (const Row& row : rows) {
        enter(row.tap.x, row.tap.y, false);
        const CRectF c = drawer().cursorRect();
        // The cursor is drawn 10 pixels wide and centred on the tap.
        EXPECT_FLOAT_EQ(c.width, 10.0f);
        EXPECT_FLOAT_EQ(centre(c).x, row.tap.x);
        EXPECT_FLOAT_EQ(centre(c).y, row.tap.y);
        EXPECT_TRUE(drawer().m_bCursorVisible);
        // The map under the cursor's inner half: a 5 mm square around the tap.
        const CCursorBox& m = browse()->cursorMapRect();
        ASSERT_FALSE(shows->boxes.empty());
        const CCursorBox& sent = shows->boxes.back();
        // The box sent in the cursor event is the state's own cursor map rectangle.
        EXPECT_TRUE(sent.x == m.x && sent.y == m.y && sent.w == m.w && sent.h == m.h);
        ASSERT_GT(m.w, 0);
        EXPECT_NEAR(m.w, m.h, 1);
        // The first row only records the width. Later rows must match it within 1, so the box size
        // does not depend on where the tap fell.
        if (width) {
            EXPECT_NEAR(m.w, width, 1);
        }
        width = m.w;
        const CPointF middle = screenOf({m.x + m.w / 2, m.y + m.h / 2});
        // Whole pixels of a millimetre each.
        EXPECT_NEAR(middle.x, row.tap.x, 1.01f);
        EXPECT_NEAR(middle.y, row.tap.y, 1.01f);
        const CPointF corner = screenOf({m.x, m.y});
        // With one pixel per millimetre, the 5 mm box puts its corner 5 / 2 = 2.5 pixels from the
        // tap.
        EXPECT_NEAR(std::fabs(corner.x - row.tap.x), 2.5f, 1.01f);
        // The cursor's place in degrees.
        CRenderViewProjection view(map->view());
        navcore::Map_point under;
        ASSERT_TRUE(view.screenToMap(row.tap, under));
        const GeoPointF geo = map_to_geo(under);
        // The drawer keeps the cursor position in degrees: the map point under the tap, turned
        // into geo radians and divided by `radians`.
        EXPECT_NEAR(drawer().m_CursorLat, geo.lat / radians, 1e-5);
        EXPECT_NEAR(drawer().m_CursorLon, geo.lon / radians, 1e-5);
        // Back to navigation for the next row.
        tap(centre(drawer().itemRect(Item::kBackButton)));
        ASSERT_FALSE(browse());
    }
    // Each entry showed the menu, each return hid it.
    EXPECT_EQ(shows->shows, (std::vector<bool>{true, false, true, false, true, false}));
}

TEST_F(BrowseTest, TheViewAnchorIsTheMiddleWhileBrowsing) {
    // Entering at (−1, −1) shows no cursor and no menu, yet the view anchor still moves to the
    // middle.
    enter(-1, -1, false);
    EXPECT_FLOAT_EQ(map->view().anchor().x, 0.5f);
    EXPECT_FLOAT_EQ(map->view().anchor().y, 0.5f);
    EXPECT_FALSE(drawer().m_bCursorVisible);
    EXPECT_TRUE(shows->shows.empty());
    tap(centre(drawer().itemRect(Item::kBackButton)));
    ASSERT_FALSE(browse());
    // The navigation view takes its own anchor again.
    EXPECT_FLOAT_EQ(map->view().anchor().y, anchor(Nav2Dsettings()).y);
}

TEST_F(BrowseTest, TheAutomaticReturnNeedsAFixAndWaitsFiftySecondsAfterTheLastActivity) {
    // Without a fix browse mode stays.
    accuracy = -1;
    enter(-1, -1, false);
    after(600000);
    EXPECT_TRUE(browse());
    // The first fix arms it: from the dispatch of the main queue on.
    accuracy = 5;
    // The notice arrives on another thread, and dispatching the root queue does not act on it;
    // only the main queue's dispatch arms the return.
    std::thread gps([this] { browse()->onMapDatasetEvent(2); });
    gps.join();
    after(100000);
    EXPECT_TRUE(browse()) << "the notice waits for the main queue";
    mainQueue.dispatch();
    // The return fires exactly kReturnDelayMs after the arming dispatch: one millisecond short it
    // is still browsing.
    after(CAutoSwitchBrowse2DState::kReturnDelayMs - 1);
    EXPECT_TRUE(browse());
    after(1);
    EXPECT_FALSE(browse());

    // With a fix from the start; a press and a position update postpone it.
    enter(-1, -1, false);
    after(30000);
    tap({50, 50});
    after(30000);
    std::thread gps2([this] { browse()->onMapDatasetEvent(2); });
    gps2.join();
    // The post time of the queued return event. It must stay the same while the GPS notice waits
    // for the main queue.
    const uint64_t stamp = toggle_nav_mode_event()->m_PostTime;
    after(10000);
    EXPECT_EQ(toggle_nav_mode_event()->m_PostTime, stamp) << "only the main thread moves the return";
    mainQueue.dispatch();  // 70 s in: 50 s from here
    after(CAutoSwitchBrowse2DState::kReturnDelayMs - 1);
    EXPECT_TRUE(browse());
    after(1);
    EXPECT_FALSE(browse());
    // A position without accuracy postpones nothing.
    enter(-1, -1, false);
    after(40000);
    accuracy = 0;
    // Accuracy 0 does not count as a fix update here. The return stays at 40 + 10 = 50 s after
    // entry.
    browse()->onMapDatasetEvent(2);
    mainQueue.dispatch();
    after(10000);
    EXPECT_FALSE(browse());
}

// The drive goes on while the driver browses: each position the engine
// host reports (on its GPS thread) moves the marker on the browsed map,
// which itself stays where the driver put it.
TEST_F(BrowseTest, TheMarkerMovesWithThePositionsTheHostReports) {
    // Starts without a cursor; `position` is the point the host reports, set up by the fixture.
    enter(-1, -1, false);
    const navcore::Map_point start = position;
    const CPointF at = centre(drawer().markerRect());
    const navcore::Map_point browsed = map->view().center();
    EXPECT_NEAR(at.x, screenOf(start).x, 0.01);
    // Moves the reported position 2000 map units along x, which must move the marker more than a
    // pixel to the right.
    position = {start.x + 2000, start.y};
    // The host reports from a thread of its own. The marker moves only once the main queue is
    // dispatched.
    std::thread gps([] { CMapDataset::instance().notifyListeners(IMapDatasetListener::PositionChanged); });
    gps.join();
    mainQueue.dispatch();
    const CPointF moved = centre(drawer().markerRect());
    EXPECT_NEAR(moved.x, screenOf(position).x, 0.01);
    EXPECT_NEAR(moved.y, screenOf(position).y, 0.01);
    EXPECT_GT(moved.x, at.x + 1);
    EXPECT_EQ(map->view().center(), browsed) << "the view does not follow";
}

TEST_F(BrowseTest, TheBackButtonReturnsAtOnceWithAndWithoutAFix) {
    for (double a : {5.0, -1.0}) {
        accuracy = a;
        enter(-1, -1, false);
        const CPointF back = centre(drawer().itemRect(Item::kBackButton));
        root->dispatchMouse(1, back);
        // The press alone marks the back button pressed; the release then leaves browse mode.
        EXPECT_EQ(drawer().m_PressedItem, Item::kBackButton);
        root->dispatchMouse(2, back);
        dispatch();
        EXPECT_FALSE(browse()) << a;
        after(CAutoSwitchBrowse2DState::kReturnDelayMs);  // nothing left queued to toggle again
        EXPECT_FALSE(browse()) << a;
    }
}

TEST_F(BrowseTest, ATapPlacesTheCursorAndAMoveBeyondTheSquareDragsTheMap) {
    enter(-1, -1, false);
    const struct Row {
        CPointF to;
        bool drags;
    } rows[] = {{{301.4f, 198.6f}, false}, {{301.6f, 200}, true}, {{300, 198.4f}, true}};
    for (const Row& row : rows) {
        const CRectF marker = drawer().markerRect();
        const uint64_t wakes = map->view().wakeCount();
        root->dispatchMouse(1, {300, 200});
        root->dispatchMouse(3, row.to);
        if (row.drags) {
            // Once dragging, the marker has moved by the pointer's whole travel from the press,
            // the first 1.6 pixels included.
            EXPECT_FLOAT_EQ(drawer().markerRect().x - marker.x, row.to.x - 300);
            EXPECT_FLOAT_EQ(drawer().markerRect().y - marker.y, row.to.y - 200);
        } else {
            EXPECT_FLOAT_EQ(drawer().markerRect().x, marker.x);
        }
        root->dispatchMouse(2, row.to);
        dispatch();
        // A drag is committed by a render (which shows it), a tap is over.
        if (row.drags)
            EXPECT_GT(map->view().wakeCount(), wakes);
        else
            EXPECT_FALSE(map->dragging());
        // A tap shows the cursor at the press point, not at the release point.
        EXPECT_EQ(drawer().m_bCursorVisible, !row.drags) << row.to.x;
        if (!row.drags) {
            EXPECT_FLOAT_EQ(centre(drawer().cursorRect()).x, 300);  // at the press
        }
        // Hide it again for the next row.
        root->queue().post(suspend_root_activity_event());
        dispatch();
        EXPECT_FALSE(drawer().m_bCursorVisible);
        // A render and its RenderShown notice put the marker back on the new image, as the compass
        // test shows, so the next row starts from a marker at rest.
        map->view().doRender(-1);
        browse()->onMapView(CNavcoreDrawer::RenderShown);
    }
}

TEST_F(BrowseTest, TheCompassTogglesTheOrientationAndTheMarkerWaitsForTheImage) {
    enter(-1, -1, false);
    ASSERT_TRUE(drawer().hittable(Item::kCompass));
    const CRectF marker = drawer().markerRect();
    drawer().moveMarker(20, 0);  // as a drag left it
    const CPointF c = centre(drawer().itemRect(Item::kCompass));
    root->dispatchMouse(1, c);
    root->dispatchMouse(2, c);
    dispatch();
    // The tap turns the map from north-up (0) to 1. The marker keeps its 20-pixel drag offset
    // until the new image is shown.
    EXPECT_EQ(mapRecord->m_Rotation.get(), 1);
    EXPECT_FLOAT_EQ(drawer().markerRect().x, marker.x + 20);
    browse()->onMapView(CNavcoreDrawer::RenderShown);
    EXPECT_FLOAT_EQ(drawer().markerRect().x, marker.x);
    // Twice: back to north up.
    root->dispatchMouse(1, c);
    root->dispatchMouse(2, c);
    // No dispatch is needed here: the orientation changes while the mouse event is handled.
    EXPECT_EQ(mapRecord->m_Rotation.get(), 0);
}

TEST_F(BrowseTest, TheCursorBlinksWhileBrowsingAndStopsAtLeave) {
    enter(400, 240, false);
    float level = drawer().m_CursorLevel;
    // The cursor level changes exactly every kBlinkMs, one millisecond late being the first
    // change. It toggles three times.
    for (int i = 0; i < 3; ++i) {
        after(CAutoSwitchBrowse2DState::kBlinkMs - 1);
        EXPECT_EQ(drawer().m_CursorLevel, level);
        after(1);
        EXPECT_NE(drawer().m_CursorLevel, level);
        level = drawer().m_CursorLevel;
    }
    // The state is kept before leaving, because browse() is null afterwards. Its drawer must then
    // stop blinking and keep the cursor hidden.
    CAutoSwitchBrowse2DState* state = browse();
    tap(centre(drawer().itemRect(Item::kBackButton)));
    ASSERT_FALSE(browse());
    CMapMode2DDrawer* d = state->browseDrawer();
    level = d->m_CursorLevel;
    after(CAutoSwitchBrowse2DState::kBlinkMs);
    after(CAutoSwitchBrowse2DState::kBlinkMs);
    EXPECT_EQ(d->m_CursorLevel, level);
    EXPECT_FALSE(d->m_bCursorVisible);
}

TEST_F(BrowseTest, TheBookmarkStarReplacesTheCursorAndTheCursorTheStar) {
    enter(400, 240, false);
    // The bookmark is at the town's own coordinates, passed as floats.
    root->queue().post(CRefPtr<CEvent>(new CSetBookmarkEvent(float(townLat), float(townLon))));
    dispatch();
    EXPECT_TRUE(drawer().star().m_bPlaced);
    EXPECT_FALSE(drawer().m_bCursorVisible);
    // Placing the star hides the cursor, and with it the menu: the show and hide pair true, false.
    EXPECT_EQ(shows->shows, (std::vector<bool>{true, false}));
    // The star stands where the bookmark is.
    PaintContext paint;
    drawer().draw(rect, paint);
    const CPointF foot = screenOf(drawer().star().m_Position);
    const CRectF& s = drawer().star().m_Rect;
    // The star's rectangle stands with its bottom middle on the bookmark's screen point.
    EXPECT_NEAR(s.x + s.width / 2, foot.x, 1e-3);
    EXPECT_NEAR(s.y + s.height, foot.y, 1e-3);
    // A tap elsewhere removes the star and shows the cursor again.
    tap({300, 300});
    EXPECT_FALSE(drawer().star().m_bPlaced);
    EXPECT_TRUE(drawer().m_bCursorVisible);
}

TEST_F(BrowseTest, TheGeoPointQueryAnswersTheCursor) {
    enter(-1, -1, false);
    auto ask = [this] {
        CRefPtr<CGetGeoPointEvent> q(new CGetGeoPointEvent);
        root->queue().post(CRefPtr<CEvent>(q.get()));
        dispatch();
        // The query is answered by the dispatch itself, without going through the state machine.
        EXPECT_FALSE(q->isStateMachineEvent());
        return q;
    };
    CRefPtr<CGetGeoPointEvent> first = ask();
    // The entry at (−1, −1) placed no cursor, so the answer is still the initial zero place.
    EXPECT_EQ(first->m_Lat, 0.0f);  // never placed: the initial place
    EXPECT_EQ(first->m_Lon, 0.0f);
    tap({400, 240});
    CRefPtr<CGetGeoPointEvent> second = ask();
    EXPECT_EQ(second->m_Lat, drawer().m_CursorLat);
    EXPECT_EQ(second->m_Lon, drawer().m_CursorLon);
    EXPECT_NEAR(second->m_Lat, townLat, 0.05);
}

TEST_F(BrowseTest, SuspendHidesTheCursorAndResumeShowsTheFlags) {
    enter(400, 240, false);
    root->queue().post(suspend_root_activity_event());
    dispatch();
    EXPECT_FALSE(drawer().m_bCursorVisible);
    // Suspend hides the cursor and the route flags and hides the menu (true, false). Resume brings
    // back only the flags.
    EXPECT_FALSE(drawer().m_bShowRouteFlags);
    EXPECT_EQ(shows->shows, (std::vector<bool>{true, false}));
    root->queue().post(resume_root_activity_event());
    dispatch();
    EXPECT_TRUE(drawer().m_bShowRouteFlags);
}

TEST_F(BrowseTest, TheMapDrawersNotifications) {
    enter(400, 240, false);
    struct Row {
        int code;
        bool marker, flags, cursor, star;
    };
    // The rows run in order, and each checks what is visible after that notification. A zoom start
    // hides all four items. A zoom end shows them all. A drag start keeps only the marker. A drag
    // finish brings back the flags and the star but not the cursor. A shown render brings back the
    // cursor.
    const Row rows[] = {
        {CNavcoreDrawer::ZoomStarted, false, false, false, false},
        {CNavcoreDrawer::ZoomEnded, true, true, true, true},
        {CNavcoreDrawer::DragStarted, true, false, false, false},
        {CNavcoreDrawer::DragFinished, true, true, false, true},
        {CNavcoreDrawer::RenderShown, true, true, true, true},
    };
    for (const Row& row : rows) {
        browse()->onMapView(row.code);
        EXPECT_EQ(drawer().m_bShowMarker, row.marker) << row.code;
        EXPECT_EQ(drawer().m_bShowRouteFlags, row.flags) << row.code;
        EXPECT_EQ(drawer().m_bCursorVisible, row.cursor) << row.code;
        EXPECT_EQ(drawer().m_bShowBookmarkMarker, row.star) << row.code;
    }
    // A new image puts the cursor back on its place on the map.
    drawer().centreCursor({0, 0});
    browse()->onMapView(CNavcoreDrawer::RenderShown);
    EXPECT_NEAR(centre(drawer().cursorRect()).x, 400, 0.05);
    EXPECT_NEAR(centre(drawer().cursorRect()).y, 240, 0.05);
}

TEST_F(BrowseTest, TheDrawerKeepsGuidancesManoeuvresAndTexts) {
    enter(-1, -1, false);
    CRouterMain& router = CRouterMain::instance();
    using L = IRouterMainListener;
    // The drawer listens to the shared router. The steps show that each new banner id adds a
    // manoeuvre, that at most two are kept, and that hiding the banner or the fix line clears its
    // text as well.
    const struct Step {
        const char* what;
        std::function<void()> act;
        int maneuvers;
        bool visible, banner, line;
        const char* bannerText;
        const char* lineText;
    } steps[] = {
        {"cleared", [&] { router.notifyListeners(L::ManoeuvresCleared, 0); }, 0, false, false, false, "", ""},
        {"a manoeuvre", [&] { router.changeRouteRecord([](RouteRecord& r) { r.bannerId = "IDB_LEFT"; }); },
         1, false, false, false, "", ""},
        {"a second", [&] { router.changeRouteRecord([](RouteRecord& r) { r.bannerId = "IDB_RIGHT"; }); },
         2, false, false, false, "", ""},
        {"two are kept", [&] { router.changeRouteRecord([](RouteRecord& r) { r.bannerId = "IDB_UTURN"; }); },
         2, false, false, false, "", ""},
        {"shown", [&] { router.notifyListeners(L::ManoeuvresShown, 0); }, 2, true, false, false, "", ""},
        {"a banner", [&] { router.setBannerText("Main street"); }, 2, true, true, false, "Main street", ""},
        {"a bottom line", [&] { router.setRouteText("No fix"); }, 2, true, true, true, "Main street", "No fix"},
        {"banner hidden", [&] { router.notifyListeners(L::BannerHidden, 0); }, 2, true, false, true, "", "No fix"},
        {"line hidden", [&] { router.notifyListeners(L::FixInfoHidden, 0); }, 2, true, false, false, "", ""},
        {"list hidden", [&] { router.notifyListeners(L::ManoeuvresHidden, 0); }, 2, false, false, false, "", ""},
        {"cleared again", [&] { router.notifyListeners(L::ManoeuvresCleared, 0); }, 0, false, false, false, "", ""},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(drawer().maneuverCount(), step.maneuvers) << step.what;
        EXPECT_EQ(drawer().maneuversVisible(), step.visible) << step.what;
        EXPECT_EQ(drawer().topBannerShown(), step.banner) << step.what;
        EXPECT_EQ(drawer().bottomLineShown(), step.line) << step.what;
        EXPECT_EQ(drawer().topBannerText(), CString(step.bannerText)) << step.what;
        EXPECT_EQ(drawer().bottomLineText(), CString(step.lineText)) << step.what;
    }
    // Back in navigation the browse drawer hears nothing more.
    CMapMode2DDrawer* kept = &drawer();
    tap(centre(drawer().itemRect(Item::kBackButton)));
    ASSERT_FALSE(browse());
    router.setBannerText("Side street");
    EXPECT_FALSE(kept->topBannerShown());
    // The shared router is left with its banner hidden, so its state does not carry on.
    router.notifyListeners(L::BannerHidden, 0);
}

TEST_F(BrowseTest, TheDrawing) {
    enter(-1, -1, false);
    CMapMode2DDrawer& d = drawer();
    // The layout ran once, at the first paint.
    const CRectF back = d.itemRect(Item::kBackButton);
    // With the 800×480 screen the button is max(52.8, 6) = 52.8 high and max(96, 10) = 96 wide.
    // That places it at x (800 − 96) / 2 = 352 and y 480 − 52.8 = 427.2.
    EXPECT_FLOAT_EQ(back.height, std::max(0.11f * 480, 6.0f));
    EXPECT_FLOAT_EQ(back.width, std::max(0.12f * 800, 10.0f));
    EXPECT_FLOAT_EQ(back.x, (800 - back.width) / 2);
    EXPECT_FLOAT_EQ(back.y, 480 - back.height);
    // A draw into a smaller rectangle does not lay the items out again; the button keeps x 352.
    d.draw({0, 0, 400, 240}, gc);
    EXPECT_FLOAT_EQ(d.itemRect(Item::kBackButton).x, back.x);

    // Builds the expected call text, such as "setFillColor(r,g,b,a)", using the PaintContext
    // number format.
    auto colour = [](const char* call, const ColorF& c) {
        return std::string(call) + "(" + PaintContext::num(c.r) + "," + PaintContext::num(c.g) + "," +
               PaintContext::num(c.b) + "," + PaintContext::num(c.a) + ")";
    };
    auto contains = [](const std::vector<std::string>& calls, const std::string& what) {
        return std::find(calls.begin(), calls.end(), what) != calls.end();
    };
    for (bool pressed : {false, true}) {
        d.m_PressedItem = pressed ? Item::kBackButton : Item::kNone;
        PaintContext p;
        d.draw(rect, p);
        EXPECT_TRUE(contains(p.calls, colour("setFillColor", theme_fill_color(pressed)))) << pressed;
        EXPECT_TRUE(contains(p.calls, colour("setStrokeColor", theme_frame_color(pressed)))) << pressed;
        EXPECT_TRUE(contains(p.calls, colour("setFillColor", theme_text_color(pressed)))) << pressed;
        EXPECT_TRUE(contains(p.calls, "setLineWidth(" + PaintContext::num(theme_line_width(pressed)) + ")"));
        // The icon square is a = 0.6 × 52.8 = 31.68, centred in the button, so ix = 384.16 and iy
        // = 437.76. The path starts at the button's bottom left, and a line reaches the icon's top
        // middle at x 400.
        const float a = 0.6f * back.height, ix = back.x + (back.width - a) / 2, iy = back.y + (back.height - a) / 2;
        EXPECT_TRUE(contains(p.calls, "moveTo(" + PaintContext::num(back.x) + "," + PaintContext::num(back.y + back.height) + ")"));
        EXPECT_TRUE(contains(p.calls, "lineTo(" + PaintContext::num(ix + a / 2) + "," + PaintContext::num(iy) + ")"));
    }
    d.m_PressedItem = Item::kNone;

    // The marker: red cross-ring without a fix, half alpha for a vague fix.
    const struct Row {
        bool running;
        double accuracy;
        std::string stroke;
    } rows[] = {{false, 5, "setStrokeColor(1,0,0,1)"}, {true, -1, "setStrokeColor(1,0,0,1)"},
                {true, 5, "setStrokeColor(1,1,1,1)"}, {true, 15, "setStrokeColor(1,1,1,0.5)"}};
    // With no running provider, or with accuracy −1, the marker is a red ring drawn as an ellipse
    // over its rectangle. Otherwise it is white with a black fill: full alpha below accuracy 15,
    // half alpha at 15.
    for (const Row& row : rows) {
        d.setLocation(row.running, row.accuracy);
        PaintContext p;
        d.draw(rect, p);
        EXPECT_TRUE(contains(p.calls, row.stroke)) << row.accuracy;
        const CRectF m = d.markerRect();
        if (row.stroke == "setStrokeColor(1,0,0,1)")
            EXPECT_TRUE(contains(p.calls, "addEllipse(" + PaintContext::num(m.x) + "," + PaintContext::num(m.y) + "," +
                                              PaintContext::num(m.width) + "," + PaintContext::num(m.height) + ")"));
        else
            EXPECT_TRUE(contains(p.calls, "setFillColor(0,0,0," + PaintContext::num(row.accuracy < 15 ? 1.0f : 0.5f) + ")"));
        // The compass is there only while a provider runs.
        EXPECT_EQ(d.hittable(Item::kCompass), row.running);
    }
}

}  // namespace
}  // namespace mapscreentest

namespace mapscreentest {
namespace {

// The wheel and two fingers, as the main thread hands them to the screen.
class BrowseZoomTest : public BrowseTest {
protected:
    // Posts one zoom event with its phase bits and factor. The point defaults to the middle of the
    // 800×480 screen.
    void zoom(uint32_t phase, float factor, CPointF at = {400, 240}) {
        CRefPtr<CMapZoomEvent> e(new CMapZoomEvent);
        e->m_Phase = phase;
        e->m_Factor = factor;
        e->m_Point = at;
        root->queue().post(CRefPtr<CEvent>(e.get()));
        dispatch();
    }
    // A wheel notch arrives as a single event that begins, changes and ends at once.
    void notch(float factor) { zoom(CMapZoomEvent::begin | CMapZoomEvent::change | CMapZoomEvent::end, factor); }
    // The scale the picture shows: the scale rendered last, stretched by the current zoom factor.
    float shownScale() { return map->zoomBaseScale() * map->zoomFactor(); }
    Gate gate;  // outlives the map drawer's renderer, which TearDown ends
};

TEST_F(BrowseZoomTest, NotchesAndPinchesZoomTheMapWithinItsScales) {
    const float away = CMapZoomEvent::kNotchAway, towards = CMapZoomEvent::kNotchTowards;
    // As the rows show, each notch away multiplies the scale by 0.8 and each notch towards by
    // 1.25. Three away notches from 10000 give 10000 × 0.8³ = 5120. The scale does not move past
    // 500 or 50,000,000.
    const struct Row {
        const char* what;
        float scale;
        std::vector<float> notches;
        float result;
    } rows[] = {
        {"a notch away", 10000, {away}, 8000},
        {"a notch towards", 10000, {towards}, 12500},
        {"three quick notches", 10000, {away, away, away}, 5120},
        {"the nearest scale holds", 500, {away}, 500},
        {"the farthest scale holds", 50000000, {towards}, 50000000},
    };
    // Each row enters browse mode fresh and leaves again, so the next row starts in navigation.
    for (const Row& row : rows) {
        enter(-1, -1, false);
        map->setScale(row.scale);
        for (float f : row.notches) notch(f);
        EXPECT_NEAR(map->view().getScale(), row.result, row.result * 1e-5f) << row.what;
        EXPECT_NEAR(shownScale(), row.result, row.result * 1e-5f) << row.what;
        tap(centre(drawer().itemRect(Item::kBackButton)));
        ASSERT_FALSE(browse()) << row.what;
    }
}

TEST_F(BrowseZoomTest, NotchesDuringARunningRenderGatherIntoOneCommit) {
    enter(-1, -1, false);
    map->setScale(10000);
    // The map renders on "Renderer"; each render is held until let go.
    mapOpen = true;
    gate.install(*map->view().renderer());
    std::mutex lock;
    std::condition_variable changed;
    int zoomsEnded = 0, imagesShown = 0;
    MapViewNotification node;
    // Counts zoom ends and shown images under the mutex and wakes the waiting test thread on each
    // notification.
    node.callback = [&](int32_t code) {
        std::lock_guard<std::mutex> guard(lock);
        if (code == CNavcoreDrawer::ZoomEnded) ++zoomsEnded;
        if (code == CNavcoreDrawer::RenderShown) ++imagesShown;
        changed.notify_all();
    };
    map->addNotification(&node);
    gate.let(false);
    notch(CMapZoomEvent::kNotchAway);
    gate.waitEntered(1);  // the first notch's render is running
    // These two notches arrive while the first render is held.
    notch(CMapZoomEvent::kNotchAway);
    notch(CMapZoomEvent::kNotchAway);
    gate.let(true);
    {
        std::unique_lock<std::mutex> guard(lock);
        // Waits until an image has been shown after the gate is released.
        changed.wait(guard, [&] { return imagesShown > 0; });
    }
    map->view().waitIdle();
    // The notification node lives on this stack frame, so it is removed before the test ends; the
    // main queue is then emptied.
    map->removeNotification(&node);
    mainQueue.dispatch();
    EXPECT_EQ(zoomsEnded, 1);
    EXPECT_GE(gate.count(), 2);  // the running render was interrupted and followed
    // One zoom end, at least two renders and a single shown image: the three notches end as one
    // commit at 10000 × 0.8³ = 5120.
    EXPECT_EQ(imagesShown, 1);  // the image at 1:8,000 or 1:6,400 was never shown
    EXPECT_FALSE(map->zooming());
    EXPECT_FALSE(map->commitPending());
    EXPECT_NEAR(map->view().getScale(), 5120, 5120 * 1e-5f);
}

TEST_F(BrowseZoomTest, APinchStretchesTheImageAndEndsAtItsRatio) {
    enter(-1, -1, false);
    map->setScale(10000);
    // Fingers 100 pixels apart going to 200.
    zoom(CMapZoomEvent::begin, 1.0f);
    EXPECT_TRUE(map->zooming());
    zoom(CMapZoomEvent::change, 100.0f / 150.0f);
    // A change only stretches the image: the factor is 2/3, and the view scale stays at 10000
    // until the end.
    EXPECT_FLOAT_EQ(map->zoomFactor(), 100.0f / 150.0f);  // stretched, not rendered
    EXPECT_FLOAT_EQ(map->view().getScale(), 10000);
    zoom(CMapZoomEvent::change | CMapZoomEvent::end, 0.5f);
    // The end phase commits the factor, so 10000 × 0.5 gives 5000.
    EXPECT_FLOAT_EQ(map->view().getScale(), 5000);
}

TEST_F(BrowseZoomTest, ANotchInNavigationBrowsesWithoutACursorAndZooms) {
    ASSERT_FALSE(browse());
    map->setScale(10000);
    // A notch in navigation switches to browse mode with no cursor and no menu, and zooms 10000 to
    // 8000.
    notch(CMapZoomEvent::kNotchAway);
    ASSERT_TRUE(browse());
    EXPECT_FALSE(browse()->cursorShown());
    EXPECT_TRUE(shows->shows.empty());
    EXPECT_FLOAT_EQ(map->view().getScale(), 8000);
    // Back in navigation the view takes its stored scale again.
    drawer().draw(rect, gc);
    tap(centre(drawer().itemRect(Item::kBackButton)));
    ASSERT_FALSE(browse());
    EXPECT_FLOAT_EQ(map->view().getScale(), float(Nav2Dsettings().m_Scale.get()));
}

TEST_F(BrowseZoomTest, APinchAfterAPressPlacesNoCursorAndLeavesNoDrag) {
    enter(-1, -1, false);
    root->dispatchMouse(1, {300, 200});
    // The press alone starts a drag on the map.
    EXPECT_TRUE(map->dragging());
    root->dispatchMouse(3, {300.5f, 200});
    // The cancel is taken: it ends the drag, releases the pointer capture and places no cursor.
    EXPECT_TRUE(root->dispatchMouse(CMouseEvent::cancel, {300.5f, 200}));
    dispatch();
    EXPECT_FALSE(map->dragging());
    EXPECT_EQ(root->captureFrame(), nullptr);
    EXPECT_FALSE(drawer().m_bCursorVisible);
    EXPECT_FALSE(browse()->cursorShown());
    // In navigation the cancel is nobody's: the root lets the pointer go.
    tap(centre(drawer().itemRect(Item::kBackButton)));
    ASSERT_FALSE(browse());
    root->captureInput();
    // In navigation no handler takes the cancel, so dispatchMouse answers false, yet the capture
    // is still released.
    EXPECT_FALSE(root->dispatchMouse(CMouseEvent::cancel, {10, 10}));
    EXPECT_EQ(root->captureFrame(), nullptr);
}

TEST_F(BrowseZoomTest, OtherScreensLeaveTheEventAlone) {
    // A second root frame with its own queue and the same clock.
    CRefPtr<CRootFrame> other(new CRootFrame(&testClock));
    map->setScale(10000);
    CRefPtr<CMapZoomEvent> e(new CMapZoomEvent);
    e->m_Phase = CMapZoomEvent::begin | CMapZoomEvent::change | CMapZoomEvent::end;
    e->m_Factor = 0.8f;
    // The zoom event goes through the other frame's queue only; the map screen's scale, zoom state
    // and mode stay as they were.
    other->queue().post(CRefPtr<CEvent>(e.get()));
    other->queue().dispatch();
    EXPECT_FLOAT_EQ(map->view().getScale(), 10000);
    EXPECT_FALSE(map->zooming());
    EXPECT_FALSE(browse());
}

}  // namespace
}  // namespace mapscreentest

namespace mapscreentest {
namespace {

// Through the navigation view's own pointer handling.
TEST_F(BrowseTest, TheNavigationViewSwitchesByADragOrATap) {
    // Drawing lays out the navigation drawer so that its pointer handling has a layout to use.
    root->draw(gc, rect);  // the navigation drawer's layout
    ASSERT_FALSE(browse());
    root->dispatchMouse(1, {300, 200});
    root->dispatchMouse(3, {305, 200});
    // The second move, 10 pixels from the press, switches to browse mode in the middle of the
    // drag.
    root->dispatchMouse(3, {310, 200});
    dispatch();
    ASSERT_TRUE(browse());
    EXPECT_TRUE(map->dragging());
    drawer().draw(rect, gc);
    const CRectF marker = drawer().markerRect();
    // The map moved with the pointer's whole travel from the press, the
    // part before the switch too: the place under the finger stays under it.
    EXPECT_FLOAT_EQ(map->dragOffset().x, 10);
    EXPECT_FLOAT_EQ(map->dragOffset().y, 0);
    root->dispatchMouse(3, {312, 201});  // the same drag, the pointer never lifted
    // The drawer was last laid out at x 310, so the move to 312 moves the marker by 2 pixels,
    // while the drag offset counts from the press at 300.
    EXPECT_FLOAT_EQ(drawer().markerRect().x - marker.x, 2);
    EXPECT_FLOAT_EQ(map->dragOffset().x, 12);
    EXPECT_FLOAT_EQ(map->dragOffset().y, 1);
    root->dispatchMouse(2, {312, 201});
    dispatch();
    // A drag entry shows no cursor even after the release.
    EXPECT_FALSE(browse()->cursorShown());
    tap(centre(drawer().itemRect(Item::kBackButton)));
    ASSERT_FALSE(browse());

    // A tap in navigation enters browse mode with the cursor centred on the tap.
    tap({250, 150});
    ASSERT_TRUE(browse());
    EXPECT_TRUE(browse()->cursorShown());
    EXPECT_FLOAT_EQ(centre(drawer().cursorRect()).x, 250);
    EXPECT_FLOAT_EQ(centre(drawer().cursorRect()).y, 150);
}

}  // namespace
}  // namespace mapscreentest
