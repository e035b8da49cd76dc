/*
 * Builds the route restore banner's frame. It first applies the stored routing strategy. Only when
 * the routing controller has stored route hints does it make the banner's machine, install it on
 * the given queue as the handler for the delay event, and wrap it in a visible frame with the
 * banner's drawer.
 */
#include "zozodi/routescreens/RouteRestore.h"

#include "zozodi/framework/CEventQueue.h"
#include "zozodi/route/CRouterMain.h"
#include "zozodi/route/RouteController.h"
#include "zozodi/route/RouteSettings.h"
#include "zozodi/routescreens/CRouteRestoreDelayEvent.h"
#include "zozodi/routescreens/CRouteRestoreDrawer.h"
#include "zozodi/routescreens/CRouteRestoreFSM.h"

namespace zozodi {

CRefPtr<CFrame> createRouteRestore(const CRectF& rect) { return createRouteRestore(rect, mainEQ()); }

CRefPtr<CFrame> createRouteRestore(const CRectF& rect, CEventQueue& mainQueue) {
    CRouterMain& controller = routeController();
    const CString strategy = RouteSettings::get(CString("strategy"));
    if (!strategy.empty()) controller.selectStrategy(strategy);
    // The strategy is applied even when nothing is restored, so it is set on every call.
    if (!controller.hasRouteHints()) return CRefPtr<CFrame>();

    CRefPtr<CFSM> made = createFSM(&CRouteRestoreFSM::classInfo());
    CRefPtr<CRouteRestoreFSM> fsm;
    assignCast(fsm, made);
    // A created machine that is not a CRouteRestoreFSM gives the empty reference, and no handler
    // is installed.
    if (!fsm) return CRefPtr<CFrame>();
    const CClassInfo* delay[] = {&CRouteRestoreDelayEvent::classInfo()};
    mainQueue.installHandler(CRefPtr<CEventHandler>(fsm.get()), 1, delay);

    CRefPtr<CFrame> frame(new CFrame());
    frame->setRect(rect);
    frame->setVisible(true, false);
    frame->setFSM(fsm);
    frame->setDrawer(CRefPtr<CDrawer>(new CRouteRestoreDrawer()));
    return frame;
}

}  // namespace zozodi
