// The map screen's root and machine over the demo town, with the root
// queue's clock in the test's hands: the registry, the transitions, what an
// activation re-applies, day and night by setting, by the host's notices
// and by the repeater, the view mode and the screenshot.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "mapscreen/mapscreen_fixture.h"
#include "mapscreen/paint_context.h"
#include "platform/window.h"
#include "zozodi/framework/AnimationEvents.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/AppReady.h"
#include "zozodi/framework/CHideEmergingMapPanelsEvent.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/framework/ShellState.h"
#include "zozodi/mapscreen/CNavcoreDrawer.h"
#include "zozodi/mapscreen/CNavcoreFSM.h"
#include "zozodi/mapscreen/CNavcoreRoot.h"
#include "zozodi/mapscreen/COptionalMapDrawer.h"
#include "zozodi/mapscreen/MapScreenEvents.h"
#include "zozodi/mapscreen/MapScreenStates.h"
#include "zozodi/mapscreen/NavViewSettings.h"

namespace mapscreentest {

// The tests' own stand-in for the route-restore offer (never under the
// real key).
class TestRouteOffer : public CEvent {
    // Gives the class the class info that the handler list in the route-offer test installs on the
    // main queue.
    ZOZODI_CLASS(TestRouteOffer)
public:
    // Every instance carries the state-machine flag, added on top of whatever flags CEvent's
    // constructor set.
    TestRouteOffer() { m_Flags |= flagStateMachine; }
};
// The key differs from the one the machine asks for. Building by the machine's key therefore finds
// nothing until the route-offer test's buildByName hook returns one of these.
ZOZODI_REGISTER_CLASS(TestRouteOffer, CEvent, "zozodi.test.mapscreen.routeoffer")

namespace {

// Shared time in milliseconds for every root built with testClock. SetUp resets it, and the tests
// advance it by hand to make queue timers come due. It is atomic because the notice tests start
// threads.
std::atomic<int64_t> g_now{100000};
int64_t testClock() { return g_now.load(); }

// Counts every event it is handed. The route-offer test installs it on the main queue for one
// class and reads count after a dispatch.
struct Counter : CEventHandler {
    void handle(CRefPtr<CEvent>&) override { ++count; }
    int count = 0;
};

// Builds a CDateTime at the given minute with the seconds at zero, for location times and the
// machine's current time.
CDateTime utc(int year, int month, int day, int hour, int minute) {
    CDateTime t;
    t.set(year, month, day, hour, minute, 0);
    return t;
}

// Degrees to radians: 47.141 * radians is about 0.8228, the latitude handed over in fixAt.
constexpr double radians = M_PI / 180;

// Builds a root on the test clock, a drawer aimed at the demo town, and a Sources bundle whose
// hooks record what the machine asks for. The machine itself comes from makeMachine, or is built
// by hand when a test must change sources or ordering first.
class NavcoreFsmTest : public MapCommandsTest {
protected:
    void SetUp() override {
        MapCommandsTest::SetUp();
        // Reset before anything reads the clock, since earlier tests leave it advanced.
        g_now = 100000;
        settings = std::make_unique<MainSettings>(*TownWorld::get().profile);
        // Known starting settings: day, flat view, and an auto-zoom mask with both bits, which
        // later tests narrow to 1 or 2.
        settings->setDayNightMode(MainSettings::kDay);
        settings->setView3D(0);
        settings->setAutoZoomMask(3);
        mapRecord = std::make_unique<MapSettings>(*TownWorld::get().profile);

        // Timers on this root's queue read testClock, so none come due until a test moves g_now.
        root = new CNavcoreRoot(&testClock);
        root->setRect(rect);
        drawer = new CNavcoreDrawer;
        // Wake-ups are counted, not rendered: the flags stay as set.
        drawer->view().mapOpen = [] { return false; };
        root->setDrawer(CRefPtr<CDrawer>(drawer.get()));
        // Centres the view on the demo town at scale 5000 in flat mode before the first draw.
        drawer->view().setView(navcore::geo_to_map_point(townLon * radians, townLat * radians), 5000, 0, false);
        drawer->draw(rect, gc);  // targets, renderer, the first image
        // Every notification code the drawer sends is appended to seen, which the view-mode tests
        // compare as a whole.
        drawer->addNotification(&codes);
        codes.callback = [this](int32_t code) { seen.push_back(code); };

        sources.settings = settings.get();
        sources.schemes = schemes;
        sources.mainQueue = &mainQueue;
        // Counts each request for a location. This is how the tests observe a day/night detection.
        sources.fix = [this] {
            ++detections;
            return fix;
        };
        // The notice tests switch this between 1 and 2 to change how a first valid location is
        // treated.
        sources.providerKind = [this] { return providerKind; };
        sources.useLocalTime = [] { return true; };
        sources.activeMap = [this] { return mapRecord.get(); };
        // A fixed current time for the machine, so results don't depend on when the test runs.
        sources.utcNow = [] { return utc(2013, 3, 20, 12, 0); };
        // Records each point it is asked for and answers shotWorks. The screenshot test clears
        // this hook so the rebuilt machine uses the program's own.
        sources.screenshot = [this](CPointF p) {
            shots.push_back(p);
            return shotWorks;
        };
    }
    // Starts the machine before giving it to the root. The last repeater test shows that the
    // attaching step is what arms the repeater.
    void makeMachine() {
        fsm = new CNavcoreFSM(sources);
        fsm->start();
        root->setFSM(CRefPtr<CFrameFSM>(fsm.get()));
    }
    // Detaches and drops the machine before the drawer. It removes the drawer's notification
    // before the drawer is released, then drains mainQueue so events posted during the test are
    // not left for the next one.
    void TearDown() override {
        if (root) root->setFSM(CRefPtr<CFrameFSM>());
        fsm.reset();
        drawer->removeNotification(&codes);
        root.reset();
        drawer.reset();
        mainQueue.dispatch();
        MapCommandsTest::TearDown();
    }

