/*
 * Drives the map's context menu. Cursor events from the root queue are turned into one of five
 * menu events, chosen by whether there is a route, whether a via point lies under the cursor, and
 * whether there is a fix. These events move the FSM between the initial state and five menu
 * states, each state with its own drawer of rows. The FSM also handles enable events and hide
 * requests, and it tracks presses on the frame's bookmark row, where a release stores a bookmark
 * at the cursor's place.
 */
#include "zozodi/routescreens/CContextMenuFSM.h"

#include <initializer_list>

#include "zozodi/api/CContextMenuEnableEvent.h"
#include "zozodi/base/CDateTime.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/mapscreen/MapScreenEvents.h"
#include "zozodi/route/RoutePointGeometry.h"
#include "zozodi/routescreens/CContextMenuDrawer.h"
#include "zozodi/routescreens/ContextMenuEvents.h"
#include "zozodi/routescreens/ContextMenuRoute.h"
#include "zozodi/routescreens/ContextMenuStates.h"
#include "zozodi/routescreens/ContextMenus.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CContextMenuFSM, CFrameFSM, "zozodi.fsm.framefsm.contextmenu")

namespace {

const CClassInfo* const* cursorClasses() {
    // One array serves both installing and uninstalling the handler, so the two calls always name
    // the same classes.
    static const CClassInfo* const classes[] = {&COnMapCursorEvent::classInfo(), &CContextMenuEnableEvent::classInfo()};
    return classes;
}

}  // namespace

CRefPtr<CEvent> choose_map_menu_event(const CCursorBox& box, const RoutePointArray& points, bool fix) {
    // One route point or none counts as no route.
    if (points.size() <= 1)
        return fix ? make_cm_event<CPointNoRouteGpsCMEvent>(box) : make_cm_event<CPointNoRouteNoGpsCMEvent>(box);
    const int via = viaPointInCursorBox(points, box);
    // Only a via index above 0 chooses the delete menu; any other result falls through to the
    // point menus.
    if (via > 0) {
        CRefPtr<CRoutePointCMEvent> event(new CRoutePointCMEvent());
        event->m_Box = box;
        event->m_Index = via;
        return CRefPtr<CEvent>(event.get());
    }
    return fix ? make_cm_event<CPointRouteGpsCMEvent>(box) : make_cm_event<CPointRouteNoGpsCMEvent>(box);
}

void CContextMenuFSM::getInitialState(CRefPtr<CFSMState>& initial) {
    CRefPtr<CFSMState> init(new CInitCMState());
    CRefPtr<CFSMState> pointRouteGps(new CPointRouteGpsCMState());
    CRefPtr<CFSMState> pointNoRouteGps(new CPointNoRouteGpsCMState());
    CRefPtr<CFSMState> pointRouteNoGps(new CPointRouteNoGpsCMState());
    CRefPtr<CFSMState> pointNoRouteNoGps(new CPointNoRouteNoGpsCMState());
    CRefPtr<CFSMState> routePoint(new CRoutePointCMState());
    // Every menu shares one rectangle, which setup divides by the row count: for a height of 200,
    // four rows are 50 tall each and a single row is 200.
    const CRectF& M = m_MenuRect;
    auto give = [&](const CRefPtr<CFSMState>& state, std::initializer_list<const char*> rows) {
        queryAs<CFrameState>(state.get())->setDrawer(make_context_menu_rows(M, rows));
    };
    // The fix states lack a "from" row; by the transitions below they are never entered.
    give(pointRouteNoGps, {"T_ID_ROUTE_FROM", "T_ID_ROUTE_TO", "T_ID_ROUTE_ADD", "T_ID_ROUTE_DELETE"});
    give(pointNoRouteNoGps, {"T_ID_ROUTE_FROM", "T_ID_ROUTE_TO"});
    give(routePoint, {"T_ID_DELETE"});
    give(pointRouteGps, {"T_ID_ROUTE_TO", "T_ID_ROUTE_ADD", "T_ID_ROUTE_DELETE"});
    give(pointNoRouteGps, {"T_ID_ROUTE_TO"});

    const CClassInfo* initcm = &CInitCMEvent::classInfo();
    const CClassInfo* routeGps = &CPointRouteGpsCMEvent::classInfo();
    const CClassInfo* routeNoGps = &CPointRouteNoGpsCMEvent::classInfo();
    const CClassInfo* noRouteGps = &CPointNoRouteGpsCMEvent::classInfo();
    const CClassInfo* noRouteNoGps = &CPointNoRouteNoGpsCMEvent::classInfo();
    const CClassInfo* point = &CRoutePointCMEvent::classInfo();
    // With a fix or without, the menus shown are those without one.
    addTransition(init, initcm, init);
    addTransition(init, routeGps, pointRouteNoGps);
    addTransition(init, noRouteGps, pointNoRouteNoGps);
    addTransition(init, routeNoGps, pointRouteNoGps);
    addTransition(init, noRouteNoGps, pointNoRouteNoGps);
    addTransition(init, point, routePoint);
    // Both route states share one table. The no-route states below have no entry for the no-route
    // events.
    for (const CRefPtr<CFSMState>& from : {pointRouteGps, pointRouteNoGps}) {
        addTransition(from, initcm, init);
        addTransition(from, routeGps, pointRouteNoGps);
        addTransition(from, routeNoGps, pointRouteNoGps);
        addTransition(from, noRouteGps, pointNoRouteNoGps);
        addTransition(from, noRouteNoGps, pointNoRouteNoGps);
        addTransition(from, point, routePoint);
    }
    for (const CRefPtr<CFSMState>& from : {pointNoRouteGps, pointNoRouteNoGps}) {
        addTransition(from, initcm, init);
        addTransition(from, routeGps, pointRouteNoGps);
        addTransition(from, routeNoGps, pointRouteNoGps);
        // A route made elsewhere meanwhile may put a via point under the
        // cursor.
        addTransition(from, point, routePoint);
    }
    addTransition(routePoint, initcm, init);
    addTransition(routePoint, routeGps, pointRouteNoGps);
    addTransition(routePoint, routeNoGps, pointRouteNoGps);
    addTransition(routePoint, point, routePoint);
    // The route removed elsewhere before the point was deleted: the cursor
    // sent again finds no route.
    addTransition(routePoint, noRouteGps, pointNoRouteNoGps);
    addTransition(routePoint, noRouteNoGps, pointNoRouteNoGps);
    initial = init;
}

