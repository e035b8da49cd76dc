/*
 * Drives the provider list page. On LocationProviderActivate it shows the manager's first
 * provider; it swallows LocationProviderDeactivate and passes other events to CFrameFSM. A press
 * on the arrow or the button captures the input and marks the item in both the machine and the
 * drawer. A release while captured acts only on the same item: the arrow steps to the next
 * provider, and the button selects the shown one and posts LPInstall. Every such release ends the
 * capture and clears both marks.
 */
#include "zozodi/locationscreens/CLocationProviderListFSM.h"

#include "platform/log.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/locationscreens/CLocationProviderListDrawer.h"
#include "zozodi/locationscreens/LocationProviderEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CLocationProviderListFSM, CFrameFSM, "zozodi.fsm.frame.LocationProviderListFSM")

void CLocationProviderListFSM::getInitialState(CRefPtr<CFSMState>& state) {
    state = CRefPtr<CFSMState>(new CNopState());
}

CLocationProviderListDrawer* CLocationProviderListFSM::drawer() const {
    CFrame* f = frame();
    return f ? queryAs<CLocationProviderListDrawer>(f->getOwnDrawer().get()) : nullptr;
}

// Stores the provider in the drawer and logs its display name and class name, or logs that none is
// shown.
void CLocationProviderListFSM::show(CLocationProviderListDrawer& d, const CRefPtr<CLocationProvider>& provider) {
    d.setShownProvider(provider);
    // The class tells the provider whatever the language of its name.
    if (provider)
        platform::log_printf("CLocationProviderListFSM: shows %s (%s)", provider->getDisplayName().c_str(),
                             provider->getClass()->name);
    else
        platform::log_printf("CLocationProviderListFSM: shows no provider");
}

void CLocationProviderListFSM::handle(CRefPtr<CEvent>& event) {
    if (event && queryAs<CLocationProviderActivateEvent>(event.get())) {
        // Without a drawer the event is still consumed, and nothing is shown.
        if (CLocationProviderListDrawer* d = drawer()) show(*d, CLocationManager::instance().firstProvider());
        return;
    }
    // Deactivation is swallowed and not passed to the base machine.
    if (event && queryAs<CLocationProviderDeactivateEvent>(event.get())) return;
    CFrameFSM::handle(event);
}

bool CLocationProviderListFSM::onMouse(int32_t kind, CPointF point) {
    CLocationProviderListDrawer* d = drawer();
    if (!d) return false;
    const int32_t item = d->hitTest(point);
    // A press outside both items, or any other kind, falls through to the final false.
    if (kind == 1 && (item == CLocationProviderListDrawer::kArrow || item == CLocationProviderListDrawer::kConnect)) {
        frame()->captureInput();
        m_Pressed = item;
        d->setPressed(item);
        // A press repaints only the item it marked.
        request_redraw(d->itemRect(item));
        return true;
    }
    // A release with no capture acts on nothing and returns false.
    if (kind == 2 && frame()->isCapturing()) {
        CLocationManager& manager = CLocationManager::instance();
        if (item == m_Pressed && item == CLocationProviderListDrawer::kArrow) {
            CRefPtr<CLocationProvider> next = manager.nextProvider();
            // An empty nextProvider wraps round to firstProvider: with providers A and B, the
            // arrow shows B and then A again.
            show(*d, next ? next : manager.firstProvider());
        } else if (item == m_Pressed && item == CLocationProviderListDrawer::kConnect) {
            manager.selectProvider(d->shownProvider());
            // The provider frame's machine leaves its List state on this event and returns to
            // Check.
            postEvent(CRefPtr<CEvent>(new CLPInstallEvent()));
        }
        // A full redraw, because the shown name or the whole page may have changed.
        request_full_redraw();
        frame()->releaseInput();
        m_Pressed = CLocationProviderListDrawer::kNone;
        d->setPressed(CLocationProviderListDrawer::kNone);
        return true;
    }
    return false;
}

}  // namespace zozodi