    // A valid fix at Vaduz: day at noon UTC, night at ten in the evening.
    void fixAt(int hour) {
        // Radians, like the input to geo_to_map_point above.
        fix.latitude = 47.141 * radians;
        fix.longitude = 9.521 * radians;
        fix.horizontalAccuracy = 5;
        fix.fixTime = utc(2013, 3, 20, hour, 0);
    }
    int activeScheme() { return schemes->getActive()->m_SchemeId.get(); }
    // Posts the shared activation event and dispatches at once, so the state's activation work has
    // run when this returns.
    void activate() {
        root->queue().post(activate_root_event());
        root->queue().dispatch();
    }
    // Renders once on this thread: the view's pushed flags are cleared.
    void clearViewFlags() { drawer->view().doRender(-1); }
    // Counts render requests on the view. The tests compare differences, never absolute values.
    uint64_t wakes() { return drawer->view().wakeCount(); }

    // 800 by 480, so {400, 240} in the screenshot test is its centre.
    CRectF rect{0, 0, 800, 480};
    PaintContext gc;
    CEventQueue mainQueue;
    std::unique_ptr<MainSettings> settings;
    std::unique_ptr<MapSettings> mapRecord;
    CRefPtr<CNavcoreRoot> root;
    CRefPtr<CNavcoreDrawer> drawer;
    CRefPtr<CNavcoreFSM> fsm;
    CNavcoreFSM::Sources sources;
    MapViewNotification codes;
    std::vector<int> seen;
    CLocationFix fix;
    int providerKind = 2;
    int detections = 0;
    std::vector<CPointF> shots;
    bool shotWorks = true;
};

// Each key must resolve and name the expected parent. Each must also build by name, except the
// overlay base, which must not.
TEST(MapScreenRegistry, TheRootTheMachineTheStatesAndTheOverlayBase) {
    const CClassInfo* root = findClass("zozodi.root.navcore");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->parent(), findClass("zozodi.frame.root"));
    CRefPtr<CObject> made(BuildByName("zozodi.root.navcore"));
    EXPECT_NE(queryAs<CNavcoreRoot>(made.get()), nullptr);
    EXPECT_NE(queryAs<CRootFrame>(made.get()), nullptr);
    EXPECT_EQ(findClass("zozodi.fsm.frame.map")->parent(), findClass("zozodi.fsm.frame"));
    const CClassInfo* overlay = findClass("zozodi.optionalmapdrawer");
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->parent(), findClass("zozodi.object"));
    EXPECT_EQ(BuildByName("zozodi.optionalmapdrawer"), nullptr);  // abstract
    const std::pair<const char*, const char*> kinds[] = {{"zozodi.state.frame.nav2d", "zozodi.state.frame"},
                                                         {"zozodi.state.autoswitchbrose2d", "zozodi.state.frame"},
                                                         {"zozodi.drawer.navmode2d", "zozodi.drawer"},
                                                         {"zozodi.drawer.mapmode2d", "zozodi.drawer"}};
    for (auto [key, parent] : kinds) {
        ASSERT_NE(findClass(key), nullptr) << key;
        EXPECT_EQ(findClass(key)->parent(), findClass(parent)) << key;
        CRefPtr<CObject> object(BuildByName(key));
        EXPECT_TRUE(object) << key;
    }
}

