// The start-up wizard's position-source page: moving on at once when a
// source runs or starts on entry, Skip, Next and Providers, and the embedded
// provider frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <json/value.h>
#include <string>
#include <vector>

#include "settings/page_machine.h"
#include "support/fake_location_provider.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/location/LocationManagerSettings.h"
#include "zozodi/locationscreens/CLocationProviderFrame.h"
#include "zozodi/settings/CLocationWizardPage.h"
#include "zozodi/settings/WizardPageLinks.h"

namespace settingstest {
namespace {

// A state the test's machine rests in before and after the page.
class RestState : public CFrameState {
    ZOZODI_CLASS(RestState)
public:
    // Each hook does nothing, so resting here leaves no trace in the test's records; ChildFSM uses
    // the same state as its only state.
    void enter(CRefPtr<CEvent>&) override {}
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
};
// Registered under a name of the test's own, so it cannot be found in place of any program state.
ZOZODI_REGISTER_CLASS(RestState, CFrameState, "zozodi.test.locationwizard.rest")

// before --next--> page --next--> after, as the loader links a page.
class WizardPageFSM : public CFrameFSM {
    // The page field starts empty; enterPage fills it before calling start(), because
    // getInitialState passes page to both transitions.
    ZOZODI_CLASS(WizardPageFSM)
public:
    CRefPtr<CFrameState> before{new RestState()}, page, after{new RestState()};
    // Both links are keyed on CNextDlgEvent, so a Next while resting in before enters the page,
    // and a Next while on the page (which its Skip and its entry both lead to) lands in after.
    void getInitialState(CRefPtr<CFSMState>& state) override {
        addTransition(before, &CNextDlgEvent::classInfo(), page);
        addTransition(page, &CNextDlgEvent::classInfo(), after);
        // Starting in before means the page is entered only by the Next that enterPage posts after
        // activate(), so the page's entry runs on a root that is already current.
        state = before;
    }
};
ZOZODI_REGISTER_CLASS(WizardPageFSM, CFrameFSM, "zozodi.test.locationwizard.fsm")

// The embedded frame's machine: records the events handed to it.
class ChildFSM : public CFrameFSM {
    ZOZODI_CLASS(ChildFSM)
public:
    // The override records each event's class name instead of passing it on, so a test sees
    // exactly what the page forwards, in order, for example activateroot and then deactivateroot.
    void getInitialState(CRefPtr<CFSMState>& state) override { state = CRefPtr<CFSMState>(new RestState()); }
    void handle(CRefPtr<CEvent>& event) override { handled.push_back(event->getClass()->name); }
    // Shared by every ChildFSM instance and cleared in SetUp, so a count never carries over from
    // an earlier test.
    static inline std::vector<std::string> handled;
};
ZOZODI_REGISTER_CLASS(ChildFSM, CFrameFSM, "zozodi.test.locationwizard.child")

CRefPtr<CFrame> childFrame(const CRectF& rect) {
    CRefPtr<CFrame> frame(new CFrame());
    frame->setRect(rect);
    CRefPtr<CFrameFSM> machine(new ChildFSM());
    // Started before it is set on the frame, in the same order enterPage uses for the wizard
    // machine.
    machine->start();
    frame->setFSM(machine);
    return frame;
}

class LocationWizardPage : public PageMachineTest {
protected:
    void SetUp() override {
        PageMachineTest::SetUp();
        ChildFSM::handled.clear();
        // The page's bars alone unless a test embeds a frame of its own.
        savedLinks = wizard_page_links();
        wizard_page_links().providerFrame = nullptr;
        CLocationManager& manager = CLocationManager::instance();
        // The source makes a new fake each time it runs and reads startSucceeds at that moment, so
        // a test must set startSucceeds before chooseProvider calls init.
        manager.setProviderSource([this](std::vector<CLocationProvider*>& providers) {
            fake = new navtest::FakeLocationProvider("zozodi.locationprovider.test.Wizard");
            fake->configured = true;
            fake->startSucceeds = startSucceeds;
            providers.push_back(fake.get());
        });
    }
    void TearDown() override {
        // The root lets go of the machine before the machine itself is released; the manager is
        // stopped before the registry source returns, so no fake outlives the test as the running
        // provider.
        if (root) root->setFSM(nullptr);
        wizardMachine.reset();
        wizard_page_links() = savedLinks;
        CLocationManager& manager = CLocationManager::instance();
        manager.stop(false);
        manager.setProviderSource(CLocationManager::registryProviderSource());
        PageMachineTest::TearDown();
    }
    // The test's provider chosen, not started (or, with `running`, started).
    void chooseProvider(bool running) {
        CLocationManager& manager = CLocationManager::instance();
        // The stored name is reset to the disabled value before init, so each run begins with no
        // provider named; the first listed provider, the fake, is then selected explicitly.
        manager.settings().providerName.set(CString(LocationManagerSettings::disabled));
        manager.init(Json::Value(Json::objectValue));
        ASSERT_TRUE(manager.selectProvider(manager.firstProvider()));
        // When not running, starting is left to the page's entry, which succeeds or fails
        // according to startSucceeds.
        if (running) ASSERT_TRUE(manager.start());
    }
    // The machine on its root, current, then Next onto the page.
    void enterPage() {
        // The raw pointers stay valid because setDrawer and page.reset hand both objects to
        // reference-counted owners; the fields only observe them.
        drawer = new CLocationWizardDrawer();
        page = new CLocationWizardState();
        page->setDrawer(CRefPtr<CDrawer>(drawer));
        wizardMachine.reset(new WizardPageFSM());
        wizardMachine->page.reset(page);
        root.reset(new CRootFrame(&pageClock));
        root->setRect(kScreen);
        wizardMachine->start();
        root->setFSM(CRefPtr<CFrameFSM>(wizardMachine.get()));
        // Activation comes before the Next, so the page's entry already finds its root current.
        activate();
        post(CRefPtr<CEvent>(new CNextDlgEvent()));
    }
    bool onPage() const { return wizardMachine->currentState() == static_cast<CFSMState*>(page); }
    std::vector<std::string> paintTexts() {
        frametest::RecordingGraphContext gc;
        root->draw(gc, kScreen);
        // Entries come back prefixed, such as "showText:Skip", which is the form the tests search
        // for.
        return gc.named("showText:");
    }

