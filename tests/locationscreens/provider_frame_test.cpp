// The location-provider frame: which page it shows for the location
// manager's state, the events it hands the pages, the provider it
// remembers and restarts when its screen is left.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "location_screens_fixture.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/locationscreens/CLocationProviderFrame.h"
#include "zozodi/locationscreens/CLocationProviderListDrawer.h"
#include "zozodi/locationscreens/CLocationProvidersFSM.h"
#include "zozodi/locationscreens/CNMEAInfoDrawer.h"
#include "zozodi/locationscreens/CNMEAInfoFSM.h"
#include "zozodi/locationscreens/LocationProviderEvents.h"
#include "zozodi/locationscreens/LocationProviderStates.h"

namespace locationtest {

// A provider's page for the tests: its drawer says whose page it is, its
// machine writes what it is told into the test's journal.
class PageDrawer : public CDrawer {
    // Draws nothing: only its name matters, because shownPage reads it back to tell which provider
    // page sits on the content frame.
    ZOZODI_CLASS(PageDrawer)
public:
    // Set by page() to "settings X" or "info X", the same text the matching PageFSM writes into
    // the journal.
    std::string name;
    void draw(const CRectF&, CGraphContext&) override {}
};

// Starts in a CNopState, so what can be seen of it is its journal lines for activate and
// deactivate events; every other event goes on to CFrameFSM::handle.
class PageFSM : public CFrameFSM {
    ZOZODI_CLASS(PageFSM)
public:
    std::string name;
    // Points at the fixture's journal; while it is null, activate and deactivate events also go on
    // to the base handler unrecorded.
    std::vector<std::string>* journal = nullptr;
    void getInitialState(CRefPtr<CFSMState>& state) override { state = CRefPtr<CFSMState>(new CNopState()); }
    void handle(CRefPtr<CEvent>& event) override {
        // Journal and event are tested before queryAs, so a page without a journal, or a null
        // event, goes straight to CFrameFSM::handle.
        if (journal && event && queryAs<CLocationProviderActivateEvent>(event.get()))
            journal->push_back("activate " + name);
        else if (journal && event && queryAs<CLocationProviderDeactivateEvent>(event.get()))
            journal->push_back("deactivate " + name);
        else
            CFrameFSM::handle(event);
    }
};

// Registers each test class under its base class and a dotted class name, in the same form as the
// framework's own classes.
ZOZODI_REGISTER_CLASS(PageDrawer, CDrawer, "zozodi.test.locationscreens.drawer.page")
ZOZODI_REGISTER_CLASS(PageFSM, CFrameFSM, "zozodi.test.locationscreens.fsm.page")

namespace {

// A fixed clock for the root frame: every reading is 1000, so nothing here depends on time
// passing.
int64_t testClock() { return 1000; }

// Short names of the three providers.
const char* longName(const std::string& shortName) {
    // Any name other than GPSAPI or NMEAcomm, the empty one included, yields kNmeaFile, which is
    // why connect checks for the empty name before calling this.
    return shortName == "GPSAPI" ? kGpsApi : shortName == "NMEAcomm" ? kNmeaComm : kNmeaFile;
}

// The frame in the band of a 127 x 72 mm screen under a root of its own.
// GPSAPI has an information page only; NMEAcomm and NMEAfile have a
// settings page and an information page.
class ProviderFrameTest : public testing::Test {
public:
    // The band the frame fills: 6.48 mm from the top and 56.88 mm tall, which leaves 72 - 6.48 -
    // 56.88 = 8.64 mm below it.
    const CRectF kBand{0.0f, 6.48f, 127.0f, 56.88f};

