// The GPS source screen: its frame tree, button 4 following the location
// manager and the provider events, what the buttons do, which presses it
// takes, the screen title and the title strip.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "location_screens_fixture.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CEventQueue.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/framework/ScreenRoots.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/locationscreens/CLocationManagerDrawer.h"
#include "zozodi/locationscreens/CLocationManagerFSM.h"
#include "zozodi/locationscreens/LocationManagerRoot.h"
#include "zozodi/locationscreens/LocationProviderEvents.h"

namespace locationtest {

// A settings page for a fake provider; it takes every press in its frame.
class ScreenTestPageFSM : public CFrameFSM {
    ZOZODI_CLASS(ScreenTestPageFSM)
public:
    int presses = 0;
    void getInitialState(CRefPtr<CFSMState>& state) override { state = CRefPtr<CFSMState>(new CNopState()); }
    bool onMouse(int32_t kind, CPointF) override {
        if (kind == 1) ++presses;
        return true;
    }
};

class ScreenTestPageDrawer : public CDrawer {
    ZOZODI_CLASS(ScreenTestPageDrawer)
public:
    void draw(const CRectF&, CGraphContext&) override {}
};

// Keeps the events posted to a queue for the classes it listens to.
class PostedEvents : public CEventHandler {
    ZOZODI_CLASS(PostedEvents)
public:
    std::vector<CRefPtr<CEvent>> events;
    void handle(CRefPtr<CEvent>& event) override { events.push_back(event); }
};

ZOZODI_REGISTER_CLASS(ScreenTestPageFSM, CFrameFSM, "zozodi.test.locationscreens.fsm.screenpage")
ZOZODI_REGISTER_CLASS(ScreenTestPageDrawer, CDrawer, "zozodi.test.locationscreens.drawer.screenpage")
ZOZODI_REGISTER_CLASS(PostedEvents, CEventHandler, "zozodi.test.locationscreens.postedevents")

namespace {

// Root changes are caught on the main queue, and the provider's stop and uninstall events on the
// screen's own queue.
const CClassInfo* const kRootChanges[] = {&CChangeRootEvent::classInfo()};
const CClassInfo* const kProviderEvents[] = {&CLPStopEvent::classInfo(), &CLPUninstallEvent::classInfo()};

class LocationManagerScreenTest : public testing::Test {
public:
    const CRectF kScreen{0, 0, 127, 72};

    // The screen is built with no outer drawer; the tests reach its own drawer and its machine
    // through the root.
    void SetUp() override {
        neutralTheme();
        root = createLocationManagerRoot(kScreen, CRefPtr<CDrawer>());
        ASSERT_TRUE(root);
        assignCast(drawer, root->getOwnDrawer());
        ASSERT_TRUE(drawer);
        machine = queryAs<CLocationManagerFSM>(root->getFSM().get());
        ASSERT_TRUE(machine);
        mainEQ().installHandler(CRefPtr<CEventHandler>(changes), 1, kRootChanges);
        root->queue().installHandler(CRefPtr<CEventHandler>(posted), 2, kProviderEvents);
    }
    // The test leaves first, while the handlers are still installed, so every title pushed is
    // popped. The settings pages handed to the fakes are dropped, so the next SetUp starts without
    // them.
    void TearDown() override {
        leaveAll();
        mainEQ().uninstallHandler(CRefPtr<CEventHandler>(changes), 1, kRootChanges);
        root->queue().uninstallHandler(CRefPtr<CEventHandler>(posted), 2, kProviderEvents);
        mainEQ().dispatch();
        for (const char* name : {kGpsApi, kNmeaComm, kNmeaFile}) providers[name].settingsFSM = nullptr;
    }

    // Dispatching right after posting makes the event's effect visible on the very next line.
    void post(const CRefPtr<CEvent>& event) {
        root->queue().post(event);
        root->queue().dispatch();
    }
    // Every activation pushes the title and every leaving pops it: the
    // test leaves as often as it activated.
    void activate() {
        ++activations;
        post(activate_root_event());
    }
    void leave() {
        --activations;
        post(deactivate_root_event());
    }
    void leaveAll() {
        while (activations > 0) leave();
    }
    // The page machine is started before it is handed to the provider, so it already has a current
    // state when the screen shows it.
    void giveSettingsPage(const char* name) {
        CRefPtr<CFrameFSM> page(new ScreenTestPageFSM());
        page->start();
        providers[name].settingsFSM = page;
        providers[name].settingsDrawer = CRefPtr<CDrawer>(new ScreenTestPageDrawer());
    }
    // The provider is selected before start, since start acts on the selected one.
    void run(const char* name) {
        manager().selectProvider(providers.provider(name));
        manager().start();
    }

