/*
 * Checks the four shared root activity events: each accessor hands out one instance whose class is
 * the one registered under its key and whose flags are exactly flagStateMachine, while building by
 * that key gives a new object with the same flag. A second test posts events to a root frame's
 * queue and reads the transitions a test machine logs in journal() during dispatch.
 */
#include <gtest/gtest.h>

#include "framework/frame_fixtures.h"
#include "zozodi/framework/RootActivityEvents.h"

namespace frametest {
namespace {

TEST(RootActivityEvents, AreSharedStateMachineEventsOfTheirOwnClasses) {
    struct Case {
        const CRefPtr<CEvent>& shared;
        const char* key;
    };
    const Case cases[] = {
        {activate_root_event(), "zozodi.event.activateroot"},
        {deactivate_root_event(), "zozodi.event.deactivateroot"},
        {suspend_root_activity_event(), "zozodi.event.suspendrootactivity"},
        {resume_root_activity_event(), "zozodi.event.resumerootactivity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(c.shared);
        EXPECT_EQ(c.shared->getClass(), findClass(c.key));
        EXPECT_EQ(c.shared->m_Flags, CEvent::flagStateMachine);
        // isKindOf against CEvent's class info, since the registered classes derive from CEvent.
        EXPECT_TRUE(isKindOf(c.shared.get(), &CEvent::classInfo()));
        // A new one by name is a separate object of the same kind.
        CRefPtr<CEvent> built;
        assignCast(built, BuildByName(c.key));
        ASSERT_TRUE(built);
        EXPECT_NE(built, c.shared);
        EXPECT_EQ(built->m_Flags, CEvent::flagStateMachine);
    }
}

TEST(RootActivityEvents, ActivationMovesAMachineWithinTheDispatchAndRepeatsDeliver) {
    journal().clear();
    CRefPtr<CRootFrame> root(new CRootFrame);
    CRefPtr<TestFSM> fsm = makeFSM("m");
    root->setFSM(CRefPtr<CFrameFSM>(fsm));
    fsm->start();
    // Clears what start() logged, so only the dispatch's entries are compared below.
    journal().clear();

    root->queue().post(activate_root_event());
    root->queue().post(activate_root_event());
    // One dispatch delivers both posted events in order.
    root->queue().dispatch();
    // The second delivery of the same instance re-enters the working state.
    EXPECT_EQ(journal(), (std::vector<std::string>{"leave m.idle", "enter m.working", "reenter m.working"}));
    EXPECT_EQ(fsm->currentState(), fsm->working.get());

    // Nobody listens for suspension: dropped without effect.
    journal().clear();
    root->queue().post(suspend_root_activity_event());
    root->queue().dispatch();
    EXPECT_TRUE(journal().empty());
}

}  // namespace
}  // namespace frametest
