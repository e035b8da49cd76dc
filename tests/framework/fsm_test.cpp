// State machines: changes, re-entry, the finit end, duplicate transitions,
// tear-down, creation by record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zozodi/framework/CFSM.h"
#include "zozodi/framework/CInputEvents.h"

namespace {

using namespace zozodi;
using Log = std::vector<std::string>;

// Shared by every state and machine callback below; SetUp clears it so each expectation sees only
// the calls made in its own test.
Log g_log;

class CGo : public CEvent {
    ZOZODI_CLASS(CGo)
public:
    // Each test event sets flagStateMachine; the ignore test shows that handle drops an event once
    // this flag is cleared.
    CGo() { m_Flags |= flagStateMachine; }
};
class CBack : public CEvent {
    ZOZODI_CLASS(CBack)
public:
    CBack() { m_Flags |= flagStateMachine; }
};
class CQuit : public CEvent {
    ZOZODI_CLASS(CQuit)
public:
    CQuit() { m_Flags |= flagStateMachine; }
};

// Logs every callback with its name; the " (none)" suffix marks a call made with a null event,
// which is how the expected logs tell start and tear-down apart from transitions.
class CNamedState : public CFSMState {
    ZOZODI_CLASS(CNamedState)
public:
    std::string m_Name = "?";
    void enter(CRefPtr<CEvent>& e) override { g_log.push_back("enter " + m_Name + (e ? "" : " (none)")); }
    void leave(CRefPtr<CEvent>& e) override { g_log.push_back("leave " + m_Name + (e ? "" : " (none)")); }
    void onReenter(CRefPtr<CEvent>&) override { g_log.push_back("reenter " + m_Name); }
};

CRefPtr<CFSMState> state(const std::string& name) {
    auto* s = new CNamedState;
    s->m_Name = name;
    return CRefPtr<CFSMState>(s);
}

// A: go -> B, go(again from B) -> B itself, back -> A, quit -> finit.
class CDoorFSM : public CFSM {
    ZOZODI_CLASS(CDoorFSM)
public:
    // Transitions are keyed by source state and event class: A has only Go, while B has Go back to
    // itself, Back and Quit.
    CDoorFSM() {
        a = state("A");
        b = state("B");
        CRefPtr<CFSMState> end(new CFinitState);
        addTransition(a, &CGo::classInfo(), b);
        addTransition(b, &CGo::classInfo(), b);
        addTransition(b, &CBack::classInfo(), a);
        addTransition(b, &CQuit::classInfo(), end);
    }
    // A test may set initial to a state that no transition mentions, which makes start fail;
    // otherwise the machine starts in A.
    void getInitialState(CRefPtr<CFSMState>& s) override { s = initial ? initial : a; }
    // Called between leave and enter, as the expected logs show; the quit test shows it is not
    // called for the finit state, so the cast meets only named states here.
    void stateChanged(CFSMState* s) override { g_log.push_back("changed " + static_cast<CNamedState*>(s)->m_Name); }
    void finished() override { g_log.push_back("finished"); }
    CRefPtr<CFSMState> a, b, initial;
};

}  // namespace

ZOZODI_REGISTER_CLASS(CGo, CEvent, "zozodi.test.event.go")
ZOZODI_REGISTER_CLASS(CBack, CEvent, "zozodi.test.event.back")
ZOZODI_REGISTER_CLASS(CQuit, CEvent, "zozodi.test.event.quit")
ZOZODI_REGISTER_CLASS(CNamedState, CFSMState, "zozodi.test.state.named")
ZOZODI_REGISTER_CLASS(CDoorFSM, CFSM, "zozodi.test.fsm.door")

namespace {

template <class E>
CRefPtr<CEvent> event() {
    return CRefPtr<CEvent>(new E);
}

class CFSMTest : public testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        fsm = new CDoorFSM;
    }
    void send(CRefPtr<CEvent> e) { fsm->handle(e); }
    CRefPtr<CDoorFSM> fsm;
};

// Trace: start reports A and enters it with a null event; Back in A has no transition and only
// re-enters A; Go leaves A for B; the second Go re-enters B; Back leaves B for A.
TEST_F(CFSMTest, ChangesStateAndReentersWithoutATransition) {
    ASSERT_TRUE(fsm->start());
    send(event<CBack>());  // a class with transitions only from B, arriving in A
    send(event<CGo>());
    send(event<CGo>());  // B -> B: re-entered, not left
    send(event<CBack>());
    EXPECT_EQ(g_log, (Log{"changed A", "enter A (none)", "reenter A", "leave A", "changed B", "enter B", "reenter B",
                          "leave B", "changed A", "enter A"}));
}