    // Button 4: its label, and whether it is enabled. The bar paints the
    // label of an enabled button only: a switched-off one leaves its cell
    // empty, as the never enabled Tips does.
    std::string button4() {
        frametest::RecordingGraphContext gc;
        drawer->buttons().draw(gc);
        const std::vector<std::string> texts = shownTexts(parseCalls(gc.calls));
        const std::string label = drawer->buttons().itemText(CLocationManagerDrawer::kButton4).str();
        const bool on = drawer->buttons().isItemEnabled(CLocationManagerDrawer::kButton4);
        EXPECT_EQ(std::find(texts.begin(), texts.end(), label) != texts.end(), on) << label;
        EXPECT_EQ(std::find(texts.begin(), texts.end(), "T_ID_TIPS"), texts.end()) << "Tips is painted";
        return label + (on ? "" : " (off)");
    }
    CPointF cellCentre(int index) {
        const CRectF c = drawer->buttons().cellRect(index);
        return {c.x + c.width / 2, c.y + c.height / 2};
    }
    void tap(CPointF press, CPointF release) {
        root->dispatchMouse(1, press);
        root->dispatchMouse(2, release);
    }
    // The main queue is drained before reading, because root changes are delivered there only on
    // dispatch; the recorded events are then cleared.
    std::vector<int32_t> rootChanges() {
        mainEQ().dispatch();
        std::vector<int32_t> out;
        for (const CRefPtr<CEvent>& e : changes->events)
            if (auto* change = queryAs<CChangeRootEvent>(e.get())) out.push_back(change->m_Action);
        changes->events.clear();
        return out;
    }
    // The display name of the selected provider, or "" if none is selected.
    std::string current() {
        CRefPtr<CLocationProvider> p = manager().getProvider();
        return p ? p->getDisplayName().str() : "";
    }
    static CLocationManager& manager() { return FakeProviders::manager(); }

