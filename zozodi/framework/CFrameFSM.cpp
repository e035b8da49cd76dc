/*
 * Implements frame states and the machines that serve frames. stateChanged links the new current
 * frame state to its machine, gives the state a back pointer and copies the state's drawer;
 * finished and the destructor undo that link. Keyboard events go to the current state's onKey
 * first and only then to the base machine, while show-frame events only toggle the frame's
 * visibility. Posting from a state or a machine goes through the frame's root queue. attachToRoot
 * and detachFromRoot register the machine on that queue for these extra classes.
 */
#include "zozodi/framework/CFrameFSM.h"

#include "zozodi/framework/CInputEvents.h"
#include "zozodi/framework/RedrawSink.h"

namespace zozodi {

ZOZODI_REGISTER_ABSTRACT_CLASS(CFrameState, CFSMState, "zozodi.state.frame")
ZOZODI_REGISTER_ABSTRACT_CLASS(CFrameFSM, CFSM, "zozodi.fsm.frame")
ZOZODI_REGISTER_CLASS(CShowFrameEvent, CEvent, "zozodi.event.showframe")

namespace {

// The classes every frame machine on a root receives besides those of its
// transitions.
const CClassInfo* const* frameEventClasses() {
    // Two entries; the count 2 passed next to this list in attachToRoot and detachFromRoot must
    // follow it if the list changes.
    static const CClassInfo* const classes[] = {&CShowFrameEvent::classInfo(), &CKeyboardEvent::classInfo()};
    return classes;
}

// A non-null delayMs selects a delayed post and a null one posts at once; a missing frame or a
// frame outside any root drops the event.
void postInto(CFrame* frame, const CRefPtr<CEvent>& event, const uint32_t* delayMs) {
    if (!frame || !event) return;
    CRefPtr<CRootFrame> root = frame->getRoot();
    if (!root) return;
    if (delayMs)
        root->queue().postDelayed(event, *delayMs);
    else
        root->queue().post(event);
}

}  // namespace

// --- CFrameState

bool CFrameState::onMouse(int32_t, CPointF) { return false; }
bool CFrameState::onKey(int32_t, int32_t, int32_t) { return false; }
void CFrameState::prepareFrameDrawer(CRefPtr<CDrawer>&) {}
// Defaults to true, so entering any frame state repaints the whole screen unless a state overrides
// it.
bool CFrameState::redrawOnEnter() { return true; }

// m_Owner is set only while the state is current, so a state that is not current gets an empty
// frame.
CRefPtr<CFrame> CFrameState::getFrame() const { return CRefPtr<CFrame>(m_Owner ? m_Owner->frame() : nullptr); }

CRefPtr<CDrawer> CFrameState::getDrawer() const { return m_Owner ? m_Owner->getDrawer() : CRefPtr<CDrawer>(); }

void CFrameState::postEvent(const CRefPtr<CEvent>& event) {
    if (m_Owner) m_Owner->postEvent(event);
}

void CFrameState::postEvent(const CRefPtr<CEvent>& event, uint32_t delayMs) {
    if (m_Owner) m_Owner->postEvent(event, delayMs);
}

// --- CFrameFSM

CFrameFSM::~CFrameFSM() {
    // leaveCurrent runs while the current state is still linked; forgetFrameState then clears the
    // state's owner, so the state no longer points at this machine.
    leaveCurrent();
    forgetFrameState();
}

void CFrameFSM::forgetFrameState() {
    // With m_Owner cleared, the old state's postEvent does nothing and getFrame and getDrawer
    // return empty.
    if (m_CurrentFrameState) m_CurrentFrameState->m_Owner = nullptr;
    m_CurrentFrameState = nullptr;
    m_StateDrawer.reset();
}

void CFrameFSM::handle(CRefPtr<CEvent>& event) {
    if (!event) return;
    if (auto* key = queryAs<CKeyboardEvent>(event.get())) {
        // The state is held in a counted pointer for the duration of onKey; a key it does not take
        // falls through to the base machine.
        if (CRefPtr<CFrameState> state = CRefPtr<CFrameState>(m_CurrentFrameState);
            state && state->onKey(key->m_Arg1, key->m_Arg2, key->m_Arg3)) {
            event->setHandled();
            return;
        }
        CFSM::handle(event);
        return;
    }
    if (auto* show = queryAs<CShowFrameEvent>(event.get())) {
        // Every frame machine of the root sees the event; only the machines
        // of exactly the addressed class act, and none marks it handled.
        if (show->m_TargetClass == getClass() && m_Frame) m_Frame->setVisible(show->m_Show, show->m_Redraw);
        // Show-frame events never reach CFSM::handle, whether or not the class matched.
        return;
    }
    CFSM::handle(event);
}

// The old state is unlinked first. Only a frame state becomes current here, so another kind of
// state leaves no current frame state. Its drawer is copied now, which is why a later setDrawer
// shows only at the next change.
void CFrameFSM::stateChanged(CFSMState* state) {
    forgetFrameState();
    CFrameState* frameState = queryAs<CFrameState>(state);
    m_CurrentFrameState = frameState;
    if (!frameState) return;
    m_StateDrawer = frameState->getStateDrawer();
    frameState->m_Owner = this;
    // Without a frame, entering a state asks for no repaint.
    if (m_Frame && frameState->redrawOnEnter()) request_full_redraw();
}

void CFrameFSM::finished() { forgetFrameState(); }

bool CFrameFSM::onMouse(int32_t, CPointF) { return false; }

void CFrameFSM::prepareFrameDrawer(CRefPtr<CDrawer>&) {}

void CFrameFSM::attachToRoot(const CRefPtr<CRootFrame>& root) {
    if (!root) return;
    // The machine registers itself for the classes in frameEventClasses, on top of those of its
    // transitions.
    root->queue().installHandler(CRefPtr<CEventHandler>(this), 2, frameEventClasses());
}

void CFrameFSM::detachFromRoot(const CRefPtr<CRootFrame>& root) {
    if (!root) return;
    root->queue().uninstallHandler(CRefPtr<CEventHandler>(this), 2, frameEventClasses());
}

void CFrameFSM::postEvent(const CRefPtr<CEvent>& event) { postInto(m_Frame, event, nullptr); }

// The address of delayMs tells postInto to post with a delay.
void CFrameFSM::postEvent(const CRefPtr<CEvent>& event, uint32_t delayMs) { postInto(m_Frame, event, &delayMs); }

CRefPtr<CDrawer> CFrameFSM::getDrawer() const { return m_Frame ? m_Frame->getOwnDrawer() : CRefPtr<CDrawer>(); }

}  // namespace zozodi