// Four cases must leave the log empty: a machine not yet started, an event with the flag cleared,
// a mouse event (which never sets it), and a null pointer.
TEST_F(CFSMTest, IgnoresEventsWithoutTheStateMachineFlagOrWithoutACurrentState) {
    send(event<CGo>());  // not started
    ASSERT_TRUE(fsm->start());
    g_log.clear();
    CRefPtr<CEvent> plain = event<CGo>();
    plain->m_Flags &= ~CEvent::flagStateMachine;
    send(plain);
    send(event<CMouseEvent>());
    send(CRefPtr<CEvent>());
    EXPECT_TRUE(g_log.empty());
    EXPECT_FALSE(plain->isHandled());
}

// Quit from B calls leave with the real event and then finished, with no change reported;
// afterwards the machine has no state and ignores events until start puts it back in A.
TEST_F(CFSMTest, FinitStateEndsTheMachineUntilStartedAgain) {
    fsm->start();
    send(event<CGo>());
    g_log.clear();
    send(event<CQuit>());
    EXPECT_EQ(g_log, (Log{"leave B", "finished"}));
    EXPECT_EQ(fsm->currentState(), nullptr);
    send(event<CBack>());
    EXPECT_EQ(g_log.size(), 2u);
    EXPECT_TRUE(fsm->start());
    EXPECT_EQ(fsm->currentState(), fsm->a.get());
}

// addTransition returns 0 for a source and class that already have a transition and keeps the
// first one; it returns 1 for a new pair.
TEST_F(CFSMTest, TheFirstTransitionForAClassStays) {
    CRefPtr<CFSMState> c = state("C");
    EXPECT_EQ(fsm->addTransition(fsm->a, &CGo::classInfo(), c), 0);
    EXPECT_EQ(fsm->addTransition(fsm->a, &CQuit::classInfo(), c), 1);
    fsm->start();
    send(event<CGo>());
    EXPECT_EQ(fsm->currentState(), fsm->b.get());
}

TEST_F(CFSMTest, StartFailsForAnInitialStateOutsideTheMachine) {
    fsm->initial = state("stranger");
    EXPECT_FALSE(fsm->start());
    EXPECT_EQ(fsm->currentState(), nullptr);
}

// The fixture's references are dropped first, so after destruction the local b must be the only
// holder; destruction leaves B once with a null event and reports no finish.
TEST_F(CFSMTest, DestroyingARunningMachineLeavesItsStateOnce) {
    fsm->start();
    send(event<CGo>());
    g_log.clear();
    CRefPtr<CFSMState> b = fsm->b;
    fsm->a.reset();
    fsm->b.reset();
    fsm.reset();
    EXPECT_EQ(g_log, (Log{"leave B (none)"}));
    EXPECT_EQ(b->refCount(), 1);  // the machine let go of its states
}

// installOn registers one entry per distinct event class, so Go counts once although two states
// use it; the two posted Go events move A to B and then re-enter B.
TEST_F(CFSMTest, InstalledOnAQueueItSeesEachEventOnce) {
    CEventQueue queue;
    fsm->installOn(queue);
    EXPECT_EQ(queue.classCount(), 3);  // go (from two states), back, quit
    fsm->start();
    g_log.clear();
    queue.post(event<CGo>());
    queue.post(event<CGo>());
    queue.dispatch();
    EXPECT_EQ(g_log, (Log{"leave A", "changed B", "enter B", "reenter B"}));
    fsm->uninstallFrom(queue);
    EXPECT_EQ(queue.classCount(), 0);
}

// The registered door class yields an already started machine; an event class, the abstract base
// and null each yield null.
TEST(CreateFSM, StartsRegisteredMachinesAndRefusesOtherClasses) {
    g_log.clear();
    CRefPtr<CFSM> door = createFSM(findClass("zozodi.test.fsm.door"));
    ASSERT_TRUE(door);
    EXPECT_NE(door->currentState(), nullptr);
    EXPECT_FALSE(createFSM(&CGo::classInfo()));   // an event, disposed of
    EXPECT_FALSE(createFSM(&CFSM::classInfo()));  // abstract
    EXPECT_FALSE(createFSM(nullptr));
}

TEST(BuiltInStates, AreRegisteredAndCreatable) {
    for (const char* key : {"zozodi.state.nop", "zozodi.state.finit"}) {
        CRefPtr<CFSMState> s;
        assignCast(s, BuildByName(key));
        ASSERT_TRUE(s) << key;
        CRefPtr<CEvent> none;
        s->enter(none);
        s->leave(none);
        s->onReenter(none);
    }
}

}  // namespace
