// The navigation state over the demo town: entering and leaving, the
// position updates from a stand-in GPS thread, the route and guidance
// listeners, the pointer, the hide-panels event, and the GPS thread racing
// the main thread's paints, entries and leaves.
#include <atomic>
#include <cmath>
#include <thread>

#include "guidance_fixture.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "mapscreen/mapscreen_fixture.h"
#include "mapscreen/paint_context.h"
#include "mapscreen/render_gate.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/CHideEmergingMapPanelsEvent.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/host/MapSettings.h"
#include "zozodi/location/TripStat.h"
#include "zozodi/mapscreen/CNav2DState.h"
#include "zozodi/mapscreen/CNavcoreRoot.h"
#include "zozodi/mapscreen/MapScreenEvents.h"
#include "zozodi/mapscreen/NavViewSettings.h"
#include "zozodi/route/CRouterMain.h"

namespace mapscreentest {
namespace {

// Degrees-to-radians factor, used at the town point to turn the demo town's degree coordinates
// into the radians that geo_to_map_point takes.
constexpr double radians = M_PI / 180;
// A clock that always reads 100000, handed to the root so every time reading in these tests is the
// same.
int64_t testClock() { return 100000; }

// The navigation state alone in a machine; its switch to browse leads to
// a waiting state, and the switches it posts are recorded.
class NavMachine : public CFrameFSM {
public:
    // Only two transitions exist: the switch-to-browse event takes the navigation state to a
    // waiting CNopState, which makes the state leave, while the pause event leads from the state
    // back to itself, so posting it keeps the state current. Both are built from the raw pointer
    // of the reference kept in m_Nav.
    explicit NavMachine(CRefPtr<CNav2DState> nav) : m_Nav(std::move(nav)) {
        addTransition(CRefPtr<CFSMState>(m_Nav.get()), &CToggleAutoSwitchMapEvent::classInfo(),
                      CRefPtr<CFSMState>(new CNopState));
        addTransition(CRefPtr<CFSMState>(m_Nav.get()), &CPauseDispatchGpsPosEvent::classInfo(),
                      CRefPtr<CFSMState>(m_Nav.get()));
    }
    // The navigation state is the first state, so fsm->start() in the fixture enters it.
    void getInitialState(CRefPtr<CFSMState>& state) override { state.reset(m_Nav.get()); }
    // Each switch-to-browse event is logged before the base class handles it, as x, y and the drag
    // flag turned into 0 or 1, so tests compare whole triples such as {13, 10, 1}.
    void handle(CRefPtr<CEvent>& event) override {
        if (auto* toggle = queryAs<CToggleAutoSwitchMapEvent>(event.get()))
            toggles.push_back({toggle->m_X, toggle->m_Y, float(toggle->m_bDrag)});
        CFrameFSM::handle(event);
    }
    // One entry per switch event handled, in order; empty when a gesture stayed on the navigation
    // screen.
    std::vector<std::array<float, 3>> toggles;

private:
    CRefPtr<CNav2DState> m_Nav;
};

// The redraw requests, whole screen as an empty rectangle.
struct RedrawLog : CRedrawSink {
    std::mutex lock;
    std::vector<CRectF> rects;
    void setNeedsDisplay(const CRectF& r) override {
        std::lock_guard<std::mutex> guard(lock);
        rects.push_back(r);
    }
    // A whole-screen request is logged as a default rectangle; the guidance test counts these by
    // their zero width.
    void setNeedsDisplay() override { setNeedsDisplay(CRectF{}); }
    // Returns and clears the log, so a discarded take() drops earlier requests and the next one
    // holds only what happened since.
    std::vector<CRectF> take() {
        std::lock_guard<std::mutex> guard(lock);
        return std::exchange(rects, {});
    }
};

class NavStateTest : public MapCommandsTest {
protected:
    // The settings records, the host callbacks, both drawers and the first paints are set up here;
    // the machine is built later in start(), so a test can swap the state or remove the map drawer
    // before the state is entered.
    void SetUp() override {
        MapCommandsTest::SetUp();
        // With view3D at 0 the flat record Nav2Dsettings supplies the navigation anchor; the trip
        // and view-mode test switches to 1 and back to show the other record taking over.
        main = std::make_unique<MainSettings>(*TownWorld::get().profile);
        main->setView3D(0);
        mapRecord = std::make_unique<MapSettings>(*TownWorld::get().profile);
        mapRecord->m_MapX.set(town.x);
        mapRecord->m_MapY.set(town.y);
        // Heading 0.5 with rotation 1 makes an entered state turn the map by 0.5
        // (orientationAngle() reads 0.5); a compass tap setting rotation to 0 gives 0.
        mapRecord->m_Heading.set(0.5);
        mapRecord->m_Rotation.set(1);
        Nav2Dsettings().m_CentreX.set(0.5);
        Nav2Dsettings().m_CentreY.set(0.64);
        // Speed is in metres per second (10 is the 36 km/h that auto-zoom remembers), accuracy in
        // metres; with 10 and 5 the fix is good enough to turn the map, and heading 0.7 gives the
        // pointer course 0.7 - 0.5.
        fix.speed = 10;
        fix.horizontalAccuracy = 5;
        fix.heading = 0.7;

        // The state reads everything through these callbacks at call time, so a test steers it by
        // changing the fixture's members (running, extrapolated, raw, matched, fix) before the
        // next update or entry.
        NavViewHost h;
        h.providerRunning = [this] { return running.load(); };
        h.extrapolated = [this] { return extrapolated.load(); };
        h.matchedPosition = [this] { return matched; };
        h.fixPosition = [this] { return raw; };
        h.lastFix = [this] { return fix; };
        // A fixed heading of 0.9: the 2D marker shows 0.9 minus the orientation angle, the 3D
        // marker 0.9 itself.
        h.heading = [] { return 0.9f; };
        // Every call is logged, repeats included, so the route test can check the exact sequence
        // of switches.
        h.setExtrapolation = [this](bool on) { extrapolation.push_back(on); };
        h.mapSettings = [this] { return mapRecord.get(); };
        // No host and no trip statistics by default; the trip test builds its own state from
        // hostFns with a trip supplied.
        h.host = [] { return nullptr; };
        h.router = [] { return &CRouterMain::instance(); };
        h.tripStat = [] { return nullptr; };
        h.mainSettings = [this] { return main.get(); };
        // A copy of the callbacks, so tests can build further states over the same host.
        hostFns = h;
        state = new CNav2DState(h);
        nav = new CNavMode2DDrawer(values);
        // The navigation drawer asks its own callbacks whether a provider runs and whether there
        // is a fix, independently of the state's host.
        nav->providerRunning = [this] { return running.load(); };
        nav->hasFix = [] { return true; };
        nav->routePointCount = [] { return size_t(0); };
        nav->transferRunning = [] { return false; };
        state->setDrawer(CRefPtr<CDrawer>(nav.get()));

        // The root gets the constant clock.
        root = new CNavcoreRoot(&testClock);
        root->setRect(rect);
        map = new CNavcoreDrawer;
        // Wake-ups are counted, not rendered, unless a test opens the map.
        map->view().mapOpen = [this] { return mapOpen.load(); };
        // The map drawer hangs from the root, which is where the state finds it on entry and where
        // nav->mapDrawer() later points.
        root->setDrawer(CRefPtr<CDrawer>(map.get()));
        map->view().setView(town, 5000, 0, false);
        // First paints of both drawers, before any test, so item rectangles, the marker rectangle
        // and the map's point conversions are ready.
        map->draw(rect, gc);
        nav->draw(rect, gc);
        // From here on redraw requests land in the fixture's log; TearDown unsets the sink before
        // anything else.
        set_redraw_sink(&redraws);
    }
    void start() {
        // The machine is made over whatever state the test holds at this point; its start enters
        // that state.
        fsm = new NavMachine(state);
        root->setFSM(CRefPtr<CFrameFSM>(fsm.get()));
        fsm->start();
    }
    void TearDown() override {
        // The sink is unset first, and the root lets go of the machine before the fixture drops
        // its references to machine, state, root and map in that order.
        set_redraw_sink(nullptr);
        if (root) root->setFSM(CRefPtr<CFrameFSM>());
        fsm.reset();
        state.reset();
        root.reset();
        map.reset();
        MapCommandsTest::TearDown();
    }
    // Posted events run only here, on the test's thread.
    void dispatch() { root->queue().dispatch(); }
    // One position update from the GPS thread's side.
    void update() { state->onMapDatasetEvent(IMapDatasetListener::PositionChanged); }

