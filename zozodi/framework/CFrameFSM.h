#pragma once
// Frame states and frame state machines. A frame machine serves one frame:
// while a frame state is current, its drawer paints over the frame's own
// drawer and it gets the first look at pointer and key input for the frame.
// The show-frame event shows or hides the frame of one machine class.
#include <cstdint>

#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CFSM.h"
#include "zozodi/framework/CFrame.h"

namespace zozodi {

class CFrameFSM;

// "zozodi.state.frame"
class CFrameState : public CFSMState {
    ZOZODI_CLASS(CFrameState)
public:
    CFrameState() = default;
    ~CFrameState() override = default;

    // kind: 1 press, 2 release, 3 move; true when taken.
    virtual bool onMouse(int32_t kind, CPointF point);
    // The keyboard event's three values; true when taken.
    virtual bool onKey(int32_t arg1, int32_t arg2, int32_t arg3);
    // Just before the frame's own drawer paints: hands it this state's data.
    virtual void prepareFrameDrawer(CRefPtr<CDrawer>& drawer);
    // Asked when the state has become current, before enter(); true asks
    // for a repaint of the whole screen.
    virtual bool redrawOnEnter();

    // The frame of the machine whose current state this is; empty otherwise.
    CRefPtr<CFrame> getFrame() const;
    // That frame's own drawer (not this state's).
    CRefPtr<CDrawer> getDrawer() const;
    // This state's own drawer; a change while the state is current shows at
    // the machine's next state change.
    void setDrawer(const CRefPtr<CDrawer>& drawer) { m_Drawer = drawer; }
    CRefPtr<CDrawer> getStateDrawer() const { return m_Drawer; }

    // Into the root queue of this state's screen; dropped while the state
    // is not current in a machine.
    void postEvent(const CRefPtr<CEvent>& event);
    void postEvent(const CRefPtr<CEvent>& event, uint32_t delayMs);

    CFrameFSM* owner() const { return m_Owner; }

private:
    friend class CFrameFSM;
    CFrameFSM* m_Owner = nullptr;
    CRefPtr<CDrawer> m_Drawer;
};

// "zozodi.fsm.frame"; concrete machines supply getInitialState.
class CFrameFSM : public CFSM {
    ZOZODI_CLASS(CFrameFSM)
public:
    CFrameFSM() = default;
    ~CFrameFSM() override;

    void handle(CRefPtr<CEvent>& event) override;
    void stateChanged(CFSMState* state) override;
    void finished() override;
    // Pointer input the current state did not take.
    virtual bool onMouse(int32_t kind, CPointF point);
    virtual void prepareFrameDrawer(CRefPtr<CDrawer>& drawer);
    // Installs / uninstalls the machine for the show-frame and keyboard
    // events on the root's queue.
    virtual void attachToRoot(const CRefPtr<CRootFrame>& root);
    virtual void detachFromRoot(const CRefPtr<CRootFrame>& root);

    // Into the queue of the frame's root; dropped without one.
    void postEvent(const CRefPtr<CEvent>& event);
    void postEvent(const CRefPtr<CEvent>& event, uint32_t delayMs);

    // The frame's own drawer; empty without a frame.
    CRefPtr<CDrawer> getDrawer() const;
    CFrame* frame() const { return m_Frame; }
    CFrameState* currentFrameState() const { return m_CurrentFrameState; }
    CRefPtr<CDrawer> stateDrawer() const { return m_StateDrawer; }

private:
    friend class CFrame;
    void forgetFrameState();

    CFrame* m_Frame = nullptr;
    CFrameState* m_CurrentFrameState = nullptr;
    CRefPtr<CDrawer> m_StateDrawer;
};

// "zozodi.event.showframe": shows or hides the frames of the machines of
// exactly one class. Not a state-machine event.
class CShowFrameEvent : public CEvent {
    ZOZODI_CLASS(CShowFrameEvent)
public:
    CShowFrameEvent() = default;
    CShowFrameEvent(const CClassInfo* targetClass, bool show, bool redraw)
        : m_TargetClass(targetClass), m_Show(show), m_Redraw(redraw) {}

    const CClassInfo* m_TargetClass = nullptr;
    bool m_Show = true;
    // Whether a change of visibility asks for a repaint.
    bool m_Redraw = true;
};

}  // namespace zozodi
