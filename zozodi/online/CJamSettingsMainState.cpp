/*
 * Runs the traffic settings page on the main thread: one handler, reenter, turns enter, leave and
 * root events into enterPage and leavePage, and the same handler takes the delayed option-apply
 * and light-tick events. Selector releases in releaseOn count changes in pendingApplies and mark
 * the shared update event's flags; applyPendingSettings writes them to the settings and to the
 * service when the last delayed post arrives. The service's onStatus and onProgress run on its
 * worker and only post notices that hold the shared Mailbox. The relay hands these to applyStatus
 * and applyProgress while the page still listens. Those fill the drawer and start or stop the
 * light's tick chain.
 */
#include "zozodi/online/CJamSettingsMainState.h"

#include <algorithm>

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/online/CJamSettingsMainDrawer.h"
#include "zozodi/online/JamSettings.h"
#include "zozodi/online/JamSettingsEvents.h"
#include "zozodi/online/JamSettingsPageSources.h"

namespace zozodi {

// Where the service's notices find the page: emptied when the page goes,
// so that a notice still queued then does nothing.
struct CJamSettingsMainState::Mailbox {
    // Set to this page by the constructor and to null by the destructor; the relay reads it before
    // each apply.
    std::atomic<CJamSettingsMainState*> page{nullptr};
    // True from the post of a progress notice until the relay takes it, so at most one progress
    // notice is queued.
    std::atomic<bool> progressPending{false};
    // The latest downloaded count in bytes, overwritten by each report; the queued notice reads it
    // only when it is handled.
    std::atomic<double> downloaded{0};
};

namespace {

// The kind values onMouse receives and forwards to the selectors.
enum : int32_t { mousePress = 1, mouseRelease = 2 };
// The delay of each post of the shared update event.
constexpr uint32_t kApplyDelayMs = 5000;
// The first tick of a new animation comes after 200 ms; each later tick comes 10 ms after the one
// before.
constexpr uint32_t kFirstTickMs = 200;
constexpr uint32_t kTickMs = 10;

// A service notice on its way to "MainThread". Not a state-machine event:
// the relay on the main queue hands it to the page.
class CJamTransferNoticeEvent : public CEvent {
    ZOZODI_CLASS(CJamTransferNoticeEvent)
public:
    // Shared with the page, so the Mailbox outlives a destroyed page and the relay then finds its
    // page pointer null.
    std::shared_ptr<CJamSettingsMainState::Mailbox> mailbox;
    // A progress notice carries no count and no copy; the count is read from the mailbox.
    bool progress = false;
    int32_t code = 0;
    // Filled on the worker by ServiceCopy::of, so the main thread never reads the service for a
    // status.
    CJamSettingsMainState::ServiceCopy copy;
};

class CJamTransferNoticeRelay : public CEventHandler {
    ZOZODI_CLASS(CJamTransferNoticeRelay)
public:
    // Marks the notice handled and hands it to the page only while the page exists and still
    // listens, so notices left queued after a leave are dropped.
    void handle(CRefPtr<CEvent>& event) override {
        auto* notice = queryAs<CJamTransferNoticeEvent>(event.get());
        if (!notice || !notice->mailbox) return;
        event->setHandled();
        CJamSettingsMainState::Mailbox& box = *notice->mailbox;
        if (notice->progress) {
            // The flag drops first: a report after this read posts again.
            box.progressPending.store(false);
            const double downloaded = box.downloaded.load();
            if (CJamSettingsMainState* page = box.page.load(); page && page->isListening())
                page->applyProgress(downloaded);
            return;
        }
        if (CJamSettingsMainState* page = box.page.load(); page && page->isListening())
            page->applyStatus(notice->code, notice->copy);
    }
};

// One relay for the process, made on first use and never deleted; every page installs this same
// handler.
const CRefPtr<CEventHandler>& noticeRelay() {
    static const CRefPtr<CEventHandler>* relay = new CRefPtr<CEventHandler>(new CJamTransferNoticeRelay);
    return *relay;
}

}  // namespace

ZOZODI_REGISTER_CLASS(CJamSettingsMainState, CFrameState, "zozodi.frame.state.jamsettings.main")
ZOZODI_REGISTER_CLASS(CJamTransferNoticeEvent, CEvent, "zozodi.event.settings.jams.notice")
ZOZODI_REGISTER_CLASS(CJamTransferNoticeRelay, CEventHandler, "zozodi.eventhandler.settings.jams.notice")

CJamSettingsMainState::ServiceCopy CJamSettingsMainState::ServiceCopy::of(const CMainJamTransfer& service,
                                                                          bool withRegions) {
    // Each field comes from its own getter call; regions are copied only when asked, which
    // onStatus does for code 2.
    ServiceCopy c;
    c.running = service.isRunning();
    c.state = service.getState();
    c.status = service.getStatus();
    c.receivedBytes = service.getReceivedBytes();
    c.lastSize = service.getLastSize();
    c.info = service.getStatusInfo();
    if (withRegions) c.regions = service.getRegions();
    return c;
}

CJamSettingsMainState::CJamSettingsMainState() : m_Mailbox(std::make_shared<Mailbox>()) {
    // The mailbox must point at the page before any notice can be posted, so this precedes the
    // handler install and any add.
    m_Mailbox->page.store(this);
    const CClassInfo* notice[] = {&CJamTransferNoticeEvent::classInfo()};
    mainEQ().installHandler(noticeRelay(), 1, notice);
}

CJamSettingsMainState::~CJamSettingsMainState() {
    // After remove the service never calls again; a notice still queued
    // finds no page.
    if (m_Listening && m_Service) m_Service->remove(this);
    m_Mailbox->page.store(nullptr);
}

CJamSettingsMainDrawer* CJamSettingsMainState::drawer() const {
    // Null when the state's drawer is not this drawer class; every caller returns early on null.
    return queryAs<CJamSettingsMainDrawer>(getStateDrawer().get());
}

// ---------------------------------------------------------------- events

void CJamSettingsMainState::reenter(CRefPtr<CEvent>& event) {
    // Dispatches on the event's class, so enter, leave and re-enter share one path and unknown
    // events do nothing.
    if (!event) return;
    CEvent* e = event.get();
    if (queryAs<CJamSettingsUpdateEvent>(e)) {
        // A delivery after leavePage or the service button reset the count finds 0 and is ignored.
        if (pendingApplies == 0) return;
        // Only the last outstanding post applies. Three changes make the count 3; the first two
        // deliveries bring it to 2 and 1, and the third applies all flags 5000 ms after the last
        // change.
        if (--pendingApplies == 0) applyPendingSettings();
    } else if (queryAs<CJamLightUpdateEvent>(e)) {
        // The tick has arrived, so applyProgress may start a new chain.
        m_LightTickPending = false;
        CJamSettingsMainDrawer* d = drawer();
        // The chain goes on every 10 ms only while blinking; after stopAnimation the next tick
        // ends it.
        if (blinking && d) {
            d->tickLight();
            postLightTick(kTickMs);
        }
        // The light area is redrawn on the last tick too, so the stopped light shows.
        if (d) request_redraw(d->lightRect());
    } else if (queryAs<CJamSettingsEvent>(e) || queryAs<CActivateRootEvent>(e)) {
        enterPage();
    } else if (queryAs<CSettingsBackEvent>(e) || queryAs<CDeactivateRootEvent>(e)) {
        leavePage();
    }
}

void CJamSettingsMainState::enterPage() {
    // Entered once until left: the caption and the listener are not doubled.
    if (m_Listening) return;
    // The m_Listening guard above keeps this push paired with the single pop in leavePage.
    push_screen_title(CString("T_ID_JAMS"));
    m_Service = jam_page_service();
    m_Service->add(this);
    m_Listening = true;
    // Flags left from a run before this entry must not be applied by the first delivery.
    CJamSettingsUpdateEvent::shared().clearFlags();
    // The data the service holds, as the map's panel shows it: also data
    // applied while the service does not run (a traffic file).
    const bool holdsData = m_Service->getState() == CMainJamTransfer::kDataReceived;
    // Code 0 shows the data's colour, points and time. Code 1 stops the light only when the
    // service is idle.
    applyStatus(m_Service->isRunning() || holdsData ? 0 : 1, ServiceCopy::of(*m_Service, false));
    CJamSettingsMainDrawer* d = drawer();
    if (!d) return;
    // The region list is refilled from the service only when it has one; otherwise the drawer
    // keeps what it holds.
    if (m_Service->getRegionCount() > 0) d->fillRegions(true);
    const int region = jam_page_settings().region();
    const CSpinSelector::Item* selected = d->m_Region.selectedItem();
    // The selector is moved to the saved region only when it shows another value or nothing.
    if (!selected || selected->value != region) d->m_Region.selectValue(region);
}

void CJamSettingsMainState::leavePage() {
    if (!m_Listening) return;
    // Pops the title pushed by enterPage; the guard above keeps the pair single.
    pop_screen_title();
    blinking = 0;
    if (pendingApplies != 0) {
        // Pending changes are applied before save, so the saved settings hold the last change;
        // zeroing the count makes the queued posts no-ops.
        applyPendingSettings();
        pendingApplies = 0;
    }
    jam_page_settings().save();
    // After this the service no longer calls the page; notices already queued are dropped by the
    // relay's isListening check.
    m_Service->remove(this);
    m_Listening = false;
}

// ---------------------------------------------------------------- options

void CJamSettingsMainState::scheduleApply(int32_t index) {
    // Counted for every call, whatever the index; an index outside the three options sets no flag.
    ++pendingApplies;
    CJamSettingsUpdateEvent& update = CJamSettingsUpdateEvent::shared();
    // Flags only accumulate here; applyPendingSettings clears them, so one apply covers every
    // option changed in the window.
    if (index == regionOption) update.regionChanged = 1;
    if (index == freeJamsOption) update.freeJamsChanged = 1;
    if (index == periodOption) update.periodChanged = 1;
    // The same instance each time: its queued posts all fall due 5000 ms
    // after this one.
    postEvent(CRefPtr<CEvent>(&update), kApplyDelayMs);
}

// Reads each flagged selector and writes only values that differ from the settings. Free jams go
// first, because their change forces the region branch.
void CJamSettingsMainState::applyPendingSettings() {
    CJamSettingsUpdateEvent& update = CJamSettingsUpdateEvent::shared();
    CJamSettingsMainDrawer* d = drawer();
    JamSettings& settings = jam_page_settings();
    // Works before the page was entered, by falling back to the page service.
    const std::shared_ptr<CMainJamTransfer> service = m_Service ? m_Service : jam_page_service();
    bool changed = false;
    if (d && update.freeJamsChanged) {
        const CSpinSelector::Item* item = d->m_FreeJams.selectedItem();
        // No selected item counts as off.
        const bool on = item && item->value != 0;
        if (on != settings.freeJams()) {
            settings.setFreeJams(on);
            service->setFreeJams(settings.freeJams());
            changed = true;
        }
    }
    if (d && update.regionChanged) {
        const CSpinSelector::Item* item = d->m_Region.selectedItem();
        const int id = item ? item->value : 0;
        // A free-jams change resends the region even when it is unchanged. Example: free jams
        // toggled, region 5 kept: setRegion(5) runs again and the drawer loses its data flag.
        if (id != settings.region() || changed) {
            settings.setRegion(id);
            service->setRegion(settings.region());
            d->m_HasData = false;
            changed = true;
        }
    }
    if (d && update.periodChanged) {
        const CSpinSelector::Item* item = d->m_Period.selectedItem();
        const int period = item ? item->value : 0;
        if (period != settings.updateTimeout()) {
            settings.setUpdateTimeout(period);
            // The next wait takes it; the service is not woken for it.
            service->setUpdatePeriod(uint32_t(std::max(settings.updateTimeout(), 0)));
        }
    }
    // Only region and free-jams changes cut the running service's wait short.
    if (changed && service->isRunning()) service->wake();
    update.clearFlags();
}

// ---------------------------------------------------------------- the service

void CJamSettingsMainState::onStatus(int code) {
    // The worker, under the service's listener lock: a copy and a post only.
    auto notice = CRefPtr<CJamTransferNoticeEvent>(new CJamTransferNoticeEvent());
    // Runs on the service's worker: it copies the service and posts, and touches nothing the main
    // thread paints.
    notice->mailbox = m_Mailbox;
    notice->code = code;
    // Code 2 is the service's regions-loaded notice, so only then is the region list copied.
    notice->copy = ServiceCopy::of(*m_Service, code == 2);
    mainEQ().post(CRefPtr<CEvent>(notice.get()));
}

void CJamSettingsMainState::onProgress(double, double dlnow, double, double) {
    // The count is stored before the pending flag is tested, so a queued notice reads at least
    // this value. Reports of 10, 20 and 30 KB before the relay runs post one notice, and it shows
    // 30 KB.
    m_Mailbox->downloaded.store(dlnow);
    if (m_Mailbox->progressPending.exchange(true)) return;
    auto notice = CRefPtr<CJamTransferNoticeEvent>(new CJamTransferNoticeEvent());
    notice->mailbox = m_Mailbox;
    notice->progress = true;
    mainEQ().post(CRefPtr<CEvent>(notice.get()));
}

void CJamSettingsMainState::stopAnimation(CJamSettingsMainDrawer& d) {
    // Ends the tick chain and leaves the light in its steady phase.
    blinking = 0;
    d.m_LightPhase = true;
    d.m_Animating = false;
}

void CJamSettingsMainState::applyStatus(int code, const ServiceCopy& copy) {
    CJamSettingsMainDrawer* d = drawer();
    if (!d) return;
    // Code 0 is fresh data. Code 2 is a new region list. Code 1 is a state change, acted on only
    // when the service went idle.
    if (code == 0) {
        d->m_LightColor = int32_t(copy.info.color);
        d->m_Points = copy.info.points;
        d->m_DataTime = copy.info.time;
        d->setKilobytes(copy.receivedBytes, copy.lastSize);
        stopAnimation(*d);
    } else if (code == 2) {
        d->fillRegions(copy.regions, false);
        d->setKilobytes(copy.receivedBytes, copy.lastSize);
    } else if (code == 1 && copy.state == CMainJamTransfer::kIdle) {
        stopAnimation(*d);
        d->setKilobytes(copy.receivedBytes, copy.lastSize);
    }
    d->m_State = copy.state;
    // The data flag is set on kDataReceived and cleared on kIdle; any other state keeps it.
    if (!d->m_HasData)
        d->m_HasData = copy.state == CMainJamTransfer::kDataReceived;
    else if (copy.state == CMainJamTransfer::kIdle)
        d->m_HasData = false;
    d->m_Status = copy.status;
    // The period selector is resynced from the settings on every status.
    d->m_Period.selectValue(jam_page_settings().updateTimeout());
    request_full_redraw();
}

void CJamSettingsMainState::applyProgress(double downloaded) {
    CJamSettingsMainDrawer* d = drawer();
    if (!d) return;
    // Counts of 0.01 bytes or less keep the shown value; 51200 bytes show as 50 KB.
    if (downloaded > 0.01) d->m_LastKB = float(downloaded / 1024.0);
    request_redraw(d->kilobyteRect());
    // While the light already blinks, a report only refreshes the counter.
    if (blinking) return;
    blinking = 1;
    d->m_Angle = kTrafficLightStartAngle;
    d->m_Animating = true;
    d->m_LightPhase = true;
    // A tick still queued from an earlier animation carries the new one, so no second chain
    // starts.
    if (!m_LightTickPending) postLightTick(kFirstTickMs);
}

void CJamSettingsMainState::postLightTick(uint32_t delayMs) {
    postEvent(CRefPtr<CEvent>(new CJamLightUpdateEvent()), delayMs);
    // Marked pending only when the state has an owner; otherwise a later animation posts again.
    m_LightTickPending = owner() != nullptr;
}

// ---------------------------------------------------------------- input

bool CJamSettingsMainState::onMouse(int32_t kind, CPointF point) {
    // Press captures input and presses the control under the point. Release counts only while
    // captured; any other kind returns false.
    CJamSettingsMainDrawer* d = drawer();
    CRefPtr<CFrame> frame = getFrame();
    if (!d || !frame) return false;
    const int32_t hit = d->hitTest(point);
    if (kind == mousePress) {
        frame->captureInput();
        switch (hit) {
            case CJamSettingsMainDrawer::regionHit: d->m_Region.onMouse(mousePress, point); break;
            case CJamSettingsMainDrawer::freeJamsHit: d->m_FreeJams.onMouse(mousePress, point); break;
            case CJamSettingsMainDrawer::periodHit: d->m_Period.onMouse(mousePress, point); break;
            case CJamSettingsMainDrawer::buttonHit: d->m_ServiceButton.setPressed(true, true); break;
            // The bar's pressed item is the item under the point, as the bar's own hit test finds
            // it.
            case CJamSettingsMainDrawer::barHit: d->bar().setPressed(d->bar().hitTest(point), true); break;
            default: break;
        }
        return true;
    }
    if (kind != mouseRelease || !frame->isCapturing()) return false;
    frame->releaseInput();
    releaseOn(hit, point, *d);
    return true;
}

// Table of the three selectors: a release on one applies its change through the delayed
// scheduleApply, and a selector pressed but released elsewhere only pops its arrow.
void CJamSettingsMainState::releaseOn(int32_t hit, CPointF point, CJamSettingsMainDrawer& d) {
    const struct {
        int32_t hit;
        CSpinSelector& selector;
        int32_t option;
    } selectors[] = {{CJamSettingsMainDrawer::regionHit, d.m_Region, regionOption},
                     {CJamSettingsMainDrawer::freeJamsHit, d.m_FreeJams, freeJamsOption},
                     {CJamSettingsMainDrawer::periodHit, d.m_Period, periodOption}};
    for (const auto& s : selectors) {
        if (s.hit == hit) {
            s.selector.onMouse(mouseRelease, point);
            scheduleApply(s.option);
        } else if (s.selector.pressedArrow() != CSpinSelector::noArrow) {
            // Pressed there and released elsewhere: the arrow shows released.
            s.selector.onMouse(mouseRelease, point);
        }
    }
    if (hit == CJamSettingsMainDrawer::buttonHit)
        pressServiceButton(d);
    else if (d.m_ServiceButton.isPressed())
        d.m_ServiceButton.setPressed(false, true);
    // A bar item counts only when the release is on the bar; any pressed highlight is cleared
    // either way.
    const int32_t item = hit == CJamSettingsMainDrawer::barHit ? d.bar().hitTest(point) : -1;
    if (d.bar().pressedIndex() != -1) d.bar().setPressed(-1, true);
    if (item == CJamSettingsMainDrawer::backItem)
        postEvent(CRefPtr<CEvent>(new CSettingsBackEvent()));
    else if (item == CJamSettingsMainDrawer::toMapItem)
        postUnwindRoot(CRefPtr<CEvent>());
}

void CJamSettingsMainState::pressServiceButton(CJamSettingsMainDrawer& d) {
    // Pending changes are applied first, so a start uses the latest region and options.
    if (pendingApplies != 0) {
        applyPendingSettings();
        pendingApplies = 0;
    }
    const std::shared_ptr<CMainJamTransfer> service = m_Service ? m_Service : jam_page_service();
    const bool running = service->isRunning();
    // The wanted service state is saved only when a region list exists. m_StoppedByUser becomes
    // true when this press stops a running service.
    if (service->getRegionCount() > 0) {
        jam_page_settings().setServiceOn(!running);
        // The button is redrawn only when the stopped-by-user look changes.
        if (d.m_StoppedByUser != running) {
            d.m_StoppedByUser = running;
            request_redraw(d.buttonRect());
        }
    }
    if (running)
        service->stop();
    else
        service->start();
    d.m_ServiceButton.setPressed(false, true);
}

}  // namespace zozodi
