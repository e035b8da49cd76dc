#pragma once
// The start-up wizard: the state machine of the start-up root. It shows the
// init screen (the splash picture), walks through the pages the device still
// needs (the table in WizardSteps.h, each row asked once while the machine is
// built), with a page before and after them that a subclass may add, and
// posts "zozodi.event.finit" to mainEQ when it is done, upon which the
// application builds its screens.
//
// A hook gets the state that follows its page and returns the page (whose
// transitions lead to that next state), or an empty reference when the page
// is not wanted, in which case the machine goes on with the next state.
#include <cstdint>

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CFrameFSM.h"

namespace zozodi {

// "zozodi.event.wzd.step": re-enters the current wizard page.
class CWizardStepEvent : public CEvent {
    ZOZODI_CLASS(CWizardStepEvent)
public:
    CWizardStepEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.state.frame.initscreen": the splash between the first page and
// the walk. It moves on at once when it is re-entered (the root became
// current) or entered by a page's "zozodi.event.next_dlg".
class CInitScreenState : public CFrameState {
    ZOZODI_CLASS(CInitScreenState)
public:
    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t, CPointF) override { return false; }
    bool redrawOnEnter() override { return true; }
};

// "zozodi.fsm.loader"
class CLoaderFSM : public CFrameFSM {
    ZOZODI_CLASS(CLoaderFSM)
public:
    void getInitialState(CRefPtr<CFSMState>& state) override;
    void finished() override;

    // Whether the pages are asked for: by default as the application's flag
    // says (set: no wizard); a machine built without an application (tests)
    // may be told before it starts.
    void setWizard(bool on) { m_Wizard = on ? 1 : 0; }
    bool wizardWanted() const;

    virtual CRefPtr<CFrameState> getFirstPage(CRefPtr<CFSMState> next);
    virtual CRefPtr<CFrameState> getLastPage(CRefPtr<CFSMState> next);
    // Instead of the first page when there is no wizard.
    virtual void startWithoutWizard() {}

private:
    int8_t m_Wizard = -1;
};

}  // namespace zozodi