TEST_F(NavcoreFsmTest, ThirteenTransitionsFromNavigation) {
    makeMachine();
    // The machine starts in the navigation state, and that state has its own drawer.
    CFSMState* nav = fsm->currentState();
    ASSERT_NE(queryAs<CNav2DState>(nav), nullptr);
    ASSERT_NE(queryAs<CNavMode2DDrawer>(queryAs<CFrameState>(nav)->getStateDrawer().get()), nullptr);
    // Browse is found through the table rather than built, so the rows compare against the same
    // instances the machine uses.
    CFSMState* browse = fsm->transitionTarget(nav, &CToggleAutoSwitchMapEvent::classInfo());
    ASSERT_NE(queryAs<CAutoSwitchBrowse2DState>(browse), nullptr);
    EXPECT_NE(queryAs<CMapMode2DDrawer>(queryAs<CFrameState>(browse)->getStateDrawer().get()), nullptr);
    // Thirteen rows with a target, seven from browse and six from navigation, then four that must
    // have none. A self-target is an event the state handles without leaving.
    const struct Row {
        CFSMState* from;
        const CClassInfo* event;
        CFSMState* to;
    } rows[] = {
        {browse, &CToggleNavModeEvent::classInfo(), nav},
        {browse, &CRepeatZoomEvent::classInfo(), browse},
        {browse, &CCursorBlinkingEvent::classInfo(), browse},
        {browse, &CGetGeoPointEvent::classInfo(), browse},
        {browse, &CSuspendRootActivityEvent::classInfo(), browse},
        {browse, &CResumeRootActivityEvent::classInfo(), browse},
        {browse, &CSetBookmarkEvent::classInfo(), browse},
        {nav, &CToggleAutoSwitchMapEvent::classInfo(), browse},
        {nav, &CActivateRootEvent::classInfo(), nav},
        {nav, &CPauseDispatchGpsPosEvent::classInfo(), nav},
        {nav, &CSuspendRootActivityEvent::classInfo(), nav},
        {nav, &CResumeRootActivityEvent::classInfo(), nav},
        {nav, &CHideEmergingMapPanelsEvent::classInfo(), nav},
        // None of these.
        {nav, &CCursorBlinkingEvent::classInfo(), nullptr},
        {nav, &CToggleNavModeEvent::classInfo(), nullptr},
        {browse, &CActivateRootEvent::classInfo(), nullptr},
        {browse, &CToggleAutoSwitchMapEvent::classInfo(), nullptr},
    };
    // Streams the event's name so that a failing row identifies itself.
    for (const Row& r : rows) EXPECT_EQ(fsm->transitionTarget(r.from, r.event), r.to) << r.event->name;

    // To browse and back; a listed event without a transition stays.
    root->queue().post(CRefPtr<CEvent>(new CToggleAutoSwitchMapEvent));
    root->queue().dispatch();
    EXPECT_EQ(fsm->currentState(), browse);
    // Browse has no row for activation, so the machine stays where it is.
    root->queue().post(activate_root_event());
    root->queue().dispatch();
    EXPECT_EQ(fsm->currentState(), browse);
    root->queue().post(CRefPtr<CEvent>(new CToggleNavModeEvent));
    root->queue().dispatch();
    EXPECT_EQ(fsm->currentState(), nav);
    // Cursor blinking has a row only from browse. From navigation it changes nothing.
    root->queue().post(CRefPtr<CEvent>(cursor_blinking_event_instance().get()));
    root->queue().dispatch();
    EXPECT_EQ(fsm->currentState(), nav);
}

