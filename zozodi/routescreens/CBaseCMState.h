#pragma once
// The states of the context menus. A menu state shows its own drawer of
// menu rows, keeps the cursor box its menu was chosen for and runs the
// action of the row a pointer release falls on; the initial state shows
// nothing.
#include <cstdint>

#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/route/CCursorBox.h"

namespace zozodi {

class CContextMenuDrawer;

// "zozodi.fsmstate.framestate.basecm"
class CBaseCMState : public CFrameState {
    ZOZODI_CLASS(CBaseCMState)
public:
    // Makes the frame's bookmark row (when the frame has one) active and
    // takes the box of a "zozodi.event.basecm".
    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>& event) override;
    // Only takes the box.
    void onReenter(CRefPtr<CEvent>& event) override;
    // Press, move and release on the rows of the state's drawer; an action
    // runs on a release over a row after a press on one.
    bool onMouse(int32_t kind, CPointF point) override;
    virtual void action(int32_t row) = 0;

    CContextMenuDrawer* menu() const;
    const CCursorBox& box() const { return m_Box; }
    int32_t pressedRow() const { return m_Pressed; }

protected:
    // The cursor again into the root's queue, so that the menu is chosen
    // anew for the changed route, and a repaint of the screen.
    void resendCursor();

private:
    void endPress();

    CCursorBox m_Box;
    int32_t m_Pressed = -1;
    bool m_bPressing = false;
};

// "zozodi.fsmstate.framestate.initcm": no menu; the bookmark row goes.
class CInitCMState : public CFrameState {
    ZOZODI_CLASS(CInitCMState)
public:
    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
};

// The frame's own drawer, the bookmark row of the map's menu; null when
// the frame has none.
CContextMenuDrawer* context_menu_bookmark_row(const CFrameState& state);

}  // namespace zozodi
