/*
 * Drives the GPS source screen's button bar and keeps button 4 in step with the location manager.
 * attachToRoot registers the machine on its root's queue for six event classes. handle re-reads
 * the manager on each of those events and sets button 4's text and enabled flag. onMouse captures
 * a press in the title strip or the bar and acts on the release only when it lands on the same bar
 * button. The machine stays in a no-op state. Without the screen's own drawer, handle defers to
 * CFrameFSM and onMouse reports the press unhandled.
 */
#include "zozodi/locationscreens/CLocationManagerFSM.h"

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/locationscreens/CLocationManagerDrawer.h"
#include "zozodi/locationscreens/LocationProviderEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CLocationManagerFSM, CFrameFSM, "zozodi.fsm.frame.LocationManagerFSM")

namespace {

// The six events the screen follows on its root's queue.
const CClassInfo* const* followedEvents() {
    // A function-local static, so the array lives for the whole program and the same pointer is
    // passed both when installing and when uninstalling.
    static const CClassInfo* const classes[] = {
        &CActivateRootEvent::classInfo(), &CDeactivateRootEvent::classInfo(), &CLPInstallEvent::classInfo(),
        &CLPUninstallEvent::classInfo(),  &CLPStartEvent::classInfo(),        &CLPStopEvent::classInfo(),
    };
    return classes;
}
// Must equal the length of the array above; installHandler and uninstallHandler read exactly this
// many entries.
constexpr int kFollowedCount = 6;

// True only for a non-null event that queryAs accepts as a T.
template <class T>
bool is(const CRefPtr<CEvent>& event) {
    return event && queryAs<T>(event.get());
}

}  // namespace

void CLocationManagerFSM::getInitialState(CRefPtr<CFSMState>& state) { state = CRefPtr<CFSMState>(new CNopState()); }

CLocationManagerDrawer* CLocationManagerFSM::drawer() const {
    CFrame* f = frame();
    return f ? queryAs<CLocationManagerDrawer>(f->getOwnDrawer().get()) : nullptr;
}

// Registration follows the base attach, and detachFromRoot undoes the steps in reverse order, so
// the handler is never installed on a root the base has not attached.
void CLocationManagerFSM::attachToRoot(const CRefPtr<CRootFrame>& root) {
    CFrameFSM::attachToRoot(root);
    if (root) root->queue().installHandler(CRefPtr<CEventHandler>(this), kFollowedCount, followedEvents());
}

void CLocationManagerFSM::detachFromRoot(const CRefPtr<CRootFrame>& root) {
    if (root) root->queue().uninstallHandler(CRefPtr<CEventHandler>(this), kFollowedCount, followedEvents());
    CFrameFSM::detachFromRoot(root);
}

void CLocationManagerFSM::labelForRunning(CLocationManagerDrawer& d) {
    CRefPtr<CLocationProvider> provider = CLocationManager::instance().getProvider();
    // A provider that has a settings machine offers "T_ID_SETTINGS"; one without it, or no
    // provider at all, offers "T_ID_ANOTHER_PROVIDER".
    const bool settingsPage = provider && provider->getSettingsFSM();
    d.buttons().setItemText(CLocationManagerDrawer::kButton4,
                            CString(settingsPage ? "T_ID_SETTINGS" : "T_ID_ANOTHER_PROVIDER"));
}

void CLocationManagerFSM::handle(CRefPtr<CEvent>& event) {
    CLocationManagerDrawer* d = drawer();
    if (!d) {
        CFrameFSM::handle(event);
        return;
    }
    CLocationManager& manager = CLocationManager::instance();
    CItemList& buttons = d->buttons();
    const int b4 = CLocationManagerDrawer::kButton4;
    // Activation picks one of three cases: running (label from the provider, enabled), stopped
    // with a provider (another provider, enabled), or no provider (disabled).
    if (is<CActivateRootEvent>(event)) {
        push_screen_title(CString("T_ID_GPS"));
        if (manager.isRunning()) {
            labelForRunning(*d);
            buttons.setItemEnabled(b4, true);
        } else if (manager.getProvider()) {
            buttons.setItemText(b4, CString("T_ID_ANOTHER_PROVIDER"));
            buttons.setItemEnabled(b4, true);
        } else {
            buttons.setItemEnabled(b4, false);
        }
    } else if (is<CLPInstallEvent>(event)) {
        // Each branch re-checks the manager instead of trusting the event, so a stale event whose
        // change was already undone leaves the button as it is.
        if (manager.getProvider()) {
            buttons.setItemText(b4, CString("T_ID_ANOTHER_PROVIDER"));
            buttons.setItemEnabled(b4, true);
        }
    } else if (is<CLPUninstallEvent>(event)) {
        if (!manager.getProvider()) buttons.setItemEnabled(b4, false);
    } else if (is<CLPStartEvent>(event)) {
        if (manager.isRunning()) labelForRunning(*d);
    } else if (is<CLPStopEvent>(event)) {
        if (!manager.isRunning()) buttons.setItemText(b4, CString("T_ID_ANOTHER_PROVIDER"));
    } else if (is<CDeactivateRootEvent>(event)) {
        // Balances the push done on activation.
        pop_screen_title();
    } else {
        CFrameFSM::handle(event);
    }
}

