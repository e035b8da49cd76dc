/*
 * Connects the GPS information page's drawer to the location manager while the page is shown.
 * Activate and Deactivate events from the main thread start and stop listening, and they hand over
 * the drawer reference under m_Lock. The provider's thread reads that reference through
 * listenedDrawer, pushes each fix or satellite report into the drawer, and then asks for a redraw.
 */
#include "zozodi/locationscreens/CNMEAInfoFSM.h"

#include <utility>

#include "zozodi/framework/RedrawSink.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/locationscreens/CNMEAInfoDrawer.h"
#include "zozodi/locationscreens/GpsSignalStatus.h"
#include "zozodi/locationscreens/LocationProviderEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CNMEAInfoFSM, CFrameFSM, "zozodi.fsm.frame.NMEAInfoFSM")

namespace {

// A zero, negative or -0 width or height means the drawer has not painted yet, so nothing is
// requested; -0 > 0 is false.
void redrawIfShown(const CRectF& r) {
    if (r.width > 0 && r.height > 0) request_redraw(r);
}

}  // namespace

CNMEAInfoFSM::~CNMEAInfoFSM() {
    // A machine destroyed while its page is shown (its provider goes with
    // the manager at exit) must not be called any more.
    if (m_Manager) m_Manager->removeListener(this);
}

// The page needs no states of its own; it only reacts to the two provider events.
void CNMEAInfoFSM::getInitialState(CRefPtr<CFSMState>& state) { state = CRefPtr<CFSMState>(new CNopState()); }

void CNMEAInfoFSM::handle(CRefPtr<CEvent>& event) {
    // Both provider events are consumed here; every other event goes to the frame machine.
    if (event && queryAs<CLocationProviderActivateEvent>(event.get())) {
        activate();
        return;
    }
    if (event && queryAs<CLocationProviderDeactivateEvent>(event.get())) {
        deactivate();
        return;
    }
    CFrameFSM::handle(event);
}

void CNMEAInfoFSM::activate() {
    CRefPtr<CNMEAInfoDrawer> drawer;
    assignCast(drawer, getDrawer());
    // On a repeated Activate the manager already listened to is kept, so the registration and
    // m_ListenedManager stay on one manager.
    CLocationManager& manager = m_Manager ? *m_Manager : CLocationManager::instance();
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // The swap leaves the previous reference in `drawer`, which is released after the lock is
        // gone.
        std::swap(m_Drawer, drawer);
        m_ListenedManager = &manager;
    }
    // A second Activate without a Deactivate between them keeps the one
    // registration: the manager would call a listener added twice twice.
    if (!m_Manager) {
        m_Manager = &manager;
        manager.addListener(this);
    }
}

void CNMEAInfoFSM::deactivate() {
    // Once removeListener has returned, the manager calls no more.
    if (m_Manager) m_Manager->removeListener(this);
    // Clearing the drawer afterwards means a callback that read it before removal still holds its
    // own reference.
    m_Manager = nullptr;
    CRefPtr<CNMEAInfoDrawer> drawer;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        std::swap(m_Drawer, drawer);
        m_ListenedManager = nullptr;
    }
}

CRefPtr<CNMEAInfoDrawer> CNMEAInfoFSM::listenedDrawer(CLocationManager*& manager) {
    std::lock_guard<std::mutex> guard(m_Lock);
    manager = m_ListenedManager;
    // Returned by value, so the caller keeps the drawer alive even if Deactivate clears m_Drawer
    // meanwhile.
    return m_Drawer;
}

void CNMEAInfoFSM::onLocation(const CLocationFix& fix) {
    CLocationManager* manager = nullptr;
    CRefPtr<CNMEAInfoDrawer> drawer = listenedDrawer(manager);
    if (!drawer || !manager) return;
    // The signal classification needs the manager, so a fix without one is dropped.
    drawer->setFix(fix, classifyGpsSignal(fix, *manager));
    redrawIfShown(drawer->lastFrameRect());
}

void CNMEAInfoFSM::onSatellites(int channels, int usedCount, const int32_t* usedPrns,
                                const CSatelliteInfo* satellites) {
    CLocationManager* manager = nullptr;
    CRefPtr<CNMEAInfoDrawer> drawer = listenedDrawer(manager);
    if (!drawer) return;
    drawer->setSatellites(channels, usedCount, usedPrns, satellites);
    // Only the parts a satellite report changes are redrawn: the SNR bars, the rose square with
    // the sky plot, and the header with its signal class.
    const CNMEAInfoDrawer::Layout layout = drawer->layout();
    redrawIfShown(layout.bars);
    redrawIfShown(layout.roseSquare);
    redrawIfShown(layout.header);
}

}  // namespace zozodi