    const navcore::Map_point town = navcore::geo_to_map_point(townLon * radians, townLat * radians);
    // raw is the fix position that full updates use; matched is the position that quick,
    // extrapolated updates move the marker to.
    navcore::Map_point matched = town, raw = town;
    CRectF rect{0, 0, 800, 480};
    PaintContext gc;
    guidancetest::FakeValues values;
    std::unique_ptr<MainSettings> main;
    std::unique_ptr<MapSettings> mapRecord;
    CLocationFix fix;
    std::atomic<bool> running{true}, extrapolated{false}, mapOpen{false};
    std::vector<bool> extrapolation;
    CRefPtr<CNav2DState> state;
    CRefPtr<CNavMode2DDrawer> nav;
    CRefPtr<CNavcoreRoot> root;
    CRefPtr<CNavcoreDrawer> map;
    CRefPtr<NavMachine> fsm;
    RedrawLog redraws;
    NavViewHost hostFns;
};

TEST_F(NavStateTest, EnteringSetsTheViewAndLeavingUndoesOnlyItsOwn) {
    start();
    // Right after start(): the listener is on, the pointer shown, the view centred on the town and
    // both anchors at the flat record's 0.5, 0.64.
    EXPECT_TRUE(state->positionListenerActive());
    EXPECT_TRUE(state->gpsPointer()->isVisible());
    EXPECT_EQ(map->view().center(), town);
    EXPECT_FLOAT_EQ(map->view().anchor().y, 0.64f);
    EXPECT_FLOAT_EQ(nav->anchor().x, 0.5f);
    EXPECT_FLOAT_EQ(nav->anchor().y, 0.64f);
    EXPECT_FLOAT_EQ(state->orientationAngle(), 0.5f);
    EXPECT_EQ(nav->mapDrawer().get(), map.get());

    // A panel's node pushed after the state's stays when the state leaves.
    std::vector<int> panelCodes;
    MapViewNotification panel;
    panel.callback = [&](int32_t code) { panelCodes.push_back(code); };
    // The chain keeps the raw address of panel, so it is removed before the local goes out of
    // scope.
    map->addNotification(&panel);
    nav->setManeuversVisible(true);
    nav->setTopBanner("Main street", true);
    // The posted switch is handled at dispatch(), moving the machine to the waiting state and so
    // leaving.
    root->queue().post(CRefPtr<CEvent>(new CToggleAutoSwitchMapEvent));
    dispatch();
    EXPECT_FALSE(state->positionListenerActive());
    EXPECT_FALSE(state->gpsPointer()->isVisible());
    // Leaving puts the map's anchor back to the middle (0.5, 0.5) from the 0.64 that entering set.
    EXPECT_FLOAT_EQ(map->view().anchor().x, 0.5f);
    EXPECT_FLOAT_EQ(map->view().anchor().y, 0.5f);
    EXPECT_FALSE(nav->maneuversVisible());
    EXPECT_FALSE(nav->topBannerShown());
    // A zoom sends its codes down the chain: the panel's node still gets them, while the state's
    // node, gone after leaving, no longer turns the position listener back on at ZoomEnded.
    map->beginZoom();
    map->endZoom();
    EXPECT_FALSE(panelCodes.empty());
    EXPECT_FALSE(state->positionListenerActive());  // the state's node is gone
    map->removeNotification(&panel);
}

// The trip statistics and the view-mode setting reach the drawer only
// through the listeners the state registers: the trip widget is redrawn
// while a provider runs and the state is entered; the view mode picks the
// anchor of its settings record.
TEST_F(NavStateTest, TheTripAndViewModeListenersReachTheDrawer) {
    CRefPtr<TripStat> trip(new TripStat(nullptr));
    // The trip statistics are only reachable through a new state built before start(), so the
    // machine enters that one.
    hostFns.tripStat = [&trip] { return trip.get(); };
    state = new CNav2DState(hostFns);
    state->setDrawer(CRefPtr<CDrawer>(nav.get()));
    start();
    const CRectF tripRect = nav->itemRect(NavModeLayout::kTrip);
    // A positive width makes the equality checks on the requested rectangles mean something.
    ASSERT_GT(tripRect.width, 0);
    struct Row {
        const char* what;
        bool running, entered;
        size_t redraws;
    };
    // The rows run in order and the last one leaves for good; the state is entered again after the
    // loop.
    const Row rows[] = {
        {"entered, provider running", true, true, 1},
        {"entered, no provider", false, true, 0},
        {"left", true, false, 0},
    };
    CRefPtr<CEvent> none;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        running = r.running;
        if (!r.entered) state->leave(none);
        // Drops earlier requests so only those caused by the reset below are counted.
        redraws.take();
        trip->reset(true);
        const std::vector<CRectF> asked = redraws.take();
        EXPECT_EQ(asked.size(), r.redraws);
        for (const CRectF& a : asked) EXPECT_EQ(a, tripRect);
    }
    running = true;
    // Entered again with a running provider, so the view-mode part runs on a current state.
    state->enter(none);

