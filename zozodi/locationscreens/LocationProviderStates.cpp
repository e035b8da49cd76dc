/*
 * Runs the location-provider frame. CCheckLocationProviderState decides, after each relevant
 * event, which page goes into the content frame by installing a drawer and a machine there, then
 * hands a page-choice event to its own machine. The page states pass a shown or hidden event down
 * to the content frame's machine. Between events, the check state keeps the remembered dropped
 * provider and the restart flag. run serialises decisions, so an event handed back during a
 * decision is decided after it rather than inside it.
 */
#include "zozodi/locationscreens/LocationProviderStates.h"

#include <utility>

#include "platform/log.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/locationscreens/CLocationProviderListDrawer.h"
#include "zozodi/locationscreens/CLocationProviderListFSM.h"
#include "zozodi/locationscreens/LocationProviderEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CCheckLocationProviderState, CFrameState, "zozodi.state.frame.CheckLocationProvider")
ZOZODI_REGISTER_CLASS(CLocationProviderListState, CLocationProviderPageState, "zozodi.state.frame.LocationProviderList")
ZOZODI_REGISTER_CLASS(CLocationProviderSettingsState, CLocationProviderPageState,
                      "zozodi.state.frame.LocationProviderSettings")
ZOZODI_REGISTER_CLASS(CLocationProviderInfoState, CLocationProviderPageState, "zozodi.state.frame.LocationProviderInfo")

namespace {

template <class T>
bool is(const CRefPtr<CEvent>& event) {
    // A null event counts as no match.
    return event && queryAs<T>(event.get());
}

template <class T>
bool is(const CEvent& event) {
    // queryAs takes a non-const pointer, hence the cast; the event itself is not changed.
    return queryAs<T>(const_cast<CEvent*>(&event)) != nullptr;
}

// The machine of the content frame: the first child of the state's frame.
CRefPtr<CFrame> contentFrame(const CFrameState& state) {
    CRefPtr<CFrame> frame = state.getFrame();
    return frame ? frame->firstChild() : CRefPtr<CFrame>();
}

// The class name for the log, or "none" for a null drawer or machine.
const char* keyOf(const CObject* object) { return object ? object->getClass()->name : "none"; }

}  // namespace

void CCheckLocationProviderState::enter(CRefPtr<CEvent>& event) {
    // Only leaving the root screen and the connect, drop, start and stop events lead to a
    // decision; any other event is ignored.
    if (is<CDeactivateRootEvent>(event) || is<CLPInstallEvent>(event) || is<CLPUninstallEvent>(event) ||
        is<CLPStartEvent>(event) || is<CLPStopEvent>(event))
        run(event);
}

void CCheckLocationProviderState::leave(CRefPtr<CEvent>&) {}

void CCheckLocationProviderState::onReenter(CRefPtr<CEvent>& event) {
    // On re-entry, the root's activation, a drop or a start leads to a decision.
    if (is<CActivateRootEvent>(event) || is<CLPUninstallEvent>(event) || is<CLPStartEvent>(event)) run(event);
}

// Example: a connect with no settings machine starts the manager and hands on a start event. If
// that brings run back here, the event is kept in m_Next and decided once the current check
// returns. Only the last event handed back is kept.
void CCheckLocationProviderState::run(const CRefPtr<CEvent>& event) {
    if (m_Checking) {
        // Handed back by a decision of the loop below: decided next.
        m_Next = event;
        return;
    }
    m_Checking = true;
    CRefPtr<CEvent> next = event;
    while (next) {
        m_Next = nullptr;
        check(next);
        // The exchange also clears m_Next, so the loop ends when a decision hands nothing back.
        next = std::exchange(m_Next, nullptr);
    }
    m_Checking = false;
}

void CCheckLocationProviderState::handOn(const CRefPtr<CEvent>& event) {
    // With no owning machine, the event is dropped.
    if (CFrameFSM* machine = owner()) {
        CRefPtr<CEvent> e = event;
        machine->handle(e);
    }
}

void CCheckLocationProviderState::showPage(const CRefPtr<CDrawer>& drawer, const CRefPtr<CFrameFSM>& machine,
                                           const CRefPtr<CEvent>& event) {
    // Without a content frame, the event is still handed on and the log line still written.
    CRefPtr<CFrame> content = contentFrame(*this);
    if (content) {
        content->setDrawer(drawer);
        content->setFSM(machine);
    }
    platform::log_printf("CCheckLocationProviderState::check(): page %s (%s)", keyOf(drawer.get()),
                         keyOf(machine.get()));
    handOn(event);
}