// A screen over the map pauses the following of positions; the pause and
// its end reach the navigation page also while browsing.
TEST_F(NavcoreFsmTest, APauseOfThePositionsReachesTheNavigationPageFromEitherPage) {
    makeMachine();
    auto* nav = queryAs<CNav2DState>(fsm->currentState());
    ASSERT_NE(nav, nullptr);
    // A reference to one shared instance, so setting m_bPause and posting this same pointer reuses
    // it each time.
    const CRefPtr<CPauseDispatchGpsPosEvent>& pause = pause_dispatch_gps_pos_event();
    EXPECT_EQ(pause.get(), pause_dispatch_gps_pos_event().get());  // one shared instance
    auto send = [&](CEvent* e) {
        root->queue().post(CRefPtr<CEvent>(e));
        root->queue().dispatch();
    };
    pause->m_bPause = 1;
    send(pause.get());
    EXPECT_TRUE(nav->positionsPaused());
    EXPECT_EQ(fsm->currentState(), nav);
    send(new CToggleAutoSwitchMapEvent);
    ASSERT_NE(fsm->currentState(), nav);
    // Unpausing while in browse still reaches the navigation state, which remains the same object
    // across the round trip.
    pause->m_bPause = 0;
    send(pause.get());
    EXPECT_FALSE(nav->positionsPaused());
    pause->m_bPause = 1;
    send(pause.get());
    // A pause sent while browsing is still in force after returning to navigation.
    send(new CToggleNavModeEvent);
    EXPECT_EQ(fsm->currentState(), nav);
    EXPECT_TRUE(nav->positionsPaused());
    pause->m_bPause = 0;
    send(pause.get());
    EXPECT_FALSE(nav->positionsPaused());
}

TEST_F(NavcoreFsmTest, AttachingInstallsSixClassesBesideTheFramesTwo) {
    makeMachine();
    // A bare root frame whose queue starts empty, so the counts measure only what the machine
    // installs.
    CRefPtr<CRootFrame> other(new CRootFrame(&testClock));
    EXPECT_EQ(other->queue().classCount(), 0);
    fsm->attachToRoot(other);
    EXPECT_EQ(other->queue().classCount(), 2 + 6);  // also the map zoom
    // Detaching removes all eight, leaving the queue as it was found.
    fsm->detachFromRoot(other);
    EXPECT_EQ(other->queue().classCount(), 0);
}

TEST_F(NavcoreFsmTest, EveryActivationReappliesTheViewModeAndBrightness) {
    makeMachine();
    // The tilted view's settings are global, so the centre is saved here and restored at the end.
    // The value 0.75 shows up as the 3D anchor.
    NavViewSettings& tilted = Nav3Dsettings();
    const double savedY = tilted.m_CentreY.get();
    tilted.m_CentreY.set(0.75);
    // Created before the activations. At the end, wait_app_ready(0) checks it without waiting.
    create_app_ready_signal();
    const struct Row {
        int view3D, mask, brightness;
        bool autoZoom;
        float anchorY;
    } rows[] = {{1, 1, 80, true, 0.75f}, {0, 1, 200, false, 0.64f}, {0, 2, 120, true, 0.64f}, {1, 2, 90, false, 0.75f}};
    for (const Row& r : rows) {
        // Labels failures as 100 for 3D plus the mask, so the last row reads 102.
        SCOPED_TRACE(r.view3D * 100 + r.mask);
        settings->setView3D(r.view3D);
        settings->setAutoZoomMask(r.mask);
        settings->setBrightness(r.brightness);
        // Angle 255 in the settings and 0.5 in the view tell the two sources apart: only a 3D
        // activation replaces 0.5.
        settings->setPerspectiveAngle(255);
        clearViewFlags();
        drawer->view().setPerspectiveAngle(0.5f);
        // Cleared again after the view's own setter, so the flags checked below can only come from
        // the activation.
        clearViewFlags();
        seen.clear();
        activate();
        CRenderThreadProc& view = drawer->view();
        EXPECT_EQ(view.is3D(), r.view3D == 1);
        EXPECT_TRUE(view.displayModeChanged());
        EXPECT_FLOAT_EQ(view.perspectiveAngle(), r.view3D == 1 ? perspective_angle(*settings) : 0.5f);
        // Exactly one view-mode notice per activation, even when the mode is the same as the row
        // before.
        EXPECT_EQ(seen, std::vector<int>{CNavcoreDrawer::ViewModeChanged});
        EXPECT_EQ(drawer->autoZoom().enabled, r.autoZoom);
        EXPECT_FLOAT_EQ(view.anchor().y, r.anchorY);
        EXPECT_TRUE(view.dirty());
        EXPECT_EQ(schemes->getActive()->brightness(), r.brightness);
        // Activation leaves the forced day/night flag cleared, which the next test relies on.
        EXPECT_FALSE(fsm->forceDayNight());
        // Activation maps the current state to itself, whichever state that is.
        EXPECT_EQ(fsm->currentState(), fsm->transitionTarget(fsm->currentState(), &CActivateRootEvent::classInfo()));
    }
    EXPECT_TRUE(wait_app_ready(0));
    destroy_app_ready_signal();
    tilted.m_CentreY.set(savedY);
}