    NavViewSettings& deep = Nav3Dsettings();
    // The 3D record is shared with every later test, so its values are saved here and put back at
    // the end.
    const double savedX = deep.m_CentreX.get(), savedY = deep.m_CentreY.get();
    deep.m_CentreX.set(0.4);
    deep.m_CentreY.set(0.7);
    // Switching the view mode moves the drawer's anchor at once to the record of that mode: 0.4,
    // 0.7 from the 3D record, then 0.5, 0.64 from the flat one.
    main->setView3D(1);
    EXPECT_NEAR(nav->anchor().x, 0.4, 1e-6);
    EXPECT_NEAR(nav->anchor().y, 0.7, 1e-6);
    main->setView3D(0);
    EXPECT_NEAR(nav->anchor().x, 0.5, 1e-6);
    EXPECT_NEAR(nav->anchor().y, 0.64, 1e-6);
    deep.m_CentreX.set(savedX);
    deep.m_CentreY.set(savedY);
    // The machine and the state go before the trip statistics they ask for.
    root->setFSM(CRefPtr<CFrameFSM>());
    fsm.reset();
    state.reset();
}

// Entering re-centres the view; the render it asks for waits while the
// map is dragged or zoomed (their own commits render it) and without a map.
TEST_F(NavStateTest, EnteringAsksForARenderOnlyWhileTheMapStandsStill) {
    start();
    struct Row {
        const char* what;
        bool drag, zoom;
        uint64_t wakes;
    };
    // The map stands still only in the first row, so that is the only one whose entry wakes the
    // view once.
    const Row rows[] = {
        {"still", false, false, 1},
        {"dragged", true, false, 0},
        {"zoomed", false, true, 0},
    };
    CRefPtr<CEvent> none;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Leaving first makes each enter() below a fresh entry.
        state->leave(none);
        if (r.drag) map->beginDrag({100, 100});
        if (r.zoom) map->beginZoom();
        // Wake-ups are counted rather than rendered because mapOpen stays false.
        const uint64_t before = map->view().wakeCount();
        state->enter(none);
        EXPECT_EQ(map->view().wakeCount() - before, r.wakes);
        if (r.drag) map->endDrag();
        if (r.zoom) map->endZoom();
        // Lets any work from this row's wake-up settle before the next row starts a gesture.
        map->view().waitIdle();
    }
}

