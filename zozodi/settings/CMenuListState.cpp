/*
 * Implements the menu page state. onReenter interprets root activity, submenu and back events, and
 * onMouse turns presses on the drawer's grid and item bar into menu actions and bar commands. The
 * shown range m_First..m_End comes from submenu events and is passed to the drawer. m_RowStack
 * keeps the table row of each enclosing menu so that Back can restore its range, and the
 * screen-title path grows and shrinks in step with it.
 */
#include "zozodi/settings/CMenuListState.h"

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CSettingsSubmenuEvent.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/settings/CListDrawer.h"
#include "zozodi/settings/MenuActions.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CMenuListState, CFrameState, "zozodi.frame.state.menu.list")

CListDrawer* CMenuListState::listDrawer() const {
    CRefPtr<CDrawer> drawer = getStateDrawer();
    return queryAs<CListDrawer>(drawer.get());
}

void CMenuListState::applySubmenu(const CRefPtr<CEvent>& event) {
    auto* submenu = queryAs<CSettingsSubmenuEvent>(event.get());
    // Any other event, a null one included, changes neither the range nor the screen.
    if (!submenu) return;
    m_First = submenu->m_First;
    m_End = submenu->m_Second;
    if (CListDrawer* drawer = listDrawer()) drawer->setRange(m_First, m_End);
    request_full_redraw();
}

// Clears the caption path as well, so the next activation starts again at the top.
void CMenuListState::reset() {
    m_PressedButton = -1;
    m_First = m_End = 0;
    m_CurrentRow = 0;
    clear_screen_titles();
    m_RowStack.clear();
}

void CMenuListState::onReenter(CRefPtr<CEvent>& event) {
    CObject* object = event.get();
    CListDrawer* drawer = listDrawer();
    if (!drawer || !object) return;
    const std::vector<CMainMenuItem>& table = drawer->items();
    if (queryAs<CSettingsSubmenuEvent>(object)) {
        // The row pushed belongs to the menu being left. The new row is computed before
        // applySubmenu replaces m_First: with m_First 4 and button 2 it is row 6.
        m_RowStack.push_back(m_CurrentRow);
        m_CurrentRow = m_First + m_PressedButton;
        applySubmenu(event);
        if (m_CurrentRow >= 0 && size_t(m_CurrentRow) < table.size()) push_screen_title(table[size_t(m_CurrentRow)].textId);
    } else if (queryAs<CSettingsBackEvent>(object)) {
        // Back with no enclosing row leaves the menu root.
        if (m_RowStack.empty()) {
            postUnwindRoot(CRefPtr<CEvent>());
            return;
        }
        const int32_t enclosing = m_RowStack.back();
        // After activation m_CurrentRow is 0, so Back out of a first-level submenu pops 0 and
        // re-applies table[0].event, the same range activation showed.
        if (enclosing >= 0 && size_t(enclosing) < table.size()) applySubmenu(table[size_t(enclosing)].event);
        m_CurrentRow = enclosing;
        m_RowStack.pop_back();
        pop_screen_title();
    } else if (queryAs<CActivateRootEvent>(object) || queryAs<CResumeRootActivityEvent>(object)) {
        // With an empty table no range is applied, but the caption is still pushed.
        if (!table.empty()) applySubmenu(table[0].event);
        push_screen_title(CString("T_ID_MAIN_MENU"));
    } else if (queryAs<CDeactivateRootEvent>(object) || queryAs<CSuspendRootActivityEvent>(object)) {
        reset();
    }
}

bool CMenuListState::onMouse(int32_t kind, CPointF point) {
    CListDrawer* drawer = listDrawer();
    CRefPtr<CFrame> frame = getFrame();
    if (!drawer || !frame) return false;
    const CListDrawer::Region region = drawer->regionAt(point);
    if (kind == 1) {
        // The region is recorded even when it is noRegion; that press is not captured, so its
        // release is ignored.
        m_PressedRegion = region;
        if (region == CListDrawer::noRegion) return false;
        frame->captureInput();
        if (region == CListDrawer::gridRegion) {
            m_PressedButton = drawer->hitButton(point);
            drawer->setHighlighted(m_PressedButton);
        } else if (region == CListDrawer::barRegion) {
            drawer->itemBar().setPressed(drawer->itemBar().hitTest(point), false);
        }
        return true;
    }
    if (kind != 2 || !frame->isCapturing()) return false;
    frame->releaseInput();
    if (region == m_PressedRegion) {
        if (region == CListDrawer::gridRegion && m_PressedButton != -1) {
            // The pressed button counts, wherever in the grid it is released.
            const size_t row = size_t(m_First) + size_t(m_PressedButton);
            const std::vector<CMainMenuItem>& table = drawer->items();
            // Rows past the end of the table are ignored.
            if (row < table.size()) performMenuAction(table[row].action, table[row].targetRoot, table[row].event);
        } else if (region == CListDrawer::barRegion) {
            // The bar acts on the button under the release point, unlike the grid, which uses the
            // pressed button.
            switch (drawer->itemBar().hitTest(point)) {
                case CListDrawer::barBack: postEvent(CRefPtr<CEvent>(new CSettingsBackEvent())); break;
                case CListDrawer::barToMap: postUnwindRoot(CRefPtr<CEvent>()); break;
                case CListDrawer::barAbout: postEnterRoot(findClass("zozodi.root.about"), CRefPtr<CEvent>()); break;
                case CListDrawer::barQuit: postEnterRoot(findClass("zozodi.root.quit"), CRefPtr<CEvent>()); break;
                default: break;
            }
        }
    }
    // The pressed looks go whatever the release did.
    if (drawer->highlighted() != -1) drawer->setHighlighted(-1);
    if (drawer->itemBar().pressedIndex() != -1) drawer->itemBar().setPressed(-1, true);
    return true;
}

}  // namespace zozodi
