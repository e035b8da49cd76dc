/*
 * Builds the routing context menu's machine: an initial state and four menu states, each given its
 * own rows of route commands. A map-cursor event is turned into one of four menu events carrying
 * the cursor box. The choice depends on whether there is more than one route point and whether
 * there is a fix, and that event is handled before the cursor event itself. Deactivating the root
 * returns any menu to the initial state. Each menu state's action edits or builds a point list for
 * the chosen row, routes it and unwinds to the root.
 */
#include "zozodi/routescreens/CRoutingContextMenuFSM.h"

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/route/CRouterMain.h"
#include "zozodi/route/RouteController.h"
#include "zozodi/route/RouteOfPoints.h"
#include "zozodi/routescreens/ContextMenuEdits.h"
#include "zozodi/routescreens/ContextMenuEvents.h"
#include "zozodi/routescreens/ContextMenuRoute.h"
#include "zozodi/routescreens/ContextMenus.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CRoutingContextMenuFSM, CFrameFSM, "zozodi.fsm.routing.contextmenu")
ZOZODI_REGISTER_CLASS(CRoutingInitCMState, CFrameState, "zozodi.state.initcm")
ZOZODI_REGISTER_CLASS(CNoRouteNoGpsCMState, CBaseCMState, "zozodi.state.basecm.noroutenogps")
ZOZODI_REGISTER_CLASS(CRouteNoGpsCMState, CBaseCMState, "zozodi.state.basecm.routenogps")
ZOZODI_REGISTER_CLASS(CNoRouteGpsCMState, CBaseCMState, "zozodi.state.basecm.noroutegps")
ZOZODI_REGISTER_CLASS(CRouteGpsCMState, CBaseCMState, "zozodi.state.basecm.routegps")

namespace {

const CClassInfo* const* cursorClasses() {
    // The same static array is given to install and to uninstall the queue handler.
    static const CClassInfo* const classes[] = {&COnMapCursorEvent::classInfo()};
    return classes;
}

void routeAndLeave(const RoutePointArray& points) {
    routeOfPoints(points);
    postUnwindRoot(CRefPtr<CEvent>());
}

// Route to and add to route on a route; a route removed meanwhile is left
// alone and the screen stays.
void routeMenu(const CCursorBox& box, int row) {
    // A box with zero or negative width is ignored.
    if (box.w <= 0) return;
    RoutePointArray points = context_menu_points();
    // Only a successful edit routes and leaves; otherwise the screen stays.
    if (edit_route_menu(points, row, context_menu_place(box))) routeAndLeave(points);
}

}  // namespace

void CNoRouteNoGpsCMState::action(int32_t row) {
    if (box().w <= 0) return;
    CRouterMain& controller = routeController();
    RoutePointArray points = context_menu_points();
    bool hasStart = controller.hasStart();
    // The position is passed as a function, so it is read only if the edit calls for it.
    if (edit_no_route_menu(points, row, context_menu_place(box()), hasStart, [] { return context_menu_position(); }) !=
        NoRouteEdit::edited)
        return;
    // hasStart goes back to the controller only after a successful edit.
    controller.setHasStart(hasStart);
    routeAndLeave(points);
}

void CRouteNoGpsCMState::action(int32_t row) {
    // Rows kRouteMenuFrom through kRouteMenuAdd reach routeMenu unchanged.
    if (row >= kRouteMenuFrom && row <= kRouteMenuAdd) routeMenu(box(), row);
}

void CRouteGpsCMState::action(int32_t row) {
    // This menu has no Route from row, so its rows 0 and 1 (Route to, Add) shift by one to line up
    // with the three-row menu's numbering.
    if (row == 0 || row == 1) routeMenu(box(), row + 1);
}

void CNoRouteGpsCMState::action(int32_t row) {
    // The single row routes from the current position to the picked place.
    if (row != 0 || box().w <= 0) return;
    RoutePointArray points;
    points.pushBack(context_menu_position());
    points.pushBack(context_menu_place(box()));
    routeAndLeave(points);
}

void CRoutingContextMenuFSM::getInitialState(CRefPtr<CFSMState>& initial) {
    CRefPtr<CFSMState> init(new CRoutingInitCMState());
    CRefPtr<CFSMState> noRouteNoGps(new CNoRouteNoGpsCMState());
    CRefPtr<CFSMState> routeNoGps(new CRouteNoGpsCMState());
    CRefPtr<CFSMState> noRouteGps(new CNoRouteGpsCMState());
    CRefPtr<CFSMState> routeGps(new CRouteGpsCMState());
    auto give = [&](const CRefPtr<CFSMState>& state, std::initializer_list<const char*> rows) {
        // Each menu state gets a drawer for its rows, sized by m_MenuRect.
        queryAs<CFrameState>(state.get())->setDrawer(make_context_menu_rows(m_MenuRect, rows));
    };
    give(noRouteNoGps, {"T_ID_ROUTE_FROM", "T_ID_ROUTE_TO"});
    give(routeNoGps, {"T_ID_ROUTE_FROM", "T_ID_ROUTE_TO", "T_ID_ROUTE_ADD"});
    give(noRouteGps, {"T_ID_ROUTE_TO"});
    give(routeGps, {"T_ID_ROUTE_TO", "T_ID_ROUTE_ADD"});
    // With a fix or without, the menus shown are those without one.
    addTransition(init, &CRouteGpsCMEvent::classInfo(), routeNoGps);
    addTransition(init, &CRouteNoGpsCMEvent::classInfo(), routeNoGps);
    addTransition(init, &CNoRouteGpsCMEvent::classInfo(), noRouteNoGps);
    addTransition(init, &CNoRouteNoGpsCMEvent::classInfo(), noRouteNoGps);
    // Deactivating the root from any menu goes back to init, ready for the next cursor event.
    for (const CRefPtr<CFSMState>& menu : {noRouteNoGps, routeNoGps, noRouteGps, routeGps})
        addTransition(menu, &CDeactivateRootEvent::classInfo(), init);
    initial = init;
}

void CRoutingContextMenuFSM::handle(CRefPtr<CEvent>& event) {
    if (!event) return;
    if (auto* cursor = queryAs<COnMapCursorEvent>(event.get())) {
        // More than one point counts as a route.
        const bool route = context_menu_points().size() > 1;
        const bool fix = context_menu_has_fix(false);
        CRefPtr<CEvent> chosen = route ? (fix ? make_cm_event<CRouteGpsCMEvent>(cursor->m_Box)
                                              : make_cm_event<CRouteNoGpsCMEvent>(cursor->m_Box))
                                       : (fix ? make_cm_event<CNoRouteGpsCMEvent>(cursor->m_Box)
                                              : make_cm_event<CNoRouteNoGpsCMEvent>(cursor->m_Box));
        // The chosen menu event is handled first, so the state moves before the cursor event is
        // handled.
        CFrameFSM::handle(chosen);
    }
    CFrameFSM::handle(event);
}

void CRoutingContextMenuFSM::attachToRoot(const CRefPtr<CRootFrame>& root) {
    CFrameFSM::attachToRoot(root);
    if (root) root->queue().installHandler(CRefPtr<CEventHandler>(this), 1, cursorClasses());
}

void CRoutingContextMenuFSM::detachFromRoot(const CRefPtr<CRootFrame>& root) {
    // Uninstalled with the same arguments as on attach, and before the base detach, the reverse of
    // the attach order.
    if (root) root->queue().uninstallHandler(CRefPtr<CEventHandler>(this), 1, cursorClasses());
    CFrameFSM::detachFromRoot(root);
}

}  // namespace zozodi