TEST_F(NavStateTest, TheGpsPointerJoinsTheMapDrawerOnce) {
    start();
    // Held by the state, the map drawer's overlay list and the test.
    const CRefPtr<CGpsPointerDrawer> pointer = state->gpsPointer();
    // Three holders: the state, the map drawer's overlay list and the local reference.
    EXPECT_EQ(pointer->refCount(), 3);
    CRefPtr<CEvent> none;
    state->leave(none);
    EXPECT_FALSE(pointer->isVisible());
    state->enter(none);
    EXPECT_TRUE(pointer->isVisible());
    // Re-entering shows the pointer again without adding it to the overlay list a second time.
    EXPECT_EQ(pointer->refCount(), 3);
}

TEST_F(NavStateTest, TheMapTurnsOnlyForAGoodMovingFix) {
    struct Case {
        bool running;
        double speed, accuracy;
        float angle;
    };
    // Speeds in m/s: 0.833333 (3 km/h) with 14.9 m accuracy still turns the map, 0.8 m/s or an
    // accuracy of 15.0 do not, nor does a good fix without a running provider.
    const Case cases[] = {
        {true, 10, 5, 0.5f},      {true, 0.833333, 14.9, 0.5f}, {true, 0.8, 5, 0},
        {true, 10, 15.0, 0},      {false, 10, 5, 0},
    };
    start();
    CRefPtr<CEvent> none;
    for (const Case& c : cases) {
        // Leaving before changing the fix makes the next entry judge the new values.
        state->leave(none);
        running = c.running;
        fix.speed = c.speed;
        fix.horizontalAccuracy = c.accuracy;
        state->enter(none);
        EXPECT_FLOAT_EQ(state->orientationAngle(), c.angle) << c.running << " " << c.speed << " " << c.accuracy;
    }
}

TEST_F(NavStateTest, WithoutAMapDrawerTheFirstPaintSetsTheView) {
    // No map drawer at entry, so entering cannot set the view and nav has no map drawer.
    root->setDrawer(CRefPtr<CDrawer>());
    start();
    EXPECT_FALSE(nav->mapDrawer());
    root->setDrawer(CRefPtr<CDrawer>(map.get()));
    // The view is moved away so the check below shows that the frame preparation recentred it.
    map->view().setView({0, 0}, 5000, 0, false);
    CRefPtr<CDrawer> frameDrawer(map.get());
    // Called with the root's drawer as a first paint would; it gives nav the map drawer and sets
    // the view as entry would have.
    state->prepareFrameDrawer(frameDrawer);
    EXPECT_EQ(map->view().center(), town);
    EXPECT_EQ(nav->mapDrawer().get(), map.get());
}

