/*
 * Drives the route-restore banner. A press captures input and marks the button under the point. A
 * release answers yes (restore the route, then close) or no (close only). The delay event answers
 * yes while the frame is visible. Closing hides the frame and posts the shared hide-panels event,
 * armed with the banner's rectangle and the closed flag.
 */
#include "zozodi/routescreens/CRouteRestoreFSM.h"

#include "zozodi/framework/ButtonPairHitTest.h"
#include "zozodi/framework/CHideEmergingMapPanelsEvent.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/route/CRouterMain.h"
#include "zozodi/route/RouteController.h"
#include "zozodi/routescreens/CRouteRestoreDelayEvent.h"
#include "zozodi/routescreens/CRouteRestoreDrawer.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CRouteRestoreFSM, CFrameFSM, "zozodi.fsm.route.restore")

namespace {

// The panel flags of the shared hide-panels event.
constexpr int32_t kPanelClosed = 1;

}  // namespace

void CRouteRestoreFSM::getInitialState(CRefPtr<CFSMState>& state) { state = CRefPtr<CFSMState>(new CNopState()); }

void CRouteRestoreFSM::handle(CRefPtr<CEvent>& event) {
    // Once close has hidden the frame, later delay events fall through to the base machine instead
    // of restoring a second time.
    if (event && queryAs<CRouteRestoreDelayEvent>(event.get()) && frame() && frame()->isVisible()) {
        restoreAndClose();
        return;
    }
    CFrameFSM::handle(event);
}

CRouteRestoreDrawer* CRouteRestoreFSM::drawer() const {
    if (!frame()) return nullptr;
    return queryAs<CRouteRestoreDrawer>(frame()->getOwnDrawer().get());
}

void CRouteRestoreFSM::redrawButton(int32_t button) const {
    CRouteRestoreDrawer* d = drawer();
    // None has no rectangle of its own; buttonRect would otherwise return the yes rectangle for
    // it.
    if (d && button != CRouteRestoreDrawer::None) request_redraw(d->buttonRect(button));
}

bool CRouteRestoreFSM::onMouse(int32_t kind, CPointF point) {
    CRouteRestoreDrawer* d = drawer();
    if (!d) return false;
    // A press before the first paint finds the buttons where the paint
    // will put them.
    d->layout(frame()->getRect());
    const int32_t under = button_pair_hit_test(d->yesRect(), d->noRect(), point);
    if (kind == 1) {
        frame()->captureInput();
        // The old pressed button is redrawn before the new one is set, so its pressed look is
        // cleared.
        redrawButton(d->pressed());
        d->setPressed(under);
        redrawButton(under);
        return true;
    }
    // A release with no captured press before it is not taken.
    if (kind == 2 && frame()->isCapturing()) {
        frame()->releaseInput();
        redrawButton(d->pressed());
        d->setPressed(CRouteRestoreDrawer::None);
        // A release on neither button only clears the pressed look and leaves the banner open.
        if (under == CRouteRestoreDrawer::Yes)
            restoreAndClose();
        else if (under == CRouteRestoreDrawer::No)
            close();
        return true;
    }
    return false;
}

void CRouteRestoreFSM::restoreAndClose() {
    // The route is restored before the banner closes.
    routeController().restoreRoute();
    close();
}

void CRouteRestoreFSM::close() {
    CFrame* f = frame();
    if (!f) return;
    f->setVisible(false, true);
    CRefPtr<CRootFrame> root = f->getRoot();
    const CRectF& r = f->getRect();
    const float rect[4] = {r.x, r.y, r.width, r.height};
    CRefPtr<CHideEmergingMapPanelsEvent> closed = CHideEmergingMapPanelsEvent::shared();
    // Stamped with the root queue's current time, or 0 when the frame has no root.
    closed->arm(root ? uint64_t(root->queue().now()) : 0, 0, kPanelClosed, rect, 0);
    postEvent(CRefPtr<CEvent>(closed));
}

}  // namespace zozodi
