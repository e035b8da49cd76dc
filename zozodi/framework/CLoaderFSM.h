#pragma once
// The start-up wizard: the state machine of the start-up root. It shows the
// splash, then the optional steps its subclasses provide, and posts
// "zozodi.event.finit" to mainEQ when it is done, upon which the
// application builds its screens.
//
// A step provider gets the state that follows its step and returns the
// first state of the step (whose transitions lead to that next state), or
// an empty reference when the step is not wanted.
#include <cstdint>

#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/GenericDrawers.h"

namespace zozodi {

// "zozodi.event.next_dlg": on to the next wizard step.
class CNextDlgEvent : public CEvent {
    ZOZODI_CLASS(CNextDlgEvent)
public:
    CNextDlgEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.event.wzd.apply": a setting of the current step was applied.
class CWzdApplyEvent : public CEvent {
    ZOZODI_CLASS(CWzdApplyEvent)
public:
    CWzdApplyEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.drawer.loader.splash": the program's name (and a line of text)
// on a plain background that the theme's text colour stands out on.
class CSplashDrawer : public CTextScreenDrawer {
    ZOZODI_CLASS(CSplashDrawer)
public:
    void draw(const CRectF& rect, CGraphContext& gc) override;
};

// "zozodi.state.frame.loader.splash": shows the program's name while the
// root comes up, and moves on once the root has been current for a while.
class CLoaderSplashState : public CFrameState {
    ZOZODI_CLASS(CLoaderSplashState)
public:
    void enter(CRefPtr<CEvent>&) override {}
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>& event) override;
    bool redrawOnEnter() override { return true; }
};

// "zozodi.fsm.loader"
class CLoaderFSM : public CFrameFSM {
    ZOZODI_CLASS(CLoaderFSM)
public:
    // How long the splash shows once the start-up root is current.
    static uint32_t splashMs();
    static void setSplashMs(uint32_t ms);
    // The texts of the splash screen.
    static constexpr const char* splashCaption = "WAYFINDORIX 5";

    void getInitialState(CRefPtr<CFSMState>& state) override;
    void finished() override;

    // Whether the steps are asked for: by default as the application's flag
    // says (set: no wizard); a machine built without an application (tests)
    // may be told before it starts.
    void setWizard(bool on) { m_Wizard = on ? 1 : 0; }
    bool wizardWanted() const;

    virtual CRefPtr<CFrameState> languagesStep(CRefPtr<CFSMState> next);
    virtual CRefPtr<CFrameState> connectionStep(CRefPtr<CFSMState> next);
    // Instead of the steps when there is no wizard.
    virtual void startWithoutWizard() {}

private:
    int8_t m_Wizard = -1;
};

}  // namespace zozodi