TEST_F(NavStateTest, RouteWorkMakesEveryThirdUpdateRecentre) {
    start();
    struct Case {
        bool computing, extrapolated;
        std::vector<bool> full;
    };
    // While a route is being computed without extrapolation only updates 1, 4 and 7 are full; with
    // no route work all are; once extrapolated, none are.
    const Case cases[] = {
        {true, false, {true, false, false, true, false, false, true}},
        {false, false, {true, true, true}},
        {false, true, {false, false, false}},
        {true, true, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        // Started turns extrapolation on and Finished turns it off, one call per event even when
        // repeated, giving true, false, false, true over the four cases.
        state->onRouteEvent(c.computing ? IRouteListener::Started : IRouteListener::Finished, nullptr);
        extrapolated = c.extrapolated;
        for (size_t i = 0; i < c.full.size(); ++i) {
            // A shown image comes before each update, because until then extrapolated updates
            // change nothing.
            state->onMapViewNotification(CNavcoreDrawer::RenderShown);  // the last image shown
            // Snapping with 0 takes the marker off the anchor, so atAnchor afterwards tells
            // whether this update was full.
            nav->snapMarkerToAnchor(0);
            update();
            EXPECT_EQ(state->fullUpdateDone(), c.full[i]) << c.computing << c.extrapolated << " update " << i + 1;
            EXPECT_EQ(nav->marker().atAnchor, c.full[i]) << c.computing << c.extrapolated << " update " << i + 1;
        }
    }
    EXPECT_EQ(extrapolation, (std::vector<bool>{true, false, false, true}));
}

TEST_F(NavStateTest, AFullUpdatePlacesTheGpsPointerAndAQuickOneMovesTheMarker) {
    start();
    raw = {town.x + 500, town.y};
    update();
    EXPECT_TRUE(state->recentred());
    EXPECT_EQ(state->gpsPointer()->placement().map, raw);
    // The pointer's course is the fix heading less the orientation angle: 0.7 - 0.5.
    EXPECT_FLOAT_EQ(state->gpsPointer()->placement().course, 0.7f - 0.5f);
    // Until the next image is shown, extrapolated positions change nothing.
    extrapolated = true;
    matched = {town.x + 300, town.y + 300};
    update();
    EXPECT_TRUE(nav->marker().atAnchor);
    state->onMapViewNotification(CNavcoreDrawer::RenderShown);
    EXPECT_TRUE(nav->marker().atAnchor);
    // Once an image is shown, the marker heading is the host's 0.9 less the orientation angle 0.5.
    EXPECT_FLOAT_EQ(nav->marker().heading, 0.9f - 0.5f);
    EXPECT_FALSE(state->fullUpdateDone());
    // A second quick update after the shown image moves the marker off the anchor to the matched
    // position.
    update();
    const CNavMode2DDrawer::Marker moved = nav->marker();
    EXPECT_FALSE(moved.atAnchor);
    EXPECT_FLOAT_EQ(moved.heading, 0.9f - 0.5f);

    // Zooming switches the listener off and on.
    map->beginZoom();
    EXPECT_FALSE(state->positionListenerActive());
    state->onMapViewNotification(CNavcoreDrawer::ZoomEnded);  // told by "Renderer"
    EXPECT_TRUE(state->positionListenerActive());
    map->endZoom();
}

TEST_F(NavStateTest, WhilePausedAFixMovesNeitherTheMapNorTheMarker) {
    start();
    // The pause event is a transition from the state to itself, so pausing and resuming keep it
    // current.
    auto pause = [&](uint8_t on) {
        CRefPtr<CPauseDispatchGpsPosEvent> e(new CPauseDispatchGpsPosEvent);
        e->m_bPause = on;
        root->queue().post(CRefPtr<CEvent>(e.get()));
        dispatch();
    };
    pause(1);
    const navcore::Map_point centre = map->view().center();
    const navcore::Map_point pointer = state->gpsPointer()->placement().map;
    const navcore::Map_point moved{town.x + 500, town.y + 200};
    // The map record is moved too, so a recentring from either source would show in the centre
    // check.
    mapRecord->m_MapX.set(moved.x);
    mapRecord->m_MapY.set(moved.y);
    raw = moved;
    update();  // a full update
    EXPECT_EQ(map->view().center(), centre);
    EXPECT_EQ(state->gpsPointer()->placement().map, pointer);
    extrapolated = true;
    matched = moved;
    update();  // a quick one
    EXPECT_TRUE(nav->marker().atAnchor);

    // Resumed, the next fix moves them.
    pause(0);
    extrapolated = false;
    update();
    // After resuming, a non-extrapolated update is full again and moves both the view and the
    // pointer to the new fix.
    EXPECT_NE(map->view().center(), centre);
    EXPECT_EQ(state->gpsPointer()->placement().map, moved);
}

TEST_F(NavStateTest, AFullUpdateGivesAutoZoomTheFixSpeed) {
    start();
    // Each row is one update after the image of the one before; auto-zoom
    // remembers the whole km/h it was last given.
    const struct Row {
        double speed;
        bool extrapolated;
        float rememberedKmh;
    } rows[] = {{10, false, 36}, {20, true, 36}, {20, false, 72}, {5, false, 18}};
    float scale = map->view().getScale();
    for (const Row& r : rows) {
        fix.speed = r.speed;
        extrapolated = r.extrapolated;
        update();
        EXPECT_EQ(state->recentred(), !r.extrapolated) << r.speed;
        EXPECT_FLOAT_EQ(map->autoZoom().lastSpeedKmh, r.rememberedKmh) << r.speed;
        // The rules' advice for a new speed changes the view's scale.
        if (r.extrapolated) EXPECT_FLOAT_EQ(map->view().getScale(), scale) << r.speed;
        else EXPECT_NE(map->view().getScale(), scale) << r.speed;
        scale = map->view().getScale();
        // An image shown after each row lets the next row's update through.
        state->onMapViewNotification(CNavcoreDrawer::RenderShown);
    }
}

TEST_F(NavStateTest, AQuickUpdateRedrawsBothMarkerPlacesAndABusyRendererDropsIt) {
    start();
    update();  // a full update, then the image that shows it
    state->onMapViewNotification(CNavcoreDrawer::RenderShown);
    const CRectF old = nav->marker().rect;
    extrapolated = true;
    redraws.take();
    update();
    const CRectF now = nav->marker().rect;
    const std::vector<CRectF> asked = redraws.take();
    ASSERT_EQ(asked.size(), 1u);
    // One request covers both the old and the new marker rectangles, widened by one unit on every
    // side.
    EXPECT_FLOAT_EQ(asked[0].x, std::min(old.x, now.x) - 1.0f);
    EXPECT_FLOAT_EQ(asked[0].y, std::min(old.y, now.y) - 1.0f);
    EXPECT_FLOAT_EQ(asked[0].x + asked[0].width, std::max(old.x + old.width, now.x + now.width) + 1.0f);
    EXPECT_FLOAT_EQ(asked[0].y + asked[0].height, std::max(old.y + old.height, now.y + now.height) + 1.0f);

    // While a render runs the update is dropped.
    Gate gate;
    // The gate holds the renderer inside its render; with mapOpen true, requestRender really
    // starts one, so the view stays busy.
    gate.install(*map->view().renderer());
    gate.let(false);
    mapOpen = true;
    map->requestRender(true);
    gate.waitEntered(1);
    ASSERT_TRUE(map->view().isBusy());
    matched = {town.x + 700, town.y};
    update();
    EXPECT_EQ(state->droppedUpdates(), 1u);
    // The dropped update leaves the marker where the last accepted one put it.
    EXPECT_EQ(nav->marker().rect, now);
    // Released and waited on, and the map closed again, so later tests find an idle view.
    gate.let(true);
    map->view().waitIdle();
    mapOpen = false;
}

TEST_F(NavStateTest, InThe3DViewTheMarkerKeepsTheHeading) {
    map->view().setView3D(true);
    start();
    update();
    state->onMapViewNotification(CNavcoreDrawer::RenderShown);
    // In 3D the marker heading is the host's 0.9 without the orientation subtracted.
    EXPECT_FLOAT_EQ(nav->marker().heading, 0.9f);
    // Dragging the marker does not move the anchor.
    nav->draw(rect, gc);
    const CRectF marker = nav->marker().rect;
    const CPointF at{marker.x + 3, marker.y + 3};
    const CPointF before = nav->anchor();
    // Mouse codes as these tests use them: 1 press, 3 move, 2 release.
    state->onMouse(1, at);
    state->onMouse(3, {at.x + 20, at.y});
    state->onMouse(3, {at.x + 40, at.y});
    state->onMouse(2, {at.x + 40, at.y});
    EXPECT_FLOAT_EQ(nav->anchor().x, before.x);
    // The flat record's anchor is untouched by a marker drag in 3D.
    EXPECT_NEAR(Nav2Dsettings().m_CentreX.get(), 0.5, 1e-9);
    map->view().setView3D(false);
}

TEST_F(NavStateTest, GuidanceCodesReachTheDrawer) {
    start();
    redraws.take();
    CRouterMain& router = CRouterMain::instance();
    // Clears the list first, so the count below comes only from the banner ids set next.
    router.notifyListeners(IRouterMainListener::ManoeuvresCleared, 0);
    for (const char* id : {"IDB_LEFT", "IDB_RIGHT", "IDB_UTURN"})
        router.changeRouteRecord([id](RouteRecord& r) { r.bannerId = id; });
    EXPECT_EQ(nav->maneuverCount(), 2);
    router.notifyListeners(IRouterMainListener::ManoeuvresShown, 0);
    EXPECT_TRUE(nav->maneuversVisible());
    router.setBannerText("Main street");
    EXPECT_TRUE(nav->topBannerShown());
    EXPECT_EQ(nav->topBannerText(), CString("Main street"));
    router.setRouteText("No fix");
    EXPECT_TRUE(nav->bottomLineShown());
    EXPECT_EQ(nav->bottomLineText(), CString("No fix"));
    router.notifyListeners(IRouterMainListener::BannerHidden, 0);
    router.notifyListeners(IRouterMainListener::FixInfoHidden, 0);
    router.notifyListeners(IRouterMainListener::ManoeuvresHidden, 0);
    EXPECT_FALSE(nav->topBannerShown());
    EXPECT_TRUE(nav->topBannerText().empty());
    EXPECT_FALSE(nav->bottomLineShown());
    EXPECT_FALSE(nav->maneuversVisible());
    router.notifyListeners(IRouterMainListener::ManoeuvresCleared, 0);
    EXPECT_EQ(nav->maneuverCount(), 0);
    // Every shown or hidden text and list repaints the whole screen.
    size_t whole = 0;
    for (const CRectF& r : redraws.take()) whole += r.width == 0;
    // Six whole-screen requests: the three shows and the three hides; the two clears and the
    // record changes add none.
    EXPECT_EQ(whole, 6u);
}

TEST_F(NavStateTest, EnteringTwiceOrDyingWhileCurrentLeavesNoListenerBehind) {
    start();
    CRefPtr<CEvent> none;
    // A second entry while current, then a single leave: the banner set afterwards reaches no
    // drawer, so no listener stayed registered.
    state->enter(none);
    state->leave(none);
    CRouterMain::instance().setBannerText("Main street");
    EXPECT_FALSE(nav->topBannerShown());

    // A second state entered and destroyed without leaving; the notifications afterwards must not
    // reach it.
    CRefPtr<CNav2DState> other(new CNav2DState(hostFns));
    other->enter(none);
    other.reset();
    // Under AddressSanitizer a call into the freed state would stop here.
    CRouterMain::instance().setBannerText("Side street");
    CRouterMain::instance().notifyListeners(IRouterMainListener::BannerHidden, 0);
}

TEST_F(NavStateTest, TapsAndDragsOnTheMapSwitchToBrowse) {
    start();
    // A tap within the square.
    EXPECT_TRUE(state->onMouse(1, {10, 10}));
    EXPECT_TRUE(state->onMouse(3, {11.4f, 8.6f}));
    EXPECT_TRUE(state->onMouse(2, {11.4f, 8.6f}));
    dispatch();
    ASSERT_EQ(fsm->toggles.size(), 1u);
    EXPECT_EQ(fsm->toggles[0], (std::array<float, 3>{11.4f, 8.6f, 0}));
}

TEST_F(NavStateTest, ADragBeyondTheSquareSwitchesWithItsPoint) {
    start();
    EXPECT_TRUE(state->onMouse(1, {10, 10}));
    // A move of 1.6 along x leaves the square: the map drag starts, and the switch carries the
    // latest point with drag flag 1.
    EXPECT_TRUE(state->onMouse(3, {11.6f, 10}));
    EXPECT_TRUE(state->mapDragging());
    EXPECT_TRUE(state->onMouse(3, {13, 10}));
    dispatch();
    ASSERT_FALSE(fsm->toggles.empty());
    EXPECT_EQ(fsm->toggles[0], (std::array<float, 3>{13, 10, 1}));
}

TEST_F(NavStateTest, TheMarkerRecentresAndItsDragMovesTheAnchorIn2DOnly) {
    start();
    nav->draw(rect, gc);
    const CRectF marker = nav->marker().rect;
    const CPointF at{marker.x + 3, marker.y + 3};
    // Moves the view away so the recentring by the marker tap shows.
    map->view().setView({0, 0}, -1, 0, false);
    state->onMouse(1, at);
    EXPECT_EQ(nav->pressedItem(), CNavMode2DDrawer::kTargetMarker);
    state->onMouse(2, at);
    // Tapping the marker recentres on the town and hands the pressed item back to the map.
    EXPECT_EQ(map->view().center(), town);
    EXPECT_EQ(nav->pressedItem(), CNavMode2DDrawer::kTargetMap);

    state->onMouse(1, at);
    state->onMouse(3, {at.x + 2, at.y});  // leaves the square
    // The drag ends 80 right and 48 up of the press on the 800 by 480 screen, so the anchor moves
    // from 0.5, 0.64 to 0.5 + 80/800 = 0.6 and 0.64 - 48/480 = 0.54, in both the drawer and the
    // flat record.
    state->onMouse(3, {at.x + 80, at.y - 48});
    state->onMouse(2, {at.x + 80, at.y - 48});
    EXPECT_NEAR(nav->anchor().x, 0.6, 1e-5);
    EXPECT_NEAR(nav->anchor().y, 0.54, 1e-5);
    EXPECT_NEAR(Nav2Dsettings().m_CentreX.get(), 0.6, 1e-5);
    EXPECT_NEAR(Nav2Dsettings().m_CentreY.get(), 0.54, 1e-5);
    dispatch();
    // A marker drag does not switch to browse.
    EXPECT_TRUE(fsm->toggles.empty());
    {
        // The program's profile stores the dragged anchor; a reload of the
        // profile reads it back. The world's folder holds the file whatever
        // folder an earlier test left as the program's.
        CProfile reloaded;
        {
            navtest::AppDirectoryGuard appDir(TownWorld::get().folder.str());
            // The program's profile is pointed at a file in the world's folder and saved; a second
            // profile opened on the same file reads it back.
            CProfile::instance().Init("nav-anchor.db");
            ASSERT_TRUE(CProfile::instance().saveAll());
            reloaded.Init("nav-anchor.db");
        }
        NavViewSettings flat(reloaded, "Nav2Dsettings");
        EXPECT_NEAR(anchor(flat).x, 0.6, 1e-5);
        EXPECT_NEAR(anchor(flat).y, 0.54, 1e-5);
    }
    // The shared flat record is put back to the fixture's anchor for later tests.
    Nav2Dsettings().m_CentreX.set(0.5);
    Nav2Dsettings().m_CentreY.set(0.64);
}

TEST_F(NavStateTest, ACompassTapTogglesTheMapOrientation) {
    start();
    const CRectF compass = nav->itemRect(NavModeLayout::kCompass);
    const CPointF at{compass.x + 5, compass.y + 5};
    state->onMouse(1, at);
    // The press alone marks the compass for repainting; the release toggles the rotation.
    EXPECT_TRUE(nav->compassWidget().isDirty());
    state->onMouse(2, at);
    EXPECT_EQ(mapRecord->m_Rotation.get(), 0);
    EXPECT_FLOAT_EQ(state->orientationAngle(), 0);
    // The map itself turns: the direction on the map of a step to the right
    // on the screen, once the view is applied.
    auto rightOnTheMap = [this] {
        map->view().applyView();
        // The pivot is the anchor point 0.5, 0.64 of the screen rectangle.
        const CPointF pivot{rect.width * 0.5f, rect.height * 0.64f};
        const navcore::Map_point a = map->view().mapPointAt(pivot);
        const navcore::Map_point b = map->view().mapPointAt({pivot.x + 50, pivot.y});
        // The angle on the map of a 50-unit step to the right of the pivot; north-up gives the
        // baseline.
        return std::atan2(double(b.y) - a.y, double(b.x) - a.x);
    };
    const double northUp = rightOnTheMap();
    state->onMouse(1, at);
    state->onMouse(2, at);
    EXPECT_EQ(mapRecord->m_Rotation.get(), 1);
    EXPECT_FLOAT_EQ(state->orientationAngle(), 0.5f);
    // With rotation back on, the step turns by the stored heading: the angle difference, wrapped
    // to plus or minus pi, has size 0.5.
    EXPECT_NEAR(std::fabs(std::remainder(rightOnTheMap() - northUp, 2 * M_PI)), 0.5, 0.01);
    running = false;  // no compass without a provider
    state->onMouse(1, at);
    state->onMouse(2, at);
    EXPECT_EQ(mapRecord->m_Rotation.get(), 1);
}

TEST_F(NavStateTest, AnOpenPanelOverTheCompassIsRecorded) {
    start();
    const CRectF compass = nav->itemRect(NavModeLayout::kCompass);
    struct Case {
        int flag;
        CRectF panel;
        bool hidden;
    };
    // The rows depend on their order: a flag-2 panel over the compass shows it, flag 1 hides it, a
    // panel far below touches no item and leaves it hidden, and flag 0 keeps it hidden while
    // asking only for the top banner's repaint.
    const Case cases[] = {
        {2, {compass.x + 1, compass.y + 1, 5, 5}, false},
        {1, {compass.x + 1, compass.y + 1, 5, 5}, true},
        {2, {rect.width / 2, 1000, 5, 5}, true},  // meets no item: nothing changes
        {0, {compass.x + 1, compass.y + 1, 5, 5}, true},
    };
    for (const Case& c : cases) {
        CRefPtr<CHideEmergingMapPanelsEvent> hide(new CHideEmergingMapPanelsEvent);
        const float r[4] = {c.panel.x, c.panel.y, c.panel.width, c.panel.height};
        hide->arm(0, 0, c.flag, r, 0);
        CRefPtr<CEvent> event(hide.get());
        redraws.take();
        // The hide-panels event reaches the state through onReenter.
        state->onReenter(event);
        EXPECT_EQ(nav->panelHidden(), c.hidden) << c.flag;
        const std::vector<CRectF> asked = redraws.take();
        if (c.flag == 0) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0], nav->itemRect(NavModeLayout::kTopBanner));
        } else {
            const bool meets = CRectF::intersects(compass, c.panel);
            // A repaint of the compass is asked for once when the panel meets it, and not at all
            // otherwise.
            EXPECT_EQ(std::count(asked.begin(), asked.end(), compass), meets ? 1 : 0) << c.flag;
        }
    }
}

