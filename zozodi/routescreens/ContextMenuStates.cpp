/*
 * Runs the rows of the map context menu's states. Each action takes a copy of the controller's
 * route points, edits it with the ContextMenuEdits functions and hands the whole list to
 * routeOfPoints as the new route. It then sends the cursor again, so the menu machine picks the
 * menu that matches the changed route. CRoutePointCMState takes the via-point index from the event
 * that chose it and resets it to -1 when left.
 */
#include "zozodi/routescreens/ContextMenuStates.h"

#include "zozodi/framework/RedrawSink.h"
#include "zozodi/route/CRouterMain.h"
#include "zozodi/route/RouteController.h"
#include "zozodi/route/RouteOfPoints.h"
#include "zozodi/route/RoutePointGeometry.h"
#include "zozodi/routescreens/ContextMenuEdits.h"
#include "zozodi/routescreens/ContextMenuEvents.h"
#include "zozodi/routescreens/ContextMenuRoute.h"

namespace zozodi {

// Registered under CBaseCMState with dotted names, so the menu machine can find these states by
// name.
ZOZODI_REGISTER_CLASS(CPointRouteNoGpsCMState, CBaseCMState, "zozodi.fsmstate.framestate.basecm.pointroutenogps")
ZOZODI_REGISTER_CLASS(CPointNoRouteNoGpsCMState, CBaseCMState, "zozodi.fsmstate.framestate.basecm.pointnoroutenogps")
ZOZODI_REGISTER_CLASS(CRoutePointCMState, CBaseCMState, "zozodi.fsmstate.framestate.basecm.routepoint")
ZOZODI_REGISTER_CLASS(CPointRouteGpsCMState, CBaseCMState, "zozodi.fsmstate.framestate.basecm.pointroutegps")
ZOZODI_REGISTER_CLASS(CPointNoRouteGpsCMState, CBaseCMState, "zozodi.fsmstate.framestate.basecm.pointnoroutegps")

void CPointRouteNoGpsCMState::action(int32_t row) {
    // The delete row queues removal of the whole route instead of editing the points.
    if (row == kRouteMenuDelete) {
        routeController().queueRemoveRoute();
    } else {
        RoutePointArray points = context_menu_points();
        // A route removed meanwhile elsewhere: nothing to edit; the cursor
        // sent again chooses the menu for what is there now.
        if (edit_route_menu(points, row, context_menu_place(box()))) routeOfPoints(points);
    }
    // The cursor is resent after every row, whether or not anything was edited, so a stale menu is
    // also replaced.
    resendCursor();
}

void CPointRouteGpsCMState::action(int32_t row) {
    // The rows of the menu without a fix, without its first.
    if (row < 0 || row > 2) return;
    // Example: row 0 becomes kRouteMenuTo (1), and row 2 becomes kRouteMenuDelete (3).
    if (row + 1 == kRouteMenuDelete) {
        routeController().queueRemoveRoute();
    } else {
        RoutePointArray points = context_menu_points();
        if (edit_route_menu(points, row + 1, context_menu_place(box()))) routeOfPoints(points);
    }
    resendCursor();
}

void CPointNoRouteNoGpsCMState::action(int32_t row) {
    CRouterMain& controller = routeController();
    RoutePointArray points = context_menu_points();
    // The controller's flag goes in, and the edited value is written back only when the list was
    // edited.
    bool hasStart = controller.hasStart();
    const NoRouteEdit edit = edit_no_route_menu(points, row, context_menu_place(box()), hasStart,
                                                [] { return context_menu_position(); });
    // A route appeared meanwhile, so sending the cursor again lets the machine pick a route menu.
    if (edit == NoRouteEdit::stale) {
        resendCursor();
        return;
    }
    // A row that is not route from or route to changes nothing and resends nothing.
    if (edit == NoRouteEdit::none) return;
    controller.setHasStart(hasStart);
    routeOfPoints(points);
    // With one point the list is still no route and this menu stays; once it has two points, the
    // cursor is posted so the route menu is chosen.
    if (points.size() >= 2) postEvent(CRefPtr<CEvent>(new COnMapCursorEvent(box())));
    request_full_redraw();
}

void CPointNoRouteGpsCMState::action(int32_t row) {
    // Row 0 builds a fresh two-point route [current position, place].
    if (row != 0) return;
    RoutePointArray points;
    points.pushBack(context_menu_position());
    points.pushBack(context_menu_place(box()));
    routeOfPoints(points);
    resendCursor();
}

void CRoutePointCMState::enter(CRefPtr<CEvent>& event) {
    CBaseCMState::enter(event);
    // Only a CRoutePointCMEvent sets the index; any other event keeps the previous value.
    if (auto* chosen = queryAs<CRoutePointCMEvent>(event.get())) m_Index = chosen->m_Index;
}

void CRoutePointCMState::onReenter(CRefPtr<CEvent>& event) {
    CBaseCMState::onReenter(event);
    if (auto* chosen = queryAs<CRoutePointCMEvent>(event.get())) m_Index = chosen->m_Index;
}

void CRoutePointCMState::leave(CRefPtr<CEvent>& event) {
    CBaseCMState::leave(event);
    // Resetting to -1 makes action ignore a stale index, because it needs m_Index > 0.
    m_Index = -1;
}

void CRoutePointCMState::action(int32_t row) {
    if (row != 0) return;
    RoutePointArray points = context_menu_points();
    // Only a via point of the route as it is now: a route changed elsewhere
    // since the menu was chosen is left alone and the menu chosen again.
    if (m_Index > 0 && size_t(m_Index) + 1 < points.size()) {
        // Example: with [S, V1, V2, F], indexes 1 and 2 pass (2 < 4, 3 < 4) but 0 and 3 do not, so
        // the start and the finish are never removed.
        removeRoutePoint(points, m_Index);
        routeOfPoints(points);
    }
    resendCursor();
}

}  // namespace zozodi