TEST_F(NavcoreFsmTest, OneRouteRestoreOfferPerActivationOnceItsClassExists) {
    std::vector<std::string> asked;
    // Null at first: the hook then falls back to BuildByName, which finds nothing under the
    // machine's key.
    CObject* (*offer)(const char*) = nullptr;
    sources.buildByName = [&](const char* key) -> CObject* {
        asked.push_back(key);
        return offer ? offer(key) : BuildByName(key);
    };
    makeMachine();
    CRefPtr<Counter> counter(new Counter);
    const CClassInfo* classes[] = {&TestRouteOffer::classInfo()};
    mainQueue.installHandler(CRefPtr<CEventHandler>(counter.get()), 1, classes);
    activate();  // the real class is not there yet: nothing
    mainQueue.dispatch();
    EXPECT_EQ(counter->count, 0);
    // A lambda with no captures converts to the plain function pointer offer.
    offer = [](const char*) -> CObject* { return new TestRouteOffer; };
    activate();
    activate();
    mainQueue.dispatch();
    // Two offers for the two later activations, delivered through the main queue rather than the
    // root's.
    EXPECT_EQ(counter->count, 2);
    // Three lookups, one per activation, counting the first that found nothing: the machine
    // repeats the lookup each time rather than remembering a failure.
    EXPECT_EQ(asked, (std::vector<std::string>(3, "zozodi.event.route.restore.delay")));
    mainQueue.uninstallHandler(CRefPtr<CEventHandler>(counter.get()), 1, classes);
}

