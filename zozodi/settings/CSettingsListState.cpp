/*
 * Turns presses and releases on the settings list into actions. A press records the area and cell
 * under the point, captures input and shows the pressed look. A release in the same area runs the
 * entry, the bar item or a page turn, and then the pressed looks of the cell, the bar and both
 * scroll buttons are cleared. For a titled list, entering, re-entering and leaving the root push
 * and pop its title and pause and resume the map's position dispatch. The drawer is looked up on
 * each event, so without a drawer or frame nothing happens.
 */
#include "zozodi/settings/CSettingsListState.h"

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/mapscreen/PauseGpsDispatch.h"
#include "zozodi/settings/CSettingsListDrawer.h"
#include "zozodi/settings/SettingsEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CSettingsListState, CFrameState, "zozodi.frame.state.settings.list")

CSettingsListDrawer* CSettingsListState::listDrawer() const {
    CRefPtr<CDrawer> drawer = getStateDrawer();
    return queryAs<CSettingsListDrawer>(drawer.get());
}

// Untitled lists, as in the settings screen, skip this entirely. The two calls on deactivation run
// in the reverse order of the two on activation.
void CSettingsListState::onReenter(CRefPtr<CEvent>& event) {
    if (m_Title.empty() || !event) return;
    CObject* object = event.get();
    if (queryAs<CActivateRootEvent>(object) || queryAs<CSettingsOpenListEvent>(object)) {
        push_screen_title(m_Title);
        post_pause_dispatch_gps_pos(true);
    } else if (queryAs<CDeactivateRootEvent>(object)) {
        post_pause_dispatch_gps_pos(false);
        pop_screen_title();
    }
}

// Kind 1 is a press and kind 2 a release; any other kind, or a release that finds no capture, is
// left to others.
bool CSettingsListState::onMouse(int32_t kind, CPointF point) {
    CSettingsListDrawer* drawer = listDrawer();
    CRefPtr<CFrame> frame = getFrame();
    if (!drawer || !frame) return false;
    if (kind == 1) {
        m_PressedArea = drawer->hitArea(point);
        if (m_PressedArea == CSettingsListDrawer::noArea) return false;
        // With the input captured, the release still reaches this state when it lands outside the
        // list.
        frame->captureInput();
        switch (m_PressedArea) {
            case CSettingsListDrawer::gridArea:
                m_PressedCell = drawer->hitCell(point);
                // The newly pressed cell and the previously highlighted one are both repainted
                // before the highlight moves; a press between buttons gives -1, which redrawCell
                // ignores.
                drawer->redrawCell(m_PressedCell);
                drawer->redrawCell(drawer->highlighted());
                drawer->setHighlighted(m_PressedCell);
                break;
            case CSettingsListDrawer::barArea:
                drawer->itemBar().setPressed(drawer->itemBar().hitTest(point), false);
                break;
            case CSettingsListDrawer::upArea: drawer->upButton().setPressed(true, true); break;
            case CSettingsListDrawer::downArea: drawer->downButton().setPressed(true, true); break;
            default: break;
        }
        return true;
    }
    if (kind != 2 || !frame->isCapturing()) return false;
    frame->releaseInput();
    const int32_t area = drawer->hitArea(point);
    // A release acts only in the area it was pressed in. For example, pressing the down square and
    // releasing over the grid turns no page but still clears the looks below.
    if (area == m_PressedArea) {
        switch (area) {
            case CSettingsListDrawer::gridArea: {
                const int32_t cell = drawer->hitCell(point);
                // The cell must match too: press entry 3 and release on entry 4, and nothing runs.
                if (cell >= 0 && cell == m_PressedCell) drawer->activate(cell);
                break;
            }
            case CSettingsListDrawer::barArea:
                switch (drawer->itemBar().hitTest(point)) {
                    case CSettingsListDrawer::barBack:
                        // A titled list was opened as a root of its own, so Back leaves that root;
                        // in the settings screen it returns to the main page.
                        if (!m_Title.empty())
                            postLeaveRoot(CRefPtr<CEvent>());
                        else
                            postEvent(CRefPtr<CEvent>(new CSettingsBackEvent()));
                        break;
                    case CSettingsListDrawer::barToMap: postUnwindRoot(CRefPtr<CEvent>()); break;
                    default: break;
                }
                break;
            case CSettingsListDrawer::upArea:
                // At the first page previousPage stays at 0, and the grid is repainted anyway.
                drawer->previousPage();
                drawer->redrawGrid();
                break;
            case CSettingsListDrawer::downArea:
                drawer->nextPage();
                drawer->redrawGrid();
                break;
            default: break;
        }
    }
    // Whatever the release did, the pressed looks go.
    if (drawer->highlighted() != -1) {
        drawer->redrawCell(drawer->highlighted());
        drawer->setHighlighted(-1);
    }
    if (drawer->itemBar().pressedIndex() != -1) drawer->itemBar().setPressed(-1, true);
    if (drawer->upButton().isPressed()) drawer->upButton().setPressed(false, true);
    if (drawer->downButton().isPressed()) drawer->downButton().setPressed(false, true);
    m_PressedCell = -1;
    return true;
}

}  // namespace zozodi