    // Three fake providers; the tests pick them by the names kGpsApi, kNmeaComm and kNmeaFile.
    FakeProviders providers{{kGpsApi, kNmeaComm, kNmeaFile}};
    CRefPtr<CRootFrame> root;
    CRefPtr<CLocationManagerDrawer> drawer;
    CLocationManagerFSM* machine = nullptr;
    CRefPtr<PostedEvents> changes{new PostedEvents()};
    CRefPtr<PostedEvents> posted{new PostedEvents()};
    int activations = 0;
};

TEST_F(LocationManagerScreenTest, TheScreenAndItsParts) {
    EXPECT_STREQ(root->getClass()->name, "zozodi.root.LocationManagerRoot");
    EXPECT_TRUE(queryAs<CLocationManagerRoot>(root.get()));
    EXPECT_EQ(root->getRect(), kScreen);
    EXPECT_STREQ(drawer->getClass()->name, "zozodi.frame.drawer.LocationManagerDrawer");
    EXPECT_STREQ(machine->getClass()->name, "zozodi.fsm.frame.LocationManagerFSM");
    // The title strip takes the top 9% of the height, 6.48 units, and the bar the bottom 12%, 8.64
    // units, so it starts at 72 − 8.64 = 63.36.
    EXPECT_EQ(drawer->titleRect(), (CRectF{0, 0, 127, 0.09f * 72}));
    EXPECT_EQ(drawer->barRect(), (CRectF{0, 72 - 0.12f * 72, 127, 0.12f * 72}));
    // The provider frame in the band between the strip and the bar.
    CRefPtr<CFrame> band = root->firstChild();
    ASSERT_TRUE(band);
    EXPECT_STREQ(band->getClass()->name, "zozodi.frame.LocationProviderFrame");
    // The band runs from 6.48 down to 63.36, a height of 0.79 × 72 = 56.88, and it is the root's
    // only child.
    EXPECT_EQ(band->getRect(), (CRectF{0, 0.09f * 72, 127, 0.79f * 72}));
    EXPECT_FALSE(band->nextSibling());
    // Laid out once.
    drawer->layout({0, 0, 10, 10});
    EXPECT_EQ(drawer->barRect(), (CRectF{0, 72 - 0.12f * 72, 127, 0.12f * 72}));
    EXPECT_EQ(drawer->buttons().count(), 4);
    EXPECT_FALSE(drawer->buttons().isItemEnabled(CLocationManagerDrawer::kTips));
}

// Each row shows button 4 after one change of state. For example, a stop event arriving while the
// provider still runs switches Settings off, while a real stop offers another provider.
TEST_F(LocationManagerScreenTest, Button4FollowsTheManager) {
    // Each row: the set-up, then the event delivered (none: the screen
    // activated), then button 4.
    struct Row {
        const char* name;
        void (*setUp)(LocationManagerScreenTest&);
        const CRefPtr<CEvent> event;
        const char* button;
    };
    using T = LocationManagerScreenTest;
    auto none = [](T&) {};
    auto stoppedFile = [](T& t) { t.manager().selectProvider(t.providers.provider(kNmeaFile)); };
    auto runningWithSettings = [](T& t) {
        t.giveSettingsPage(kNmeaFile);
        t.run(kNmeaFile);
    };
    auto runningWithout = [](T& t) { t.run(kGpsApi); };
    // activate comes before deactivate, so the screen is showing when the provider is dropped;
    // leaveAll later balances that activation.
    auto dropped = [](T& t) {
        t.run(kNmeaFile);
        t.activate();
        t.manager().deactivate();
    };
    auto stoppedAfterRunning = [](T& t) {
        t.run(kGpsApi);
        t.activate();
        t.manager().stop(false);
    };
    auto startedWithSettings = [](T& t) {
        t.giveSettingsPage(kNmeaComm);
        t.manager().selectProvider(t.providers.provider(kNmeaComm));
        t.activate();
        t.manager().start();
    };
    const Row rows[] = {
        {"no provider, activated", none, CRefPtr<CEvent>(), "T_ID_SETTINGS (off)"},
        {"a stopped provider, activated", stoppedFile, CRefPtr<CEvent>(), "T_ID_ANOTHER_PROVIDER"},
        {"running with a settings page, activated", runningWithSettings, CRefPtr<CEvent>(), "T_ID_SETTINGS"},
        {"running without one, activated", runningWithout, CRefPtr<CEvent>(), "T_ID_ANOTHER_PROVIDER"},
        {"a provider connected", stoppedFile, CRefPtr<CEvent>(new CLPInstallEvent()), "T_ID_ANOTHER_PROVIDER"},
        {"none connected", none, CRefPtr<CEvent>(new CLPInstallEvent()), "T_ID_SETTINGS (off)"},
        {"the provider dropped", dropped, CRefPtr<CEvent>(new CLPUninstallEvent()), "T_ID_ANOTHER_PROVIDER (off)"},
        {"dropped but another set", stoppedFile, CRefPtr<CEvent>(new CLPUninstallEvent()), "T_ID_SETTINGS (off)"},
        {"started with a settings page (enabled flag kept)", startedWithSettings,
         CRefPtr<CEvent>(new CLPStartEvent()), "T_ID_SETTINGS"},
        {"started without one", runningWithout, CRefPtr<CEvent>(new CLPStartEvent()), "T_ID_ANOTHER_PROVIDER (off)"},
        {"a start that did not run", stoppedFile, CRefPtr<CEvent>(new CLPStartEvent()), "T_ID_SETTINGS (off)"},
        {"stopped", stoppedAfterRunning, CRefPtr<CEvent>(new CLPStopEvent(1)), "T_ID_ANOTHER_PROVIDER"},
        {"a stop while still running", runningWithSettings, CRefPtr<CEvent>(new CLPStopEvent(1)),
         "T_ID_SETTINGS (off)"},
    };
    // Each row is built from scratch: the old fixture is torn down, the manager is stopped and
    // forgets its provider, and a new screen is built before the row's set-up runs.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        manager().deactivate();
        SetUp();
        row.setUp(*this);
        // No event: the screen activated.
        if (row.event)
            post(row.event);
        else
            activate();
        EXPECT_EQ(button4(), row.button);
        leaveAll();
    }
    // The manager is left deactivated, so the providers of this test do not reach later ones.
    manager().deactivate();
}

// Button 4 works in two steps. On a running provider it stops it and keeps it selected; on a
// stopped one it drops it and stores "Disabled"; with no provider it does nothing.
TEST_F(LocationManagerScreenTest, Button4StopsARunningProviderAndDropsAStoppedOne) {
    run(kGpsApi);
    activate();
    tap(cellCentre(3), cellCentre(3));
    EXPECT_FALSE(manager().isRunning());
    EXPECT_EQ(current(), "GPSAPI") << "stopped, not dropped";
    // The stop event is only posted by the tap; the recording handler sees it once the queue is
    // dispatched.
    ASSERT_EQ(posted->events.size(), 0u) << "posted, not yet delivered";
    root->queue().dispatch();
    ASSERT_EQ(posted->events.size(), 1u);
    auto* stop = queryAs<CLPStopEvent>(posted->events[0].get());
    ASSERT_TRUE(stop);
    // The stop the button posts carries restartOnExit = 1.
    EXPECT_EQ(stop->restartOnExit, 1);
    EXPECT_EQ(button4(), "T_ID_ANOTHER_PROVIDER");
    // After the tap, no button is left pressed and no frame keeps the capture.
    EXPECT_EQ(drawer->buttons().pressedIndex(), -1);
    EXPECT_EQ(root->captureFrame(), nullptr);

    // Stopped: the provider is dropped and "Disabled" stored.
    posted->events.clear();
    tap(cellCentre(3), cellCentre(3));
    EXPECT_EQ(current(), "");
    EXPECT_EQ(LocationManagerSettings::instance().providerName.get().str(), LocationManagerSettings::disabled);
    root->queue().dispatch();
    ASSERT_EQ(posted->events.size(), 1u);
    auto* drop = queryAs<CLPUninstallEvent>(posted->events[0].get());
    ASSERT_TRUE(drop);
    // The uninstall event names the provider that was dropped, the GPS API fake.
    EXPECT_EQ(drop->provider, providers.provider(kGpsApi));
    EXPECT_EQ(button4(), "T_ID_ANOTHER_PROVIDER (off)");

    // No provider: nothing.
    posted->events.clear();
    tap(cellCentre(3), cellCentre(3));
    root->queue().dispatch();
    EXPECT_TRUE(posted->events.empty());
    EXPECT_TRUE(rootChanges().empty());
    leave();
    manager().deactivate();
}

TEST_F(LocationManagerScreenTest, BackAndToMapAndPressesElsewhere) {
    manager().selectProvider(providers.provider(kNmeaFile));
    giveSettingsPage(kNmeaFile);
    activate();
    // Back asks for the leave root change, and To map asks for unwind.
    tap(cellCentre(0), cellCentre(0));
    EXPECT_EQ(rootChanges(), (std::vector<int32_t>{CChangeRootEvent::leave}));
    tap(cellCentre(1), cellCentre(1));
    EXPECT_EQ(rootChanges(), (std::vector<int32_t>{CChangeRootEvent::unwind}));
    EXPECT_EQ(drawer->buttons().pressedIndex(), -1);

    // Pressed on one button, released on another: nothing; not left pressed.
    for (auto [from, to] : {std::pair{0, 1}, {1, 3}, {3, 0}}) {
        root->dispatchMouse(1, cellCentre(from));
        EXPECT_EQ(drawer->buttons().pressedIndex(), from);
        EXPECT_TRUE(root->dispatchMouse(3, cellCentre(to)));
        EXPECT_TRUE(root->dispatchMouse(2, cellCentre(to)));
        EXPECT_EQ(drawer->buttons().pressedIndex(), -1);
        EXPECT_EQ(root->captureFrame(), nullptr);
    }
    EXPECT_TRUE(rootChanges().empty());
    // None of those taps changed the selected provider.
    EXPECT_EQ(current(), "NMEAfile");
    // The tips cell is inert, the title strip taken, and a press in the
    // band left to the page shown there.
    tap(cellCentre(2), cellCentre(2));
    EXPECT_TRUE(rootChanges().empty());
    // The point (60, 2) lies in the strip above 6.48, so the machine takes the press as kTitle and
    // clears it on release.
    EXPECT_TRUE(root->dispatchMouse(1, {60, 2}));
    EXPECT_EQ(machine->pressedRegion(), CLocationManagerFSM::kTitle);
    EXPECT_TRUE(root->dispatchMouse(2, {60, 2}));
    EXPECT_EQ(machine->pressedRegion(), CLocationManagerFSM::kNoRegion);
    // The machine itself turns down a press in the band, so the root passes it on to the page
    // placed there, whose count becomes 1.
    EXPECT_FALSE(machine->onMouse(1, {60, 36}));
    auto* page = queryAs<ScreenTestPageFSM>(providers[kNmeaFile].settingsFSM.get());
    ASSERT_TRUE(page);
    EXPECT_TRUE(root->dispatchMouse(1, {60, 36}));
    EXPECT_EQ(page->presses, 1);
    root->dispatchMouse(2, {60, 36});
    // After the release there is no capture left, so the machine turns down a second release.
    EXPECT_FALSE(machine->onMouse(2, {60, 36})) << "a release without a capture is not taken";
    leave();
}

TEST_F(LocationManagerScreenTest, TheTitleOverTenVisits) {
    // A title is pushed first, so there is a caption to compare against and to check that it is
    // restored.
    push_screen_title(CString("T_ID_MAIN_MENU"));
    const size_t depth = screen_title_depth();
    const std::string before = screen_caption().str();
    // Each visit pushes exactly one title and pops it again; after ten visits the depth and
    // caption still match.
    for (int visit = 0; visit < 10; ++visit) {
        activate();
        EXPECT_EQ(screen_title_depth(), depth + 1);
        EXPECT_NE(screen_caption().str(), before);
        leave();
        EXPECT_EQ(screen_title_depth(), depth);
        EXPECT_EQ(screen_caption().str(), before);
    }
    pop_screen_title();
}

TEST_F(LocationManagerScreenTest, TheTitleStripIsPaintedOnlyWhileStopped) {
    // A real 400 × 240 pixel surface, so changed pixels can be counted. The own drawer is separate
    // from the screen's and is laid out over the whole surface.
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> window(new CGraphContext_WinCE_GDI_AGG_565());
    ASSERT_TRUE(window->init(400, 240));
    window->setDPI(100, 100);
    const CRectF screen = window->getDrawingArea();
    CLocationManagerDrawer own;
    own.layout(screen);
    // How many pixels of the strip the paint changed, over black.
    auto paintedInStrip = [&] {
        window->resetClip();
        window->setFillColor(0, 0, 0, 1);
        window->fillRect(screen);
        window->setClipRect(own.titleRect());
        own.draw(screen, *window);
        const CGraphBuffer b = window->getSurface();
        // int(240 × 0.09) − 1 = 21 − 1 = 20, so the row on the strip's lower edge is not counted.
        const int rows = int(b.height * 0.09f) - 1;
        int changed = 0;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < b.width; ++x)
                if (reinterpret_cast<const uint16_t*>(b.pixels + y * b.stride)[x] != 0) ++changed;
        return changed;
    };
    // The strip paints something while nothing runs, nothing while a provider runs, and something
    // again once it is stopped.
    EXPECT_GT(paintedInStrip(), 0);
    run(kGpsApi);
    EXPECT_EQ(paintedInStrip(), 0);
    manager().stop(false);
    EXPECT_GT(paintedInStrip(), 0);
    // The bar is painted either way when the clip meets it: the labels of
    // its enabled buttons (Back and To map at least; Tips never).
    frametest::RecordingGraphContext gc;
    // With the clip on the bar, exactly one label is drawn for each enabled button, whether or not
    // a provider runs.
    gc.setClipRect(drawer->barRect());
    drawer->draw(kScreen, gc);
    size_t enabled = 0;
    for (int i = 0; i < 4; ++i) enabled += drawer->buttons().isItemEnabled(i) ? 1 : 0;
    EXPECT_GE(enabled, 2u);
    EXPECT_EQ(shownTexts(parseCalls(gc.calls)).size(), enabled);
    manager().deactivate();
}

}  // namespace
}  // namespace locationtest
