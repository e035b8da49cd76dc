#pragma once
// State machines: event handlers whose states are objects and whose
// transitions are keyed by the exact event class. In state S an event of
// class E with a transition (S, E, T) leaves S and enters T; an event without
// a transition, or with one back to S, re-enters S; a transition into a
// "zozodi.state.finit" state ends the machine. Only events carrying the
// state-machine flag count; a machine never marks an event handled.
//
// A machine runs on the thread that dispatches its queue and has no lock.
#include "zozodi/framework/CEvent.h"
#include "zozodi/framework/CEventQueue.h"

namespace zozodi {

// The event reference may be empty (at start and when a machine is destroyed).
class CFSMState : public virtual CObject {
    ZOZODI_CLASS(CFSMState)
public:
    virtual void enter(CRefPtr<CEvent>& event) = 0;
    virtual void leave(CRefPtr<CEvent>& event) = 0;
    // What the state runs when an event finds no transition, or one to itself.
    virtual void onReenter(CRefPtr<CEvent>& event) = 0;
};

// "zozodi.state.nop": a state in which a machine waits.
class CNopState : public CFSMState {
    ZOZODI_CLASS(CNopState)
public:
    void enter(CRefPtr<CEvent>&) override {}
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
};

// "zozodi.state.finit": the final state; it is never entered, reaching it
// ends the machine.
class CFinitState : public CFSMState {
    ZOZODI_CLASS(CFinitState)
public:
    void enter(CRefPtr<CEvent>&) override {}
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
};

class CFSM : public CEventHandler {
    ZOZODI_CLASS(CFSM)
public:
    CFSM() = default;
    ~CFSM() override;

    void handle(CRefPtr<CEvent>& event) override;
    virtual void getInitialState(CRefPtr<CFSMState>& state) = 0;
    // The state that has just become current.
    virtual void stateChanged(CFSMState* state) = 0;
    // The machine has reached a finit state.
    virtual void finished() = 0;

    // 1 when added; 0 when the source already has a transition for that
    // exact class (the first one stays) or an argument is null.
    int addTransition(const CRefPtr<CFSMState>& from, const CClassInfo* eventClass, const CRefPtr<CFSMState>& to);
    // Enters the initial state; false when it has no transition of its own
    // and is the target of none. Again after the end: starts over.
    bool start();
    // Installs the machine for the event class of every transition.
    void installOn(CEventQueue& queue);
    void uninstallFrom(CEventQueue& queue);
    // Leaves the current state (with an empty event); the machine stops.
    void leaveCurrent();

    CFSMState* currentState() const;
    // Where an event of exactly `eventClass` leads from `from`; null when
    // that state has no such transition.
    CFSMState* transitionTarget(CFSMState* from, const CClassInfo* eventClass) const;

    struct StateRecord;
    struct Transition;

protected:
    // Makes a state of the machine current without leaving the old one or
    // entering the new one: a screen that went away starts its next visit
    // there. Nothing for a state without transitions.
    void returnTo(CFSMState* state);

private:
    StateRecord* recordOf(CFSMState* state) const;
    StateRecord* findOrAddRecord(const CRefPtr<CFSMState>& state);

    StateRecord* m_States = nullptr;   // most recently added first
    StateRecord* m_Initial = nullptr;
    StateRecord* m_Current = nullptr;
};

// Creates a machine of the class of `record` and starts it. Empty when the
// class is abstract or not a state machine; the machine is returned even when
// start() failed.
CRefPtr<CFSM> createFSM(const CClassInfo* record);

}  // namespace zozodi
