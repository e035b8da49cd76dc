#pragma once
// The curve editor: a frame in which the user reshapes one auto-zoom rule.
// A tap selects a knot or a handle, a drag moves it, a tap on the curve
// adds a knot there, a second tap on a selected inner knot removes it. The
// owner hands the rule in with setCurve and saves it itself.
#include <cstdint>

#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/settings/CBezierSplineView.h"

namespace zozodi {

// "zozodi.event.pointselected": a knot or handle was picked.
class CPointSelectedEvent : public CEvent {
    ZOZODI_CLASS(CPointSelectedEvent)
public:
    CPointSelectedEvent() { m_Flags |= flagStateMachine; }
    // The one instance every post re-posts.
    static const CRefPtr<CEvent>& shared();
};

// "zozodi.event.curveselected": a position on the curve was picked.
class CCurveSelectedEvent : public CEvent {
    ZOZODI_CLASS(CCurveSelectedEvent)
public:
    CCurveSelectedEvent() { m_Flags |= flagStateMachine; }
    static const CRefPtr<CEvent>& shared();
};

// "zozodi.event.unselected": the selection ended.
class CUnselectedEvent : public CEvent {
    ZOZODI_CLASS(CUnselectedEvent)
public:
    CUnselectedEvent() { m_Flags |= flagStateMachine; }
    static const CRefPtr<CEvent>& shared();
};

// "zozodi.fsm.beziersplinecontrol"
class CBezierSplineControlFSM : public CFrameFSM {
    ZOZODI_CLASS(CBezierSplineControlFSM)
public:
    static constexpr float kMargin = 2.0f;

    void getInitialState(CRefPtr<CFSMState>& state) override;
    // Gives the frame the editor's own drawer before joining the root.
    void attachToRoot(const CRefPtr<CRootFrame>& root) override;

    // Edits the rule (null: nothing); the window fits the rule and nothing
    // is selected. `ruleLock` guards the rule against its other readers.
    void setCurve(CBezierCurve* rule, navcore::CMutex* ruleLock);
    // Makes the frame's drawer the editor's main drawer, once.
    void installFrameDrawer();

    CBezierSplineView& view() { return m_View; }
    float marginX() const { return m_MarginX; }
    float marginY() const { return m_MarginY; }

private:
    CBezierSplineView m_View;
    float m_MarginX = kMargin;
    float m_MarginY = kMargin;
};

// "zozodi.state.framestate.bscmain": nothing selected.
class CBSCMainState : public CFrameState {
    ZOZODI_CLASS(CBSCMainState)
public:
    void enter(CRefPtr<CEvent>&) override {}
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
    bool onMouse(int32_t kind, CPointF point) override;
};

// "zozodi.state.framestate.bscpointselected": a knot or handle selected.
class CBSCPointSelectedState : public CFrameState {
    ZOZODI_CLASS(CBSCPointSelectedState)
public:
    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>& event) override { enter(event); }
    bool onMouse(int32_t kind, CPointF point) override;

private:
    bool m_Moved = false;
};

}  // namespace zozodi