void CContextMenuFSM::handleNow(CEvent* event) {
    // Wraps the raw event and hands it straight to the base, passing over this class's filtering.
    CRefPtr<CEvent> now(event);
    CFrameFSM::handle(now);
}

void CContextMenuFSM::handle(CRefPtr<CEvent>& event) {
    if (!event) return;
    if (auto* enable = queryAs<CContextMenuEnableEvent>(event.get())) {
        const bool on = enable->m_bEnable != 0;
        // A repeated enable value changes nothing.
        if (on == m_bEnabled) return;
        m_bEnabled = on;
        // Disabling a visible menu hides it and returns the FSM to the initial state at once.
        if (!on && frame() && frame()->isVisible()) {
            frame()->setVisible(false, true);
            handleNow(new CInitCMEvent());
        }
        return;
    }
    auto* show = queryAs<CShowFrameEvent>(event.get());
    // A show event for another class is treated as an ordinary event and reaches the base below.
    if (show && show->m_TargetClass != getClass()) show = nullptr;
    if (!m_bEnabled) {
        // Switched off: the menu stays hidden and takes no cursor.
        if (show || queryAs<COnMapCursorEvent>(event.get())) return;
    } else if (show && !show->m_Show) {
        // A hide request resets the FSM to the initial state before the base handles the hide
        // itself.
        handleNow(new CInitCMEvent());
    } else if (auto* cursor = queryAs<COnMapCursorEvent>(event.get())) {
        // The place is remembered for addBookmark before the menu is chosen.
        m_Place = context_menu_place(cursor->m_Box);
        CRefPtr<CEvent> chosen = choose_map_menu_event(cursor->m_Box, context_menu_points(), context_menu_has_fix(true));
        // The chosen menu event goes to the base first; after it, the bookmark row is reactivated,
        // a full repaint is requested, and the cursor event itself reaches the base at the end.
        CFrameFSM::handle(chosen);
        if (CContextMenuDrawer* bookmark = bookmarkRow()) bookmark->setActive(has_context_menu_bookmark_store());
        request_full_redraw();
    }
    // Every event that was not returned above ends here, including the cursor event after its
    // chosen menu event.
    CFrameFSM::handle(event);
}

CContextMenuDrawer* CContextMenuFSM::bookmarkRow() const {
    return frame() ? queryAs<CContextMenuDrawer>(frame()->getOwnDrawer().get()) : nullptr;
}

// The same press tracking as the menu states, but on the bookmark row, and moves are reported as
// handled.
bool CContextMenuFSM::onMouse(int32_t kind, CPointF point) {
    CContextMenuDrawer* row = bookmarkRow();
    if (!row || !frame()) return false;
    const int32_t under = row->hitTest(point);
    if (kind == 1) {
        if (under < 0) return false;
        frame()->captureInput();
        m_bPressing = true;
        m_Pressed = under;
        row->setHighlight(under, true, true);
        return true;
    }
    if (!m_bPressing) return false;
    if (kind == 3) {
        if (under != m_Pressed) {
            m_Pressed = under;
            row->setHighlight(under, true, true);
        }
        return true;
    }
    if (kind == 2 || kind == 4) {
        m_bPressing = false;
        m_Pressed = -1;
        if (frame()->isCapturing()) frame()->releaseInput();
        row->setHighlight(-1, true, true);
        // A bookmark is stored only on a release (kind 2) over the row; a cancel, or a release off
        // the row, only ends the press.
        if (kind == 2 && under >= 0) addBookmark();
        return true;
    }
    return false;
}

void CContextMenuFSM::addBookmark() {
    CDateTime now;
    now.setLocalNow();
    // A failed store leaves the row active and posts nothing.
    if (!store_context_menu_bookmark(context_menu_bookmark_name(now), m_Place)) return;
    postEvent(CRefPtr<CEvent>(new CSetBookmarkEvent(m_Place.lat, m_Place.lon)));
    // Gone at the next paint; the menu stays.
    if (CContextMenuDrawer* row = bookmarkRow()) row->setActive(false);
}

void CContextMenuFSM::attachToRoot(const CRefPtr<CRootFrame>& root) {
    CFrameFSM::attachToRoot(root);
    // The handler is installed after the base attach, and uninstalled before the base detach, so
    // it is never left on a queue the FSM no longer belongs to.
    if (root) root->queue().installHandler(CRefPtr<CEventHandler>(this), 2, cursorClasses());
}

void CContextMenuFSM::detachFromRoot(const CRefPtr<CRootFrame>& root) {
    if (root) root->queue().uninstallHandler(CRefPtr<CEventHandler>(this), 2, cursorClasses());
    CFrameFSM::detachFromRoot(root);
}

}  // namespace zozodi
