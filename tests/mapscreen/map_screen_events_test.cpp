// The map screen's event family: registered under their keys, every
// constructor sets the state-machine bit, a machine ignores an event
// without it, and the shared hide-panels event.
#include <gtest/gtest.h>

#include "zozodi/framework/CClassInfo.h"
#include "zozodi/framework/CFSM.h"
#include "zozodi/framework/CHideEmergingMapPanelsEvent.h"
#include "zozodi/mapscreen/MapScreenEvents.h"

namespace {

using namespace zozodi;

// For every key, the class record must exist and hang directly under CEvent, and an instance built
// from the key must cast to CEvent and carry the state-machine bit. An event that derived from
// another event class, or that forgot to set the bit in its constructor, fails here with its key
// printed.
TEST(MapScreenEvents, RegisteredWithTheStateMachineBit) {
    const char* keys[] = {
        "zozodi.event.togglemapmode",      "zozodi.event.togglenavmode", "zozodi.event.day_night_repeater",
        "zozodi.event.pausedispatchgpspos", "zozodi.event.repeatzoom",    "zozodi.event.toggleautoswitchmap",
        "zozodi.event.set_bookmark",       "zozodi.event.nav2d.hideemergingmappanels",
    };
    for (const char* key : keys) {
        const CClassInfo* record = findClass(key);
        ASSERT_NE(record, nullptr) << key;
        // The parent is compared by address against CEvent's own record, so a deeper class chain
        // fails even if it ends at CEvent.
        EXPECT_EQ(record->parent(), &CEvent::classInfo()) << key;
        CRefPtr<CObject> object(BuildByName(key));
        // queryAs yields null when the built object is not a CEvent; the ASSERT stops before that
        // null is dereferenced.
        CEvent* event = queryAs<CEvent>(object.get());
        ASSERT_NE(event, nullptr) << key;
        EXPECT_TRUE(event->isStateMachineEvent()) << key;
    }
    // Default fields of the auto-switch toggle: both coordinates start at 0 and the drag flag is
    // off.
    CRefPtr<CObject> toggle(BuildByName("zozodi.event.toggleautoswitchmap"));
    const CToggleAutoSwitchMapEvent* t = queryAs<CToggleAutoSwitchMapEvent>(toggle.get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_X, 0.0f);
    EXPECT_EQ(t->m_Y, 0.0f);
    EXPECT_EQ(t->m_bDrag, 0);
    EXPECT_EQ(CPauseDispatchGpsPosEvent().m_bPause, 0);
    // The two flag events differ in their defaults: pause starts at 0, while repeat starts at 1.
    EXPECT_EQ(CRepeatZoomEvent().m_bRepeat, 1);
    // The coordinate constructor must also set the bit, and it stores its first argument as
    // latitude and its second as longitude.
    const CSetBookmarkEvent placed(55.5f, 37.5f);
    EXPECT_TRUE(placed.isStateMachineEvent());
    EXPECT_EQ(placed.m_Lat, 55.5f);
    EXPECT_EQ(placed.m_Lon, 37.5f);
}

// Browse and navigation, moved by "togglenavmode".
struct TwoStates : CFSM {
    // Two do-nothing states with a single transition, browse to navigation, keyed by the
    // toggle-nav-mode class record.
    TwoStates() : browse(new CNopState), navigation(new CNopState) {
        addTransition(CRefPtr<CFSMState>(browse), &CToggleNavModeEvent::classInfo(), CRefPtr<CFSMState>(navigation));
    }
    void getInitialState(CRefPtr<CFSMState>& state) override { state = browse; }
    // The test reads the current state only through this hook, so start() must report the initial
    // state here as well.
    void stateChanged(CFSMState* state) override { current = state; }
    void finished() override {}
    CRefPtr<CNopState> browse, navigation;
    CFSMState* current = nullptr;
};

TEST(MapScreenEvents, AMachineIgnoresTheEventWithoutTheBit) {
    TwoStates machine;
    ASSERT_TRUE(machine.start());
    ASSERT_EQ(machine.current, machine.browse.get());
    CRefPtr<CEvent> cleared(new CToggleNavModeEvent);
    // Clears only the state-machine bit and leaves the event's other flags as the constructor set
    // them.
    cleared->m_Flags &= ~CEvent::flagStateMachine;
    // The class matches the browse transition, yet the machine must stay in browse because the bit
    // is missing.
    machine.handle(cleared);
    EXPECT_EQ(machine.current, machine.browse.get());
    CRefPtr<CEvent> event(new CToggleNavModeEvent);
    machine.handle(event);
    EXPECT_EQ(machine.current, machine.navigation.get());
}

// shared() hands out one instance, and each arm() overwrites all of its fields, so the second
// arming is what the first pointer reads.
TEST(MapScreenEvents, TheSharedHidePanelsEventKeepsTheLastArming) {
    CRefPtr<CHideEmergingMapPanelsEvent> a = CHideEmergingMapPanelsEvent::shared();
    const float first[4] = {1, 2, 3, 4}, second[4] = {5, 6, 7, 8};
    // Arguments in order: post time, delay, flag, a four-float rectangle and a value, as the
    // assertions below read them back.
    a->arm(1000, 10, 2, first, 7);
    CRefPtr<CHideEmergingMapPanelsEvent> b = CHideEmergingMapPanelsEvent::shared();
    b->arm(2000, 20, 1, second, 9);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->m_PostTime, 2000u);
    EXPECT_EQ(a->m_Delay, 20u);
    EXPECT_EQ(a->m_Flag, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a->m_Rect[i], second[i]);
    EXPECT_EQ(a->m_Value, 9);
    EXPECT_TRUE(a->isStateMachineEvent());
}

}  // namespace