    bool startSucceeds = true;
    CRefPtr<navtest::FakeLocationProvider> fake;
    WizardPageLinks savedLinks;
    CRefPtr<WizardPageFSM> wizardMachine;
    CLocationWizardState* page = nullptr;
    CLocationWizardDrawer* drawer = nullptr;
};

TEST_F(LocationWizardPage, ASourceThatRunsOrStartsOnEntryMovesOnBeforeAnyPaint) {
    // Both passes run in one fixture, so each pass detaches the machine and stops the manager
    // before the next builds a fresh machine and root.
    for (bool running : {true, false}) {
        SCOPED_TRACE(running ? "running" : "started on entry");
        chooseProvider(running);
        enterPage();
        EXPECT_FALSE(onPage());
        EXPECT_EQ(wizardMachine->currentState(), static_cast<CFSMState*>(wizardMachine->after.get()));
        EXPECT_TRUE(CLocationManager::instance().isRunning());
        paintTexts();
        // A zero width means the drawer was never laid out, because the page had been left before
        // the root drew.
        EXPECT_EQ(drawer->bottomBar().width, 0.0f) << "the page was painted";
        root->setFSM(nullptr);
        CLocationManager::instance().stop(false);
    }
}

TEST_F(LocationWizardPage, ASourceThatDoesNotStartOffersProvidersWhichForgetsItOnce) {
    // A failed start keeps the page current and makes the right button read Providers.
    startSucceeds = false;
    chooseProvider(false);
    enterPage();
    ASSERT_TRUE(onPage());
    const std::vector<std::string> texts = paintTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "showText:Providers"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "showText:Skip"), texts.end());
    // Counted from here, because the fake may already have been stopped while the page was
    // entered.
    const int stopsBefore = fake->stops.load();
    tap(centreOf(drawer->rightButton()));
    EXPECT_TRUE(onPage());
    EXPECT_FALSE(CLocationManager::instance().getProvider());
    EXPECT_EQ(CLocationManager::instance().settings().providerName.get(),
              CString(LocationManagerSettings::disabled));
    EXPECT_EQ(fake->stops.load(), stopsBefore + 1);
    // A second tap finds no provider: nothing more is stopped or stored.
    tap(centreOf(drawer->rightButton()));
    EXPECT_EQ(fake->stops.load(), stopsBefore + 1);
    EXPECT_TRUE(onPage());
    const std::vector<std::string> after = paintTexts();
    EXPECT_EQ(std::find(after.begin(), after.end(), "showText:Providers"), after.end());
}

TEST_F(LocationWizardPage, WithoutAProviderOnlySkipMovesOn) {
    // No provider was chosen, so the right button has no action and Skip on the left is the only
    // way on.
    enterPage();
    ASSERT_TRUE(onPage());
    const std::vector<std::string> texts = paintTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "showText:Skip"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "showText:Next"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "showText:First start / GPS"), texts.end());
    tap(centreOf(drawer->rightButton()));
    EXPECT_TRUE(onPage());
    // Pressed on Skip, released on the other button: only the highlight goes.
    stroke(centreOf(drawer->leftButton()), {}, centreOf(drawer->rightButton()));
    EXPECT_TRUE(onPage());
    // The release over the other button clears the highlight without acting, so the press state
    // returns to none.
    EXPECT_EQ(drawer->pressed, CLocationWizardDrawer::none);
    tap(centreOf(drawer->leftButton()));
    EXPECT_EQ(wizardMachine->currentState(), static_cast<CFSMState*>(wizardMachine->after.get()));
}