// The decision for event E:
// 1. The root screen is left: when the manager does not run, start the
//    remembered provider, else the current one when a stop asked for a
//    restart. Nothing else.
// 2. Take note of E: a stop's restart flag, a connect forgets the
//    remembered provider, a drop remembers the dropped one.
// 3. A running provider: its information page. A stopped one: its settings
//    page; without one it is started when just connected, else dropped.
//    No provider: the list.
void CCheckLocationProviderState::check(const CRefPtr<CEvent>& event) {
    CLocationManager& manager = CLocationManager::instance();
    if (is<CDeactivateRootEvent>(event)) {
        if (!manager.isRunning()) {
            if (m_Remembered) {
                manager.selectProvider(m_Remembered);
                manager.start();
            } else if (m_Restart) {
                manager.start();
            }
        }
        return;
    }
    // Every stop overwrites the flag, so a stop without restart clears an earlier request.
    if (auto* stop = event ? queryAs<CLPStopEvent>(event.get()) : nullptr) m_Restart = stop->restartOnExit != 0;
    if (is<CLPInstallEvent>(event)) m_Remembered = nullptr;
    // A drop built without a provider leaves nothing remembered.
    if (auto* drop = event ? queryAs<CLPUninstallEvent>(event.get()) : nullptr) m_Remembered = drop->provider;

    CRefPtr<CLocationProvider> provider = manager.getProvider();
    if (provider && manager.isRunning()) {
        CRefPtr<CFrameFSM> machine = provider->getInfoFSM();
        // A running provider with no info machine shows no new page.
        if (machine) showPage(provider->getInfoDrawer(), machine, CRefPtr<CEvent>(new CLPInfoEvent()));
        return;
    }
    if (provider) {
        CRefPtr<CFrameFSM> machine = provider->getSettingsFSM();
        if (machine) {
            showPage(provider->getSettingsDrawer(), machine, CRefPtr<CEvent>(new CLPSettingsEvent()));
        } else if (is<CLPInstallEvent>(event)) {
            manager.start();
            handOn(CRefPtr<CEvent>(new CLPStartEvent()));
        } else {
            manager.deactivate();
            handOn(CRefPtr<CEvent>(new CLPUninstallEvent(provider)));
        }
        return;
    }
    // The list's machine and drawer are made on first use and reused afterwards.
    if (!m_ListFSM) assignCast(m_ListFSM, createFSM(&CLocationProviderListFSM::classInfo()));
    if (!m_ListDrawer) m_ListDrawer = CRefPtr<CDrawer>(new CLocationProviderListDrawer());
    showPage(m_ListDrawer, m_ListFSM, CRefPtr<CEvent>(new CLPListEvent()));
}

void CLocationProviderPageState::tellPage(CRefPtr<CEvent> event) {
    CRefPtr<CFrame> content = contentFrame(*this);
    if (!content) return;
    CRefPtr<CFrameFSM> machine = content->getFSM();
    if (machine) machine->handle(event);
}

void CLocationProviderPageState::enter(CRefPtr<CEvent>& event) {
    // Only the page's own showing event sends the activate event; for the settings state, that is
    // CLPSettingsEvent.
    if (event && event->getClass() == showingEvent()) tellPage(CRefPtr<CEvent>(new CLocationProviderActivateEvent()));
}

void CLocationProviderPageState::leave(CRefPtr<CEvent>& event) {
    // The page hears it is hidden only on the events its hidesOn accepts.
    if (event && hidesOn(*event)) tellPage(CRefPtr<CEvent>(new CLocationProviderDeactivateEvent()));
}

const CClassInfo* CLocationProviderListState::showingEvent() const { return &CLPListEvent::classInfo(); }
bool CLocationProviderListState::hidesOn(const CEvent& e) const {
    // The list is hidden by a connect or by leaving the root screen.
    return is<CLPInstallEvent>(e) || is<CDeactivateRootEvent>(e);
}

const CClassInfo* CLocationProviderSettingsState::showingEvent() const { return &CLPSettingsEvent::classInfo(); }
bool CLocationProviderSettingsState::hidesOn(const CEvent& e) const {
    // Settings are hidden by a start, a drop or leaving the root screen.
    return is<CLPStartEvent>(e) || is<CLPUninstallEvent>(e) || is<CDeactivateRootEvent>(e);
}

const CClassInfo* CLocationProviderInfoState::showingEvent() const { return &CLPInfoEvent::classInfo(); }
bool CLocationProviderInfoState::hidesOn(const CEvent& e) const {
    // Information is hidden by a stop or by leaving the root screen.
    return is<CLPStopEvent>(e) || is<CDeactivateRootEvent>(e);
}

}  // namespace zozodi