    // The fake providers get their pages first, then the root is built, then the frame;
    // ASSERT_TRUE ends SetUp before addChild if no frame came back.
    void SetUp() override {
        neutralTheme();
        givePages("GPSAPI", false);
        givePages("NMEAcomm", true);
        givePages("NMEAfile", true);
        root = CRefPtr<CRootFrame>(new CRootFrame(&testClock));
        root->setRect({0, 0, 127, 72});
        frame = createLocationProviderFrame(kBand);
        ASSERT_TRUE(frame);
        root->addChild(frame);
    }
    // TypicalCourses calls this between courses, so it must leave the fixture ready for another
    // SetUp; it clears only the page machines, and the next givePages replaces the drawers.
    void TearDown() override {
        root->removeChild(frame);
        for (const char* name : {kGpsApi, kNmeaComm, kNmeaFile}) {
            providers[name].settingsFSM = nullptr;
            providers[name].infoFSM = nullptr;
        }
    }
    // Only a provider given settings=true gets a settings machine and drawer; GPSAPI gets neither,
    // and the courses expect it to go straight to its information page.
    void givePages(const std::string& name, bool settings) {
        navtest::FakeLocationProvider& p = providers[longName(name)];
        if (settings) {
            p.settingsFSM = page<PageFSM>("settings " + name);
            p.settingsDrawer = page<PageDrawer>("settings " + name);
        }
        p.infoFSM = page<PageFSM>("info " + name);
        p.infoDrawer = page<PageDrawer>("info " + name);
    }
    template <class T>
    CRefPtr<T> page(const std::string& name) {
        CRefPtr<T> p(new T());
        p->name = name;
        // if constexpr keeps journal and start() out of the PageDrawer instantiation, which has
        // neither member; each PageFSM is started before the frame sees it.
        if constexpr (std::is_same_v<T, PageFSM>) {
            p->journal = &journal;
            p->start();
        }
        return p;
    }

    // Posts and dispatches at once, so each step's effects are settled before the next step or
    // check.
    void post(const CRefPtr<CEvent>& event) {
        root->queue().post(event);
        root->queue().dispatch();
    }
    void activateRoot() { post(activate_root_event()); }
    void leaveRoot() { post(deactivate_root_event()); }
    // What the list does on Connect, and what a settings page does on its
    // connect and the source screen on its stop.
    void connect(const std::string& name) {
        // An empty name selects a null provider, as the list does when there are none; LPInstall
        // is then posted as the list's Connect posts it.
        manager().selectProvider(name.empty() ? CRefPtr<CLocationProvider>() : providers.provider(longName(name)));
        post(CRefPtr<CEvent>(new CLPInstallEvent()));
    }
    void start() {
        // The manager is started before LPStart is posted, so the frame handles the event with the
        // provider already running.
        manager().start();
        post(CRefPtr<CEvent>(new CLPStartEvent()));
    }
    // restart becomes the event's restartOnExit: with 1, leaving the screen runs the provider
    // again; with 0 it stays stopped, as the two "left after a stop" courses show.
    void stop(uint8_t restart) {
        manager().stop(false);
        post(CRefPtr<CEvent>(new CLPStopEvent(restart)));
    }
    // The page on the content frame: "list", the test page's name, or "-".
    std::string shownPage() {
        // No content frame or no drawer gives "-", which is what shows before the first
        // activation.
        CRefPtr<CFrame> content = frame->firstChild();
        CDrawer* drawer = content ? content->getOwnDrawer().get() : nullptr;
        if (queryAs<CLocationProviderListDrawer>(drawer)) return "list";
        if (PageDrawer* p = queryAs<PageDrawer>(drawer)) return p->name;
        return drawer ? drawer->getClass()->name : "-";
    }
    std::string current() {
        CRefPtr<CLocationProvider> p = manager().getProvider();
        // The empty string stands for "no current provider" in every course.
        return p ? p->getDisplayName().str() : "";
    }
    CCheckLocationProviderState& check() {
        // Relies on the frame's machine being a CLocationProvidersFSM; its check state keeps the
        // remembered provider and the list machine.
        return *queryAs<CLocationProvidersFSM>(frame->getFSM().get())->checkState();
    }
    static CLocationManager& manager() { return FakeProviders::manager(); }

