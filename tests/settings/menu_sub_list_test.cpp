// The online sub-menu: its transitions row by row, and the traffic page
// reached from its one entry and left again.
#include <gtest/gtest.h>

#include "online/jam_page_fixture.h"
#include "settings/page_machine.h"
#include "zozodi/online/CJamSettingsMainState.h"
#include "zozodi/online/JamSettingsEvents.h"
#include "zozodi/settings/CMenuSubList.h"
#include "zozodi/settings/CSettingsListDrawer.h"
#include "zozodi/settings/CSettingsListState.h"

namespace settingstest {
namespace {

// The sub-menu root and its machine are both built from their registered names. The machine is
// attached before the root is added to the application.
class MenuSubList : public PageMachineTest {
protected:
    void SetUp() override {
        PageMachineTest::SetUp();
        assignCast(root, BuildByName("zozodi.root.menu_sub_list"));
        ASSERT_TRUE(root);
        root->setRect(kScreen);
        assignCast(fsm, createFSM(findClass("zozodi.fsm.menu_sub_list")));
        ASSERT_TRUE(fsm);
        root->setFSM(CRefPtr<CFrameFSM>(fsm.get()));
        app->app().addRoot(root);
    }
    void TearDown() override {
        // The machine is detached from the root before either is released.
        root->setFSM(nullptr);
        fsm.reset();
        PageMachineTest::TearDown();
    }
    const char* state() const { return fsm->currentState()->getClass()->name; }

    CRefPtr<CMenuSubListFSM> fsm;
};

// The initial state is a settings list titled T_ID_ONLINE with one entry of action kind 5. The
// jams state is found as the target of the jams event from the list. In jams, Back and
// deactivation return to the list while the two update events stay; activation has no transition
// there, giving nullptr.
TEST_F(MenuSubList, TransitionsRowByRow) {
    CFSMState* list = fsm->currentState();
    ASSERT_TRUE(queryAs<CSettingsListState>(list));
    EXPECT_EQ(queryAs<CSettingsListState>(list)->title(), "T_ID_ONLINE");
    ASSERT_EQ(fsm->entries().size(), 1u);
    EXPECT_EQ(fsm->entries()[0].m_TextId, "T_ID_JAMS");
    EXPECT_EQ(fsm->entries()[0].m_ActionKind, 5);
    CFSMState* jams = fsm->transitionTarget(list, &CJamSettingsEvent::classInfo());
    ASSERT_TRUE(queryAs<CJamSettingsMainState>(jams));
    const struct {
        CFSMState* from;
        const CClassInfo* event;
        CFSMState* to;
    } rows[] = {
        {list, &CActivateRootEvent::classInfo(), list},
        {list, &CSettingsBackEvent::classInfo(), list},
        {list, &CDeactivateRootEvent::classInfo(), list},
        {list, &CJamSettingsEvent::classInfo(), jams},
        {jams, &CSettingsBackEvent::classInfo(), list},
        {jams, &CJamSettingsUpdateEvent::classInfo(), jams},
        {jams, &CJamLightUpdateEvent::classInfo(), jams},
        {jams, &CDeactivateRootEvent::classInfo(), list},
    };
    for (const auto& row : rows) EXPECT_EQ(fsm->transitionTarget(row.from, row.event), row.to) << row.event->name;
    EXPECT_EQ(fsm->transitionTarget(jams, &CActivateRootEvent::classInfo()), nullptr);
}

TEST_F(MenuSubList, TheJamsEntryShowsTheTrafficPageAndBackOrLeavingReturns) {
    // Entering the root and painting lays out the list, so cellRect(0) is where the one entry is
    // drawn.
    app->app().enterRoot(root->getClass(), CRefPtr<CEvent>());
    auto* list = queryAs<CSettingsListState>(fsm->currentState());
    auto* drawer = queryAs<CSettingsListDrawer>(list->getStateDrawer().get());
    ASSERT_NE(drawer, nullptr);
    paint();
    // Each way out is tried in turn: a tap on the entry shows the traffic page, which listens, and
    // leaving returns to the list and stops its listeners.
    for (const CRefPtr<CEvent>& out : {CRefPtr<CEvent>(new CSettingsBackEvent()), deactivate_root_event()}) {
        SCOPED_TRACE(out->getClass()->name);
        tap(centreOf(drawer->cellRect(0)));
        auto* jams = queryAs<CJamSettingsMainState>(fsm->currentState());
        ASSERT_NE(jams, nullptr);
        EXPECT_TRUE(jams->isListening());
        post(out);
        EXPECT_STREQ(state(), "zozodi.frame.state.settings.list");
        EXPECT_FALSE(jams->isListening()) << "the traffic page's listeners go with it";
        // After deactivation the root is activated again, so the page is active once more at the
        // end of the loop.
        if (queryAs<CDeactivateRootEvent>(out.get())) post(activate_root_event());
    }
}

}  // namespace
}  // namespace settingstest