TEST_F(NavcoreFsmTest, DayOrNightChangesTheViewOnlyOnAChangeOrWhileForced) {
    makeMachine();
    CRenderThreadProc& view = drawer->view();
    // A fresh machine is forced, so row one applies an unchanged day. After the activation in row
    // two, an unchanged value does nothing. Each later flip marks both the display and route
    // colours and wakes the view once.
    const struct Row {
        bool activateFirst;  // clears the force flag
        bool night;
        bool displayChanged, routeChanged;
        int wakes;
    } rows[] = {
        {false, false, true, false, 1},   // forced: applied though unchanged
        {true, false, false, false, 0},   // unchanged: nothing
        {false, true, true, true, 1},     // a change
        {false, true, false, false, 0},
        {false, false, true, true, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(int(&r - rows));
        if (r.activateFirst) activate();
        // Both flags are cleared on every row, so each expectation reflects only this setDayNight.
        clearViewFlags();
        view.routeColorsChangedFlag() = false;
        const uint64_t before = wakes();
        fsm->setDayNight(r.night);
        // The active scheme follows the request on every row, even when the view is left alone.
        EXPECT_EQ(activeScheme(), r.night ? ColorSettings::kNightScheme : ColorSettings::kDayScheme);
        EXPECT_EQ(view.displayModeChanged(), r.displayChanged);
        EXPECT_EQ(view.routeColorsChangedFlag().load(), r.routeChanged);
        EXPECT_EQ(view.night(), r.night);
        EXPECT_EQ(drawer->night(), r.night);
        EXPECT_EQ(wakes() - before, uint64_t(r.wakes));
    }
    // A change while the map is dragged, or while no map is open, asks for
    // no render.
    uint64_t before = wakes();
    // While dragging, the night flag still updates but no wake is requested.
    drawer->beginDrag({100, 100});
    fsm->setDayNight(true);
    EXPECT_TRUE(view.night());
    EXPECT_EQ(wakes(), before);
    drawer->endDrag();
    // Marks the map as gone. The MapOpened notice at the end puts it back for what follows.
    drawer->onMapDatasetEvent(IMapDatasetListener::MapWillBeDestroyed);
    fsm->setDayNight(false);
    EXPECT_FALSE(view.night());
    EXPECT_EQ(wakes(), before);
    drawer->onMapDatasetEvent(IMapDatasetListener::MapOpened);
}

TEST_F(NavcoreFsmTest, HostNoticesAreActedOnByTheMainQueueOnly) {
    makeMachine();
    // Runs the notice on its own thread and joins it, so anything done directly is finished before
    // the checks.
    auto fromHostThread = [&](int32_t code) {
        std::thread host([&] { fsm->onMapDatasetEvent(code); });
        host.join();
    };
    // Opened, automatic, nothing to decide by: day.
    settings->setDayNightMode(MainSettings::kAutomatic);
    schemes->setActiveScheme(ColorSettings::kNightScheme);
    fromHostThread(IMapDatasetListener::MapOpened);
    EXPECT_EQ(activeScheme(), ColorSettings::kNightScheme);  // not before the main queue runs
    mainQueue.dispatch();
    EXPECT_EQ(activeScheme(), ColorSettings::kDayScheme);
    // Opened in night mode: night.
    settings->setDayNightMode(MainSettings::kNight);
    schemes->setActiveScheme(ColorSettings::kDayScheme);
    fromHostThread(IMapDatasetListener::MapOpened);
    EXPECT_EQ(activeScheme(), ColorSettings::kDayScheme);
    mainQueue.dispatch();
    EXPECT_EQ(activeScheme(), ColorSettings::kNightScheme);
    // Opened, automatic, a valid fix at night decides.
    settings->setDayNightMode(MainSettings::kAutomatic);
    // Ten in the evening at the town puts automatic mode on night.
    fixAt(22);
    fromHostThread(IMapDatasetListener::MapOpened);
    mainQueue.dispatch();
    EXPECT_EQ(activeScheme(), ColorSettings::kNightScheme);

    // Positions: a detection at most once a minute of the root's clock; a
    // first valid fix from a live receiver at once, from a replay as a
    // position.
    const struct Row {
        int64_t advance;
        int32_t code;
        int provider;
        int detections;
    } rows[] = {
        {0, IMapDatasetListener::PositionChanged, 2, 1},  // the first since the machine began
        {0, IMapDatasetListener::PositionChanged, 2, 0},
        {59999, IMapDatasetListener::MapWillBeDestroyed, 2, 0},
        {1, IMapDatasetListener::MapWillBeDestroyed, 2, 1},
        {0, IMapDatasetListener::FirstValidFix, 1, 1},
        {0, IMapDatasetListener::FirstValidFix, 1, 1},
        {0, IMapDatasetListener::FirstValidFix, 2, 0},
        {60000, IMapDatasetListener::FirstValidFix, 2, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(int(&r - rows));
        g_now += r.advance;
        providerKind = r.provider;
        const int before = detections;
        fromHostThread(r.code);
        // Nothing happens on the host thread itself: detection waits for the main queue.
        EXPECT_EQ(detections, before);
        mainQueue.dispatch();
        EXPECT_EQ(detections - before, r.detections);
    }
    // Not automatic: positions decide nothing.
    settings->setDayNightMode(MainSettings::kDay);
    // Two minutes on is well past the one-minute gap, so only the mode can explain the absence of
    // a detection.
    g_now += 120000;
    const int before = detections;
    fromHostThread(IMapDatasetListener::PositionChanged);
    mainQueue.dispatch();
    EXPECT_EQ(detections, before);
}

TEST_F(NavcoreFsmTest, TheRepeaterDetectsEveryMinuteAndOnlyOneIsEverPending) {
    makeMachine();
    fixAt(12);
    settings->setDayNightMode(MainSettings::kAutomatic);
    EXPECT_EQ(detections, 1);  // at once
    EXPECT_TRUE(fsm->repeaterPending());
    // The first firing is due 1 ms after arming, at 100001. The next comes 60000 later, at 160001:
    // 160000 is not enough.
    g_now += 1;
    root->queue().dispatch();
    EXPECT_EQ(detections, 2);  // the repeater's first firing
    g_now += 59999;
    root->queue().dispatch();
    EXPECT_EQ(detections, 2);
    g_now += 1;
    root->queue().dispatch();
    EXPECT_EQ(detections, 3);

    // To night: shown at once; the repeater lapses at its next firing.
    settings->setDayNightMode(MainSettings::kNight);
    EXPECT_EQ(activeScheme(), ColorSettings::kNightScheme);
    EXPECT_FALSE(fsm->autoDayNight());
    // The pending repeater fires once at its due time. It finds manual mode, detects nothing and
    // does not re-arm.
    g_now += 60000;
    root->queue().dispatch();
    EXPECT_EQ(detections, 3);
    EXPECT_FALSE(fsm->repeaterPending());
    g_now += 120000;
    root->queue().dispatch();
    EXPECT_EQ(detections, 3);

    // Automatic, away and back within the minute: one repeater goes on.
    settings->setDayNightMode(MainSettings::kAutomatic);
    EXPECT_EQ(detections, 4);
    g_now += 1;
    root->queue().dispatch();
    EXPECT_EQ(detections, 5);
    settings->setDayNightMode(MainSettings::kDay);
    settings->setDayNightMode(MainSettings::kAutomatic);
    EXPECT_EQ(detections, 6);  // the switch back detects at once
    for (int minute = 1; minute <= 3; ++minute) {
        g_now += 60000;
        root->queue().dispatch();
        EXPECT_EQ(detections, 6 + minute) << minute;
    }
    // A location at noon keeps the day scheme throughout.
    EXPECT_EQ(activeScheme(), ColorSettings::kDayScheme);
}

// Without a root the machine detects and applies at once, but has no queue for the repeater until
// setFSM attaches it.
TEST_F(NavcoreFsmTest, AutomaticModeBeforeTheMachineHasARootStartsItsRepeaterOnAttaching) {
    fixAt(22);
    settings->setDayNightMode(MainSettings::kAutomatic);
    fsm = new CNavcoreFSM(sources);
    fsm->start();
    EXPECT_EQ(detections, 1);
    EXPECT_EQ(activeScheme(), ColorSettings::kNightScheme);
    EXPECT_FALSE(fsm->repeaterPending());
    root->setFSM(CRefPtr<CFrameFSM>(fsm.get()));
    EXPECT_TRUE(fsm->repeaterPending());
    g_now += 1;
    root->queue().dispatch();
    EXPECT_EQ(detections, 2);
}

TEST_F(NavcoreFsmTest, AViewModeChangeUpdatesTheViewTheAutoZoomAndTheAnchor) {
    makeMachine();
    NavViewSettings& tilted = Nav3Dsettings();
    const double savedY = tilted.m_CentreY.get();
    tilted.m_CentreY.set(0.7);
    settings->setAutoZoomMask(2);
    seen.clear();
    // Changing the setting alone, with no activation, updates the view, the auto zoom and the
    // anchor.
    settings->setView3D(1);
    EXPECT_TRUE(drawer->view().is3D());
    EXPECT_FALSE(drawer->autoZoom().enabled);
    EXPECT_FLOAT_EQ(drawer->view().anchor().y, 0.7f);
    settings->setView3D(0);
    EXPECT_FALSE(drawer->view().is3D());
    EXPECT_TRUE(drawer->autoZoom().enabled);
    EXPECT_FLOAT_EQ(drawer->view().anchor().y, 0.64f);
    // One notice per setting change, in both directions.
    EXPECT_EQ(seen, (std::vector<int>{CNavcoreDrawer::ViewModeChanged, CNavcoreDrawer::ViewModeChanged}));
    tilted.m_CentreY.set(savedY);
}

TEST_F(NavcoreFsmTest, TheScreenshotIsNamedByTheMapCentreAndNoted) {
    makeMachine();
    // The map point under the centre of the 800 by 480 rect.
    const navcore::Map_point centre = drawer->view().mapPointAt({400, 240});
    const GeoPointF geo = CMapDataset::mapToGeo(centre);
    int64_t now = 5000;
    // The drawer's note timing reads this local value, so the test decides when the note expires.
    drawer->clock = [&] { return now; };
    // The real screenshot of a headless window into the program folder.
    platform::Window_config config;
    config.width = 320;
    config.height = 240;
    config.kind = platform::Window_kind::headless;
    std::unique_ptr<platform::Window> window = platform::create_window(config, {});
    shell_set_main_window(window.get());
    sources.screenshot = nullptr;  // rebuilt machine uses the program's
    // The old machine is detached first, so only the rebuilt one handles the capture.
    root->setFSM(CRefPtr<CFrameFSM>());
    fsm = new CNavcoreFSM(sources);
    fsm->start();
    root->setFSM(CRefPtr<CFrameFSM>(fsm.get()));
    const std::filesystem::path folder = std::filesystem::path(platform::app_directory()) / "screenshots";
    // Starts from an empty folder, so exactly one file can be counted.
    std::filesystem::remove_all(folder);

    root->queue().post(CRefPtr<CEvent>(new CCaptureScreenEvent));
    root->queue().dispatch();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    char tail[64];
    // The file name ends with the centre's latitude and longitude in degrees to six places.
    // 57.29578 converts the dataset's radians.
    std::snprintf(tail, sizeof tail, "_%.6f_%.6f.bmp", double(geo.lat * 57.29578f), double(geo.lon * 57.29578f));
    EXPECT_NE(names[0].find(tail), std::string::npos) << names[0] << " " << tail;
    // The centre found must lie near the town.
    EXPECT_NEAR(geo.lat / radians, townLat, 0.05);

    // Two lines from the next paint, for a second.
    gc.calls.clear();
    drawer->draw(rect, gc);
    const std::vector<std::string> lines = gc.named("showText");
    ASSERT_EQ(lines.size(), 2u);
    // The second line shows a pattern relative to the program folder, not the exact file name.
    EXPECT_EQ(lines[1], "showText:./screenshots/wayfindorix*.bmp");
    // At 6001, 1001 ms after the capture at 5000 and just past a second, the note is gone.
    now += 1001;
    gc.calls.clear();
    drawer->draw(rect, gc);
    EXPECT_TRUE(gc.named("showText").empty());

    // A file that cannot be written: no note.
    std::filesystem::remove_all(folder);
    // A regular file at the folder's path leaves no folder for the capture to write into.
    std::ofstream(folder.string()) << "not a folder";
    root->queue().post(CRefPtr<CEvent>(new CCaptureScreenEvent));
    root->queue().dispatch();
    gc.calls.clear();
    drawer->draw(rect, gc);
    EXPECT_TRUE(gc.named("showText").empty());
    std::filesystem::remove(folder);
    // Clears the shell's window pointer before the local window is destroyed at the end of the
    // scope.
    shell_set_main_window(nullptr);
}

TEST_F(NavcoreFsmTest, NavigationPutsTheViewWhereTheMapWasLastSeen) {
    // At the first paint when the machine began without a map drawer.
    const navcore::Map_point town = navcore::geo_to_map_point(townLon * radians, (townLat + 0.002) * radians);
    MapSettings* active = active_map_settings();
    ASSERT_NE(active, nullptr);
    // Map records are shared across tests, so the position is saved and restored at the end.
    const int32_t savedX = active->m_MapX.get(), savedY = active->m_MapY.get();
    active->m_MapX.set(town.x);
    active->m_MapY.set(town.y);
    Nav2Dsettings().m_Scale.set(7000.0);
    fsm = new CNavcoreFSM(sources);
    fsm->start();  // no frame yet
    root->setFSM(CRefPtr<CFrameFSM>(fsm.get()));
    const uint64_t before = wakes();
    // The root's first paint is what moves the view. Nothing before it does.
    root->draw(gc, rect);
    EXPECT_EQ(drawer->view().center(), town);
    EXPECT_NEAR(drawer->getScale(), 7000, 1);
    // Moving the view requests at least one render.
    EXPECT_GT(wakes(), before);
    Nav2Dsettings().m_Scale.set(5000.0);
    active->m_MapX.set(savedX);
    active->m_MapY.set(savedY);
}

}  // namespace
}  // namespace mapscreentest