    // Three fake providers in this order; the manager they are seen through is the static
    // FakeProviders::manager().
    FakeProviders providers{{kGpsApi, kNmeaComm, kNmeaFile}};
    std::vector<std::string> journal;
    CRefPtr<CRootFrame> root;
    CRefPtr<CFrame> frame;
};

TEST_F(ProviderFrameTest, TypicalCourses) {
    // Each course runs its steps on a freshly built frame, then checks the page shown, the whole
    // journal, whether the manager runs, and its current provider.
    struct Course {
        const char* name;
        std::function<void(ProviderFrameTest&)> steps;
        const char* page;
        std::vector<std::string> journal;
        bool running;
        const char* current;
    };
    using T = ProviderFrameTest;
    const Course courses[] = {
        {"no provider: the list", [](T& t) { t.activateRoot(); }, "list", {}, false, ""},
        {"a provider with a settings page connected: that page",
         [](T& t) {
             t.activateRoot();
             t.connect("NMEAfile");
         },
         "settings NMEAfile", {"activate settings NMEAfile"}, false, "NMEAfile"},
        {"started from its settings page: the information page",
         [](T& t) {
             t.activateRoot();
             t.connect("NMEAfile");
             // LPStart leads from the settings page to the information page; the journal shows the
             // settings page deactivated before the information page is activated.
             t.start();
         },
         "info NMEAfile", {"activate settings NMEAfile", "deactivate settings NMEAfile", "activate info NMEAfile"},
         true, "NMEAfile"},
        {"stopped with restart: the settings page again",
         [](T& t) {
             t.activateRoot();
             t.connect("NMEAcomm");
             t.start();
             // After stop(1) the settings page is back and the provider stays current, though the
             // manager no longer runs.
             t.stop(1);
         },
         "settings NMEAcomm",
         {"activate settings NMEAcomm", "deactivate settings NMEAcomm", "activate info NMEAcomm",
          "deactivate info NMEAcomm", "activate settings NMEAcomm"},
         false, "NMEAcomm"},
        {"a provider without a settings page connected: started, its information page",
         [](T& t) {
             t.activateRoot();
             // GPSAPI has no settings page, so a connect alone leaves it running with its
             // information page shown.
             t.connect("GPSAPI");
         },
         "info GPSAPI", {"activate info GPSAPI"}, true, "GPSAPI"},
        {"left after a stop with restart: the manager runs the current provider again",
         [](T& t) {
             t.activateRoot();
             t.connect("NMEAfile");
             t.start();
             t.stop(1);
             // Leaving deactivates the settings page, and because a restart was asked the manager
             // is running NMEAfile again.
             t.leaveRoot();
         },
         "settings NMEAfile",
         {"activate settings NMEAfile", "deactivate settings NMEAfile", "activate info NMEAfile",
          "deactivate info NMEAfile", "activate settings NMEAfile", "deactivate settings NMEAfile"},
         true, "NMEAfile"},
        {"left after a stop without restart: it stays stopped",
         [](T& t) {
             t.activateRoot();
             t.connect("NMEAfile");
             t.start();
             // Same steps with stop(0): leaving leaves NMEAfile current but not running.
             t.stop(0);
             t.leaveRoot();
         },
         "settings NMEAfile",
         {"activate settings NMEAfile", "deactivate settings NMEAfile", "activate info NMEAfile",
          "deactivate info NMEAfile", "activate settings NMEAfile", "deactivate settings NMEAfile"},
         false, "NMEAfile"},
        {"a provider without a settings page stopped: dropped, the list; left: it runs again",
         [](T& t) {
             t.activateRoot();
             t.connect("GPSAPI");
             // Stopping a provider without a settings page drops it, back to the list with no
             // current provider; yet leaving runs GPSAPI again, so the frame still remembers it.
             t.stop(1);
             EXPECT_EQ(t.shownPage(), "list");
             EXPECT_EQ(t.current(), "");
             t.leaveRoot();
         },
         "list", {"activate info GPSAPI", "deactivate info GPSAPI"}, true, "GPSAPI"},
        {"a failing start after a connect: the provider is dropped, the list",
         [](T& t) {
             // With a failing start the provider is dropped and none of its pages is ever
             // activated, so the journal stays empty.
             t.providers[kGpsApi].startSucceeds = false;
             t.activateRoot();
             t.connect("GPSAPI");
         },
         "list", {}, false, ""},
    };
    // The fixture's own SetUp ran once for the whole test, so each course rebuilds by hand:
    // TearDown, an empty journal, a deactivated manager, then SetUp.
    for (const Course& c : courses) {
        SCOPED_TRACE(c.name);
        TearDown();
        journal.clear();
        // The manager is static and shared by all courses; without this the last course's selected
        // or running provider would carry over.
        manager().deactivate();
        SetUp();
        c.steps(*this);
        EXPECT_EQ(shownPage(), c.page);
        EXPECT_EQ(journal, c.journal);
        EXPECT_EQ(manager().isRunning(), c.running);
        EXPECT_EQ(current(), c.current);
        // TearDown does not touch startSucceeds, so the failing-start course's false is undone
        // here before the next course.
        providers[kGpsApi].startSucceeds = true;
    }
}

TEST_F(ProviderFrameTest, AStoppedFileProviderShowsItsSettingsPageOnActivation) {
    // Selected before any activation, so the content frame has no drawer yet; activation alone
    // then brings a stopped provider's settings page.
    manager().selectProvider(providers.provider(kNmeaFile));
    EXPECT_EQ(shownPage(), "-");  // nothing before the screen is activated
    activateRoot();
    EXPECT_EQ(shownPage(), "settings NMEAfile");
    EXPECT_EQ(journal, (std::vector<std::string>{"activate settings NMEAfile"}));
}

TEST_F(ProviderFrameTest, WithoutProvidersTheListStaysAfterConnect) {
    // The frame is rebuilt while an empty FakeProviders is in scope, so the manager sees no
    // providers; the SetUp after the block restores the fixture for the framework's TearDown.
    TearDown();
    {
        FakeProviders none({});
        SetUp();
        activateRoot();
        EXPECT_EQ(shownPage(), "list");
        CRefPtr<CLocationProviderListDrawer> list;
        assignCast(list, frame->firstChild()->getOwnDrawer());
        ASSERT_TRUE(list);
        EXPECT_FALSE(list->shownProvider());
        // The list's connect button: selects nothing, posts LPInstall.
        frametest::RecordingGraphContext gc;
        // Drawn once so connectRect has its place; press and release land 1 mm inside the button's
        // left edge, halfway down.
        list->draw(kBand, gc);
        const CRectF b = list->connectRect();
        root->dispatchMouse(1, {b.x + 1, b.y + b.height / 2});
        root->dispatchMouse(2, {b.x + 1, b.y + b.height / 2});
        // Dispatches the LPInstall the button posted; with nothing selected, the machine stays in
        // its list state.
        root->queue().dispatch();
        EXPECT_EQ(current(), "");
        EXPECT_EQ(shownPage(), "list");
        EXPECT_STREQ(frame->getFSM()->currentState()->getClass()->name, "zozodi.state.frame.LocationProviderList");
        TearDown();
    }
    SetUp();
}

TEST_F(ProviderFrameTest, LeavingWhileAProviderRunsOnlyHidesItsPage) {
    // The real information page: it stops listening when hidden.
    CRefPtr<CNMEAInfoFSM> info;
    // The real information page machine, made through createFSM, replaces GPSAPI's test page.
    assignCast(info, createFSM(&CNMEAInfoFSM::classInfo()));
    providers[kGpsApi].infoFSM = CRefPtr<CFrameFSM>(info);
    providers[kGpsApi].infoDrawer = CRefPtr<CDrawer>(new CNMEAInfoDrawer());
    manager().selectProvider(providers.provider(kGpsApi));
    manager().start();
    activateRoot();
    EXPECT_TRUE(info->isListening());
    // Counts taken before leaving; equal counts afterwards show that leaving neither stopped nor
    // restarted the provider.
    const int starts = providers[kGpsApi].starts, stops = providers[kGpsApi].stops;
    leaveRoot();
    EXPECT_FALSE(info->isListening());
    EXPECT_TRUE(manager().isRunning());
    EXPECT_EQ(current(), "GPSAPI");
    EXPECT_EQ(providers[kGpsApi].starts, starts);
    EXPECT_EQ(providers[kGpsApi].stops, stops);
}

TEST_F(ProviderFrameTest, AnUninstallWithoutProviderForgetsTheRememberedOne) {
    activateRoot();
    connect("GPSAPI");
    stop(0);  // dropped and remembered; no restart asked
    ASSERT_TRUE(check().rememberedProvider());
    // The list takes no uninstall of its own; the wizard's reaches the
    // check while it decides.
    post(CRefPtr<CEvent>(new CLPUninstallEvent()));
    // Posted through the queue while the list is shown, the uninstall changes nothing.
    EXPECT_TRUE(check().rememberedProvider());
    // Given straight to the check state, an uninstall without a provider (CLPUninstallEvent's
    // provider is empty by default) forgets the remembered one.
    check().check(CRefPtr<CEvent>(new CLPUninstallEvent()));
    EXPECT_FALSE(check().rememberedProvider());
    EXPECT_EQ(shownPage(), "list");
    // With nothing remembered, leaving runs nothing and leaves no current provider.
    leaveRoot();
    EXPECT_FALSE(manager().isRunning());
    EXPECT_EQ(current(), "");
}

TEST_F(ProviderFrameTest, ActivatingAgainWhileCheckIsCurrentChecksAgain) {
    manager().selectProvider(providers.provider(kNmeaComm));
    activateRoot();
    leaveRoot();
    // After leaving, the frame's machine rests in its check state.
    EXPECT_STREQ(frame->getFSM()->currentState()->getClass()->name, "zozodi.state.frame.CheckLocationProvider");
    activateRoot();
    activateRoot();  // a page state is current now: nothing more
    // One new activation only: the second activateRoot found a page state current and changed
    // nothing.
    EXPECT_EQ(journal, (std::vector<std::string>{"activate settings NMEAcomm", "deactivate settings NMEAcomm",
                                                 "activate settings NMEAcomm"}));
    // The list's machine and drawer are made once and kept.
    manager().deactivate();
    post(CRefPtr<CEvent>(new CLPUninstallEvent()));
    const CRefPtr<CFrameFSM> listMachine = check().listFSM();
    ASSERT_TRUE(listMachine);
    leaveRoot();
    activateRoot();
    // After leaving and coming back, the same list machine is both kept by the check state and set
    // on the content frame.
    EXPECT_EQ(check().listFSM(), listMachine);
    EXPECT_EQ(frame->firstChild()->getFSM(), listMachine);
}

TEST_F(ProviderFrameTest, TheFrameTreeAndItsClasses) {
    EXPECT_STREQ(frame->getClass()->name, "zozodi.frame.LocationProviderFrame");
    EXPECT_EQ(frame->getRect(), kBand);
    ASSERT_TRUE(frame->getFSM());
    EXPECT_STREQ(frame->getFSM()->getClass()->name, "zozodi.fsm.frame.locationproviders");
    // The frame draws nothing itself; its single child, the content frame, has the same rect and
    // carries the pages.
    EXPECT_FALSE(frame->getOwnDrawer());
    CRefPtr<CFrame> content = frame->firstChild();
    ASSERT_TRUE(content);
    EXPECT_STREQ(content->getClass()->name, "zozodi.frame");
    EXPECT_EQ(content->getRect(), kBand);
    EXPECT_FALSE(content->nextSibling());
    // The events: fields and the flag that lets machines take them.
    const CLPStopEvent stop;
    // A default stop event has restartOnExit 0, so it asks for no restart.
    EXPECT_EQ(stop.restartOnExit, 0);
    const CLPUninstallEvent drop;
    EXPECT_FALSE(drop.provider);
    for (CEvent* e : std::initializer_list<CEvent*>{new CLPStartEvent(), new CLPStopEvent(), new CLPUninstallEvent(),
                                                    new CLPSettingsEvent(), new CLPListEvent(), new CLPInfoEvent()}) {
        // Each event is put in a CRefPtr at once, so it is released after its check.
        CRefPtr<CEvent> held(e);
        EXPECT_TRUE(held->isStateMachineEvent()) << held->getClass()->name;
    }
}

}  // namespace
}  // namespace locationtest