TEST_F(LocationWizardPage, TheProviderFrameIsEmbeddedBetweenTheBarsWhileThePageIsCurrent) {
    wizard_page_links().providerFrame = childFrame;
    enterPage();
    ASSERT_TRUE(onPage());
    CRefPtr<CFrame> child = root->firstChild();
    ASSERT_TRUE(child);
    const CRectF r = child->getRect();
    // The child sits between the bars: its top is at 9% of the height and it is 79% tall, so on a
    // 100-high screen it spans y 9 to 88, where the bottom bar begins.
    EXPECT_FLOAT_EQ(r.y, 0.09f * kScreen.height);
    EXPECT_FLOAT_EQ(r.height, 0.79f * kScreen.height);
    EXPECT_EQ(r.width, kScreen.width);
    EXPECT_EQ(ChildFSM::handled, std::vector<std::string>{"zozodi.event.activateroot"});
    paintTexts();
    tap(centreOf(drawer->leftButton()));
    EXPECT_FALSE(onPage());
    // Leaving the page removes the embedded frame and forwards deactivateroot to it first.
    EXPECT_FALSE(root->firstChild());
    EXPECT_EQ(ChildFSM::handled, (std::vector<std::string>{"zozodi.event.activateroot", "zozodi.event.deactivateroot"}));
}

// The provider's settings page: nothing of its own to show here.
class BlankDrawer : public CDrawer {
    // Stands in for the fake provider's settings page, which has nothing to draw here.
    ZOZODI_CLASS(BlankDrawer)
public:
    void draw(const CRectF&, CGraphContext&) override {}
};
ZOZODI_REGISTER_CLASS(BlankDrawer, CDrawer, "zozodi.test.locationwizard.blank")

TEST_F(LocationWizardPage, ProvidersThenSkipGivesTheUserTheirProviderBack) {
    // The real provider frame: Providers drops the provider and sends the
    // frame to its list; leaving the page without a choice (Skip) selects
    // the dropped provider again and tries to start it.
    wizard_page_links().providerFrame = &createLocationProviderFrame;
    startSucceeds = false;
    chooseProvider(false);
    // The fake is given a settings machine and drawer, so the real provider frame has a settings
    // page it can open for this provider.
    fake->settingsFSM = CRefPtr<CFrameFSM>(new ChildFSM());
    fake->settingsDrawer = CRefPtr<CDrawer>(new BlankDrawer());
    enterPage();
    ASSERT_TRUE(onPage());
    paintTexts();
    tap(centreOf(drawer->rightButton()));  // Providers
    ASSERT_TRUE(onPage());
    CLocationManager& manager = CLocationManager::instance();
    EXPECT_FALSE(manager.getProvider());
    // Counted from here, so the single extra start comes from Skip selecting the dropped provider
    // again.
    const int startsBefore = fake->starts.load();
    tap(centreOf(drawer->leftButton()));  // Skip
    EXPECT_EQ(wizardMachine->currentState(), static_cast<CFSMState*>(wizardMachine->after.get()));
    EXPECT_EQ(manager.getProvider().get(), static_cast<CLocationProvider*>(fake.get()));
    EXPECT_EQ(manager.settings().providerName.get(), CString("zozodi.locationprovider.test.Wizard"));
    EXPECT_EQ(fake->starts.load(), startsBefore + 1) << "started again";
}

TEST_F(LocationWizardPage, HitTestFollowsTheBarLayout) {
    drawer = new CLocationWizardDrawer();
    CRefPtr<CDrawer> keep(drawer);
    // On 200 by 100 the bar starts at y 88, the left button spans x 2 to 48 and the right one
    // spans x 152 to 198.
    drawer->layout({0, 0, 200, 100});
    // Bar from y 88; buttons 0.25 W wide less a margin of 2 on each side.
    struct Case {
        CPointF p;
        int32_t rc;
    };
    // hitTest gives 0 for the left button, 1 for the right and -1 elsewhere: (100,94) falls
    // between the buttons, (1,94) falls in the margin and (10,87) lies one unit above the bar.
    for (const Case& c : {Case{{10, 94}, 0}, Case{{190, 94}, 1}, Case{{100, 94}, -1}, Case{{10, 50}, -1},
                          Case{{1, 94}, -1}, Case{{10, 87}, -1}}) {
        SCOPED_TRACE(std::to_string(c.p.x) + "," + std::to_string(c.p.y));
        EXPECT_EQ(drawer->hitTest(c.p), c.rc);
    }
}

}  // namespace
}  // namespace settingstest
