#pragma once
// "zozodi.fsm.framefsm.contextmenu": the map's context menu, a narrow
// panel at the left edge of the map screen with route actions for the
// place under the map cursor. Each cursor chooses the menu (a place
// without a route, a place beside a route, or a via point of the route);
// above the menu sits the bookmark row. The remote control can switch the
// menu off: it then neither shows nor takes cursors.
#include <cstdint>

#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/route/CCursorBox.h"
#include "zozodi/route/RoutePoint.h"

namespace zozodi {

class CContextMenuDrawer;

// The menu event for a cursor box: a via point (index 1 to size - 2) in
// the box gives the delete-point menu, else the route menu when there is a
// route (more than one point), else the no-route menu; each with or
// without a fix.
CRefPtr<CEvent> choose_map_menu_event(const CCursorBox& box, const RoutePointArray& points, bool fix);

class CContextMenuFSM : public CFrameFSM {
    ZOZODI_CLASS(CContextMenuFSM)
public:
    CContextMenuFSM() = default;

    // Where the menu rows go (millimetres); set before the machine starts.
    void setMenuRect(const CRectF& rect) { m_MenuRect = rect; }
    const CRectF& menuRect() const { return m_MenuRect; }

    void getInitialState(CRefPtr<CFSMState>& state) override;
    void handle(CRefPtr<CEvent>& event) override;
    // Pointer input on the bookmark row.
    bool onMouse(int32_t kind, CPointF point) override;
    // Also installs the machine for the cursor and the enable switch.
    void attachToRoot(const CRefPtr<CRootFrame>& root) override;
    void detachFromRoot(const CRefPtr<CRootFrame>& root) override;

    bool isEnabled() const { return m_bEnabled; }
    RoutePoint tappedPlace() const { return m_Place; }

private:
    CContextMenuDrawer* bookmarkRow() const;
    void handleNow(CEvent* event);
    void addBookmark();

    CRectF m_MenuRect;
    int32_t m_Pressed = -1;
    bool m_bPressing = false;
    RoutePoint m_Place;
    bool m_bEnabled = true;
};

}  // namespace zozodi
