#pragma once
// The traffic settings screen built as the application builds it: a root
// (its class adds nothing to a root frame) with the machine made by class
// key, on a clock the test steps, and a recorder of what is asked of the
// application on the main queue (changes of root).
#include <gtest/gtest.h>

#include <vector>

#include "framework/recording_graph_context.h"
#include "online/jam_page_fixture.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CEventQueue.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/online/CJamSettingsFSM.h"
#include "zozodi/online/CJamSettingsMainDrawer.h"
#include "zozodi/online/CJamSettingsMainState.h"

namespace jampage {

// The root queue's clock; never 0, which a queue reads as "due at once".
inline int64_t g_now = 100000;
inline int64_t testClock() { return g_now; }

class RootChangeRecorder : public CEventHandler {
    ZOZODI_CLASS(RootChangeRecorder)
public:
    std::vector<int32_t> actions;
    void handle(CRefPtr<CEvent>& event) override {
        if (auto* change = queryAs<CChangeRootEvent>(event.get())) actions.push_back(change->m_Action);
    }
};

class JamPageMachineTest : public JamPageTest {
protected:
    static constexpr CRectF kFrame{0, 0, 100, 80};

    void SetUp() override {
        JamPageTest::SetUp();
        g_now = 100000;
        const CClassInfo* changes[] = {&CChangeRootEvent::classInfo()};
        mainEQ().installHandler(CRefPtr<CEventHandler>(recorder.get()), 1, changes);
    }
    void TearDown() override {
        if (root) root->setFSM(nullptr);
        fsm.reset();
        root.reset();
        mainEQ().dispatch();  // notices left for a page now gone
        mainEQ().uninstallHandler(CRefPtr<CEventHandler>(recorder.get()), 0, nullptr);
        JamPageTest::TearDown();
    }

    // Builds the screen over the installed service and paints it once.
    void build() {
        root.reset(new CRootFrame(&testClock));
        root->setRect(kFrame);
        assignCast(fsm, createFSM(findClass("zozodi.fsm.jam_settings")));
        ASSERT_TRUE(fsm);
        root->setFSM(CRefPtr<CFrameFSM>(fsm.get()));
        page = queryAs<CJamSettingsMainState>(fsm->currentFrameState());
        ASSERT_NE(page, nullptr);
        drawer = queryAs<CJamSettingsMainDrawer>(page->getStateDrawer().get());
        ASSERT_NE(drawer, nullptr);
        paint();
    }
    void paint() {
        frametest::RecordingGraphContext gc;
        root->draw(gc, kFrame);
    }
    void post(const CRefPtr<CEvent>& event) {
        root->queue().post(event);
        root->queue().dispatch();
    }
    void activate() { post(activate_root_event()); }
    void deactivate() { post(deactivate_root_event()); }
    // The clock moves on and both queues are dispatched.
    void advance(int64_t ms) {
        g_now += ms;
        mainEQ().dispatch();
        root->queue().dispatch();
    }
    // A press and a release at the point, through the root.
    void tap(CPointF p) {
        root->dispatchMouse(1, p);
        root->dispatchMouse(2, p);
    }
    static CPointF rightArrow(const CRectF& row) { return {row.x + row.width - 1, row.y + row.height / 2}; }
    static CPointF centre(const CRectF& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
    std::vector<int32_t> takeRootChanges() {
        mainEQ().dispatch();
        std::vector<int32_t> out;
        out.swap(recorder->actions);
        return out;
    }

    CRefPtr<RootChangeRecorder> recorder{new RootChangeRecorder()};
    CRefPtr<CRootFrame> root;
    CRefPtr<CJamSettingsFSM> fsm;
    CJamSettingsMainState* page = nullptr;
    CJamSettingsMainDrawer* drawer = nullptr;
};

}  // namespace jampage
