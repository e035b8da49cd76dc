#pragma once
// A settings page run in a machine of the test's own: one root on a clock
// the test steps, the page as the machine's only state (the root activity
// events re-enter it), the test's application object, and the settings
// records and store of the test's own.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/recording_graph_context.h"
#include "settings/page_fixture.h"
#include "settings/settings_test_support.h"
#include "zozodi/framework/CFrame.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/settings/SettingsPageSources.h"

namespace settingstest {

inline int64_t g_pageNow = 100000;
inline int64_t pageClock() { return g_pageNow; }

// Shows one page; the listed events re-enter it.
class OnePageFSM : public CFrameFSM {
    ZOZODI_CLASS(OnePageFSM)
public:
    CRefPtr<CFrameState> page;
    std::vector<const CClassInfo*> reentering;
    void getInitialState(CRefPtr<CFSMState>& state) override {
        state = CRefPtr<CFSMState>(page.get());
        for (const CClassInfo* key : reentering) addTransition(state, key, state);
    }
};

class PageMachineTest : public PageTest {
protected:
    static constexpr CRectF kScreen{0, 0, 160, 96};

    void SetUp() override {
        PageTest::SetUp();
        g_pageNow = 100000;
        profile = std::make_unique<CProfile>();
        profile->Init("settings.db");
        settings = std::make_unique<MainSettings>(*profile);
        set_settings_page_sources(settings.get(), profile.get());
        app = std::make_unique<ScopedTestApp>(kScreen);
    }
    void TearDown() override {
        if (root) root->setFSM(nullptr);
        machine.reset();
        root.reset();
        app.reset();
        set_settings_page_sources(nullptr, nullptr);
        settings.reset();
        profile.reset();
        PageTest::TearDown();
    }
    // Builds the root with the page and makes it current.
    void build(CFrameState* page, CDrawer* drawer, std::vector<const CClassInfo*> reentering = {}) {
        page->setDrawer(CRefPtr<CDrawer>(drawer));
        machine.reset(new OnePageFSM());
        machine->page.reset(page);
        reentering.push_back(&CActivateRootEvent::classInfo());
        reentering.push_back(&CDeactivateRootEvent::classInfo());
        machine->reentering = reentering;
        root.reset(new CRootFrame(&pageClock));
        root->setRect(kScreen);
        // Started first: the machine listens to the root for the events of
        // the transitions it has when it is attached.
        machine->start();
        root->setFSM(CRefPtr<CFrameFSM>(machine.get()));
    }
    void post(const CRefPtr<CEvent>& event) {
        root->queue().post(event);
        root->queue().dispatch();
    }
    void activate() { post(activate_root_event()); }
    void deactivate() { post(deactivate_root_event()); }
    void paint() {
        frametest::RecordingGraphContext gc;
        root->draw(gc, kScreen);
    }
    void tap(CPointF p) { stroke(p, {}, p); }
    // A press, moves, a release, and the root's queue dispatched.
    void stroke(CPointF down, std::vector<CPointF> moves, CPointF up) {
        root->dispatchMouse(1, down);
        for (CPointF p : moves) root->dispatchMouse(3, p);
        root->dispatchMouse(2, up);
        root->queue().dispatch();
    }
    static CPointF centreOf(const CRectF& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

    std::unique_ptr<CProfile> profile;
    std::unique_ptr<MainSettings> settings;
    std::unique_ptr<ScopedTestApp> app;
    CRefPtr<CRootFrame> root;
    CRefPtr<OnePageFSM> machine;
};

}  // namespace settingstest