void CLocationManagerFSM::pressButton4(CLocationManagerDrawer& d) {
    // Index -1 marks no bar button as pressed before the manager is touched.
    d.buttons().setPressed(-1, true);
    CLocationManager& manager = CLocationManager::instance();
    if (manager.isRunning()) {
        // The stop event is posted after the stop, so the provider frame's Info state returns to
        // Check, and this machine's own handle sets the "T_ID_ANOTHER_PROVIDER" text once it sees
        // the manager stopped.
        manager.stop(false);
        postEvent(CRefPtr<CEvent>(new CLPStopEvent(1)));
    } else if (CRefPtr<CLocationProvider> provider = manager.getProvider()) {
        // The dropped provider travels in the event, because after deactivate the manager may no
        // longer report it.
        manager.deactivate();
        postEvent(CRefPtr<CEvent>(new CLPUninstallEvent(provider)));
    }
}

// The title strip is tested before the bar, so a point inside both counts as the title. A press
// outside both returns false, which leaves it to the provider frame.
bool CLocationManagerFSM::onMouse(int32_t kind, CPointF point) {
    CLocationManagerDrawer* d = drawer();
    CFrame* f = frame();
    if (!d || !f) return false;
    int region = kNoRegion;
    if (CRectF::contains(d->titleRect(), point.x, point.y))
        region = kTitle;
    else if (CRectF::contains(d->barRect(), point.x, point.y))
        region = kBar;
    if (kind == 1) {
        if (region == kNoRegion) return false;
        f->captureInput();
        m_PressedRegion = region;
        if (region == kBar) {
            m_PressedItem = d->buttons().hitTest(point);
            d->buttons().setPressed(m_PressedItem, true);
        }
        return true;
    }
    // After a press, only a capture makes the later mouse kinds matter; kind 3 is swallowed while
    // captured, and unknown kinds are not.
    if (!f->isCapturing()) return false;
    if (kind == 3) return true;
    if (kind != 2) return false;
    // -1 outside the bar, so a release there can never match a pressed item.
    const int item = region == kBar ? d->buttons().hitTest(point) : -1;
    bool acted = false;
    // The action needs the press and the release both in the bar on the same item. Tips (index 2)
    // matches but has no action, so acted falls back to false and the press mark is cleared below.
    if (region == kBar && m_PressedRegion == kBar && item != -1 && item == m_PressedItem) {
        acted = true;
        if (item == CLocationManagerDrawer::kBack) {
            // Back clears the press mark after posting; To map clears it before.
            postLeaveRoot(CRefPtr<CEvent>());
            d->buttons().setPressed(-1, false);
        } else if (item == CLocationManagerDrawer::kToMap) {
            d->buttons().setPressed(-1, true);
            postUnwindRoot(CRefPtr<CEvent>());
        } else if (item == CLocationManagerDrawer::kButton4) {
            pressButton4(*d);
        } else {
            acted = false;
        }
    }
    // A release away from its press leaves no button looking pressed.
    if (!acted && d->buttons().pressedIndex() != -1) d->buttons().setPressed(-1, true);
    // Every release while captured ends here, acted or not, so the capture and the press memory
    // never survive one press-release pair.
    f->releaseInput();
    m_PressedRegion = kNoRegion;
    m_PressedItem = -1;
    return true;
}

}  // namespace zozodi
