/*
 * Implements the context-menu states. Entering a menu state makes the frame's bookmark row active
 * only when a bookmark store exists, and takes the cursor box from the event. Pointer events
 * press, track and release over the rows of the state's own drawer, and a release over a row runs
 * action; leaving the state ends any press. CInitCMState only deactivates the bookmark row.
 */
#include "zozodi/routescreens/CBaseCMState.h"

#include "zozodi/framework/RedrawSink.h"
#include "zozodi/routescreens/CContextMenuDrawer.h"
#include "zozodi/routescreens/ContextMenuEvents.h"
#include "zozodi/routescreens/ContextMenuRoute.h"

namespace zozodi {

ZOZODI_REGISTER_ABSTRACT_CLASS(CBaseCMState, CFrameState, "zozodi.fsmstate.framestate.basecm")
ZOZODI_REGISTER_CLASS(CInitCMState, CFrameState, "zozodi.fsmstate.framestate.initcm")

CContextMenuDrawer* context_menu_bookmark_row(const CFrameState& state) {
    // Walks from the state to its owner FSM, then to the frame, then to the frame's own drawer;
    // any missing link gives null.
    CFrameFSM* owner = state.owner();
    CFrame* frame = owner ? owner->frame() : nullptr;
    return frame ? queryAs<CContextMenuDrawer>(frame->getOwnDrawer().get()) : nullptr;
}

void CInitCMState::enter(CRefPtr<CEvent>&) {
    if (CContextMenuDrawer* bookmark = context_menu_bookmark_row(*this)) bookmark->setActive(false);
}

void CBaseCMState::enter(CRefPtr<CEvent>& event) {
    if (CContextMenuDrawer* bookmark = context_menu_bookmark_row(*this))
        bookmark->setActive(has_context_menu_bookmark_store());
    onReenter(event);
}

void CBaseCMState::leave(CRefPtr<CEvent>&) { endPress(); }

void CBaseCMState::onReenter(CRefPtr<CEvent>& event) {
    // Events of any other class leave the box as it was.
    if (auto* chosen = queryAs<CBaseCMEvent>(event.get())) m_Box = chosen->m_Box;
}

CContextMenuDrawer* CBaseCMState::menu() const { return queryAs<CContextMenuDrawer>(getStateDrawer().get()); }

void CBaseCMState::endPress() {
    if (m_bPressing) {
        // The highlight and the input capture are undone only during a press, but both fields are
        // reset regardless.
        if (CContextMenuDrawer* rows = menu()) rows->setHighlight(-1, true, true);
        if (CRefPtr<CFrame> frame = getFrame(); frame && frame->isCapturing()) frame->releaseInput();
    }
    m_bPressing = false;
    m_Pressed = -1;
}

bool CBaseCMState::onMouse(int32_t kind, CPointF point) {
    CContextMenuDrawer* rows = menu();
    CRefPtr<CFrame> frame = getFrame();
    if (!rows || !frame) return false;
    const int32_t under = rows->hitTest(point);
    // Kinds as handled here: 1 press, 3 move, 2 release, 4 cancel. A press outside every row is
    // not taken.
    if (kind == 1) {
        if (under < 0) return false;
        frame->captureInput();
        m_bPressing = true;
        m_Pressed = under;
        rows->setHighlight(under, true, true);
        return true;
    }
    if (!m_bPressing) return false;
    if (kind == 3) {
        if (under != m_Pressed) {
            m_Pressed = under;
            rows->setHighlight(under, true, true);
        }
        // Moves are not reported as handled even during a press, unlike on the FSM's bookmark row.
        return false;
    }
    if (kind == 2 || kind == 4) {
        // A release anywhere ends the press and its highlight; only one over
        // a row (not a cancelled press) runs that row.
        endPress();
        if (kind == 4) return true;
        if (under < 0) return false;
        action(under);
        return true;
    }
    return false;
}

void CBaseCMState::resendCursor() {
    // The cursor box kept on entry is sent again.
    postEvent(CRefPtr<CEvent>(new COnMapCursorEvent(m_Box)));
    request_full_redraw();
}

}  // namespace zozodi