TEST_F(NavStateTest, TheGpsThreadRacesPaintsEntriesAndLeaves) {
    start();
    std::atomic<bool> stop{false};
    std::thread gps([&] {
        while (!stop.load()) update();
    });
    // A second thread flips the route work 200 times, switching extrapolation and the full-update
    // rhythm under the other two.
    std::thread routing([&] {
        for (int i = 0; i < 200 && !stop.load(); ++i)
            state->onRouteEvent(i % 2 ? IRouteListener::Finished : IRouteListener::Started, nullptr);
    });
    CRefPtr<CEvent> none;
    for (int i = 0; i < 40; ++i) {
        PaintContext paint;
        nav->draw(rect, paint);
        const CNavMode2DDrawer::Marker m = nav->marker();
        // Each paint, whatever the other threads did, keeps the marker at its 7.5 width.
        EXPECT_FLOAT_EQ(m.rect.width, 7.5f);
        state->onMapViewNotification(CNavcoreDrawer::RenderShown);
        // Leaves and re-enters at i = 5, 15, 25 and 35, while updates keep arriving.
        if (i % 10 == 5) {
            state->leave(none);
            state->enter(none);
        }
    }
    // Left before the threads stop, so the state is not current for the final check.
    state->leave(none);
    stop = true;
    gps.join();
    routing.join();
    const CNavMode2DDrawer::Marker before = nav->marker();
    matched = {town.x + 900, town.y + 900};
    // Route work is finished and the update is extrapolated, so a current state would move the
    // marker to matched; a left one must not.
    state->onRouteEvent(IRouteListener::Finished, nullptr);
    extrapolated = true;
    update();
    const CNavMode2DDrawer::Marker after = nav->marker();
    EXPECT_EQ(after.rect, before.rect);
    EXPECT_EQ(after.atAnchor, before.atAnchor);
    // Entered again before TearDown.
    state->enter(none);
}

}  // namespace
}  // namespace mapscreentest
