/*
 * Runs the map screen's frame state machine: a navigation state and an auto-switching browse
 * state, each with its own drawer, joined by a table of transitions. Besides those transitions it
 * takes six event classes from the root queue itself: the day/night repeater, screen capture and
 * map zoom are handled here and go no further, while the others also reach the states. Day and
 * night are set either from the stored mode or, in automatic mode, by detection repeated every
 * kDayNightPeriodMs. Dataset notices are posted to the main queue with a shared pointer that the
 * destructor clears. Every outside dependency comes from Sources, which tests may fill.
 */
#include "zozodi/mapscreen/CNavcoreFSM.h"

#include "platform/clock.h"
#include "platform/log.h"
#include "zozodi/framework/AnimationEvents.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/AppReady.h"
#include "zozodi/framework/CBaseApp.h"
#include "zozodi/framework/CHideEmergingMapPanelsEvent.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/location/CLocationProvider.h"
#include "zozodi/mapscreen/CNavcoreDrawer.h"
#include "zozodi/mapscreen/DayNightDetection.h"
#include "zozodi/mapscreen/MapScreenEvents.h"
#include "zozodi/mapscreen/MapScreenStates.h"
#include "zozodi/mapscreen/NavViewSettings.h"

namespace zozodi {

namespace {

// A host notice on its way to "MainThread": the code and the machine it is
// for (empty once that machine is gone).
class CMapDatasetNoticeEvent : public CEvent {
    ZOZODI_CLASS(CMapDatasetNoticeEvent)
public:
    // Shared with the machine's m_Self; the destructor stores null in it, so a notice still queued
    // afterwards is dropped by the relay.
    std::shared_ptr<std::atomic<CNavcoreFSM*>> target;
    int32_t code = 0;
};

class CMapDatasetNoticeRelay : public CEventHandler {
    ZOZODI_CLASS(CMapDatasetNoticeRelay)
public:
    // Takes only CMapDatasetNoticeEvent and marks it handled even when its machine is gone.
    void handle(CRefPtr<CEvent>& event) override {
        auto* notice = queryAs<CMapDatasetNoticeEvent>(event.get());
        if (!notice) return;
        event->setHandled();
        if (CNavcoreFSM* fsm = notice->target ? notice->target->load() : nullptr) fsm->onMapDatasetNotice(notice->code);
    }
};

const CRefPtr<CEventHandler>& noticeRelay() {
    // Built on first use, and the static pointer is never deleted, so the returned reference stays
    // valid for every later install, including during shutdown.
    static const CRefPtr<CEventHandler>* relay = new CRefPtr<CEventHandler>(new CMapDatasetNoticeRelay);
    return *relay;
}

// The five classes the machine takes besides its transitions'.
const CClassInfo* const* rootEventClasses() {
    static const CClassInfo* const classes[] = {
        &CDayNightRepeaterEvent::classInfo(), &CCursorBlinkingEvent::classInfo(), &CGetGeoPointEvent::classInfo(),
        &CSetBookmarkEvent::classInfo(), &CCaptureScreenEvent::classInfo(), &CMapZoomEvent::classInfo()};
    return classes;
}
// Must equal the number of entries in rootEventClasses' array, since installHandler and
// uninstallHandler read that many.
constexpr int kRootEventClassCount = 6;

int currentProviderKind() {
    CRefPtr<CLocationProvider> provider = CLocationManager::instance().getProvider();
    // 0 when no provider is set.
    return provider ? provider->getKind() : 0;
}

// Each empty source is filled with the process-wide instance or a function over it. clock and
// utcNow are left as they are: now() has its own fallback, and utcNow is passed through unchanged.
CNavcoreFSM::Sources withDefaults(CNavcoreFSM::Sources s) {
    if (!s.settings) s.settings = &MainSettings::instance();
    if (!s.schemes) s.schemes = &ColorSettingsList::instance();
    if (!s.host) s.host = &CMapDataset::instance();
    if (!s.mainQueue) s.mainQueue = &mainEQ();
    if (!s.drawer) s.drawer = [] { return CNavcoreDrawer::instance(); };
    if (!s.fix) s.fix = [] {
        CLocationFix fix;
        return current_location_fix(fix);
    };
    if (!s.providerKind) s.providerKind = &currentProviderKind;
    if (!s.useLocalTime) {
        MainSettings* settings = s.settings;
        // Captures the settings pointer chosen above, so injected settings also supply the
        // local-time flag.
        s.useLocalTime = [settings] { return settings->m_UseLocalTimeForDayNightSwitch; };
    }
    if (!s.activeMap) s.activeMap = [] { return active_map_settings(); };
    if (!s.buildByName) s.buildByName = [](const char* key) { return BuildByName(key); };
    if (!s.screenshot) s.screenshot = [](CPointF point) { return CBaseApp::MakeScreenshot(point); };
    return s;
}

}  // namespace

ZOZODI_REGISTER_CLASS(CNavcoreFSM, CFrameFSM, "zozodi.fsm.frame.map")
ZOZODI_REGISTER_CLASS(CMapDatasetNoticeEvent, CEvent, "zozodi.event.navcore.mapdatasetnotice")
ZOZODI_REGISTER_CLASS(CMapDatasetNoticeRelay, CEventHandler, "zozodi.eventhandler.navcore.mapdatasetnotice")

CNavcoreFSM::CNavcoreFSM() : CNavcoreFSM(Sources()) {}

// The mode is read before the final call, so dayNightModeChanged sees previous equal to mode. In
// automatic mode its postRepeater finds no root yet and leaves the repeater to attachToRoot.
CNavcoreFSM::CNavcoreFSM(Sources sources)
    : m_Sources(withDefaults(std::move(sources))), m_Self(std::make_shared<std::atomic<CNavcoreFSM*>>(this)) {
    m_DayNightMode = settings().getDayNightMode();
    const CClassInfo* notice[] = {&CMapDatasetNoticeEvent::classInfo()};
    m_Sources.mainQueue->installHandler(noticeRelay(), 1, notice);
    m_Priority = 0;
    m_Sources.host->addListener(this);
    m_Enabled.store(1);
    settings().addListener(this);
    dayNightModeChanged(m_DayNightMode);
}

// Clearing m_Self makes notices posted before destruction reach no one.
CNavcoreFSM::~CNavcoreFSM() {
    m_Enabled.store(0);
    m_Sources.host->removeListener(this);
    settings().removeListener(this);
    m_Self->store(nullptr);
}

void CNavcoreFSM::getInitialState(CRefPtr<CFSMState>& state) {
    m_Navigation = CRefPtr<CNav2DState>(new CNav2DState);
    CRefPtr<CFrameState> navigation(m_Navigation.get()), browse(new CAutoSwitchBrowse2DState);
    navigation->setDrawer(CRefPtr<CDrawer>(new CNavMode2DDrawer));
    browse->setDrawer(CRefPtr<CDrawer>(new CMapMode2DDrawer));
    // The transition table holds references to these two, so they must outlive the loop.
    const CRefPtr<CFSMState> nav(navigation.get()), brw(browse.get());
    const struct {
        const CRefPtr<CFSMState>& from;
        const CClassInfo* event;
        const CRefPtr<CFSMState>& to;
    } transitions[] = {
        {brw, &CToggleNavModeEvent::classInfo(), nav},
        {brw, &CRepeatZoomEvent::classInfo(), brw},
        {brw, &CCursorBlinkingEvent::classInfo(), brw},
        {brw, &CGetGeoPointEvent::classInfo(), brw},
        {brw, &CSuspendRootActivityEvent::classInfo(), brw},
        {brw, &CResumeRootActivityEvent::classInfo(), brw},
        {brw, &CSetBookmarkEvent::classInfo(), brw},
        {nav, &CToggleAutoSwitchMapEvent::classInfo(), brw},
        {nav, &CActivateRootEvent::classInfo(), nav},
        {nav, &CPauseDispatchGpsPosEvent::classInfo(), nav},
        {nav, &CSuspendRootActivityEvent::classInfo(), nav},
        {nav, &CResumeRootActivityEvent::classInfo(), nav},
        {nav, &CHideEmergingMapPanelsEvent::classInfo(), nav},
    };
    for (const auto& t : transitions) addTransition(t.from, t.event, t.to);
    // Navigation is the starting state; m_Navigation keeps it for forwarding pauses while
    // browsing.
    state = nav;
}

void CNavcoreFSM::attachToRoot(const CRefPtr<CRootFrame>& root) {
    CFrameFSM::attachToRoot(root);
    if (!root) return;
    // The base attaches first, so frame()->getRoot() is set when postRepeater checks it.
    root->queue().installHandler(CRefPtr<CEventHandler>(this), kRootEventClassCount, rootEventClasses());
    // Automatic mode chosen before the machine had a root: its repeater
    // starts now.
    if (m_bAutoDayNight && !m_bRepeaterPending) postRepeater(1);
}

void CNavcoreFSM::detachFromRoot(const CRefPtr<CRootFrame>& root) {
    if (root) {
        // Uninstalled before the base detaches, while the root is still at hand.
        root->queue().uninstallHandler(CRefPtr<CEventHandler>(this), kRootEventClassCount, rootEventClasses());
        // A repeater left in that queue reaches no one.
        m_bRepeaterPending = false;
    }
    CFrameFSM::detachFromRoot(root);
}

CNavcoreDrawer* CNavcoreFSM::mapDrawer() const {
    // Prefers the machine's own drawer when it is a CNavcoreDrawer; otherwise the source, which
    // may return null, so callers check.
    if (CNavcoreDrawer* own = queryAs<CNavcoreDrawer>(getDrawer().get())) return own;
    return m_Sources.drawer();
}

// Order: injected clock, then the root queue's clock, then the platform tick.
int64_t CNavcoreFSM::now() const {
    if (m_Sources.clock) return m_Sources.clock();
    if (frame())
        if (CRefPtr<CRootFrame> root = frame()->getRoot()) return root->queue().now();
    return platform::tick_count_ms();
}

void CNavcoreFSM::handle(CRefPtr<CEvent>& event) {
    if (!event) return;
    const CClassInfo* kind = event->getClass();
    if (kind == &CDayNightRepeaterEvent::classInfo()) {
        onRepeater();
        return;
    }
    if (kind == &CCaptureScreenEvent::classInfo()) {
        captureScreen();
        return;
    }
    if (kind == &CMapZoomEvent::classInfo()) {
        onMapZoom(*static_cast<CMapZoomEvent*>(event.get()));
        return;
    }
    // Activation runs first, and the event then still goes to CFrameFSM::handle for its
    // transition.
    if (kind == &CActivateRootEvent::classInfo()) activate();
    // The browse page has no row for a pause; the navigation page hears of
    // it all the same, so that it holds when the map follows again.
    if (auto* pause = queryAs<CPauseDispatchGpsPosEvent>(event.get());
        pause && m_Navigation && currentFrameState() != m_Navigation.get())
        m_Navigation->setPositionsPaused(pause->m_bPause != 0);
    CFrameFSM::handle(event);
}

void CNavcoreFSM::onMapZoom(const CMapZoomEvent& zoom) {
    if (!queryAs<CAutoSwitchBrowse2DState>(currentFrameState())) {
        // Zooming is browsing: switch without a cursor first, at once, so
        // that the gesture's later events find browse mode.
        CRefPtr<CToggleAutoSwitchMapEvent> toggle(new CToggleAutoSwitchMapEvent);
        // Coordinates of -1 and no drag mean a switch without a cursor; it is handled
        // synchronously, not posted.
        toggle->m_X = toggle->m_Y = -1.0f;
        toggle->m_bDrag = 0;
        CRefPtr<CEvent> e(toggle.get());
        CFrameFSM::handle(e);
    }
    // Queried again after the toggle; if browse is still not current, the zoom is dropped.
    if (auto* browse = queryAs<CAutoSwitchBrowse2DState>(currentFrameState())) browse->zoom(zoom);
}

void CNavcoreFSM::activate() {
    MainSettings& s = settings();
    CNavcoreDrawer* drawer = mapDrawer();
    // The perspective angle is set only when the 3D setting is 1.
    if (drawer && s.getView3D() == 1) drawer->view().setPerspectiveAngle(perspective_angle(s));
    view3DChanged(s.getView3D());
    // Brightness is cut to 8 bits.
    schemes().setBrightness(uint8_t(s.getBrightness()));
    m_bForceDayNight = false;
    signal_app_ready();
    // The offer to restore the last route, once its event class exists.
    CRefPtr<CObject> made(m_Sources.buildByName(kRouteRestoreEvent));
    CRefPtr<CEvent> offer;
    // A null build, or an object that is not a CEvent, leaves offer empty, and nothing is posted.
    assignCast(offer, made);
    if (offer) m_Sources.mainQueue->post(offer);
}

void CNavcoreFSM::onRepeater() {
    // Cleared first, so that the repost below, or a later mode change, may post again.
    m_bRepeaterPending = false;
    if (!m_bAutoDayNight) return;  // automatic mode ended: the repeater lapses
    detectDayNightMode();
    // Once detection has run, the next check is scheduled one period later.
    postRepeater(kDayNightPeriodMs);
}

void CNavcoreFSM::postRepeater(uint32_t delayMs) {
    if (!frame() || !frame()->getRoot()) return;  // posted once a root takes the machine
    postEvent(CRefPtr<CEvent>(day_night_repeater_event().get()), delayMs);
    // Set only when actually posted; without a root it stays false, so attachToRoot posts later.
    m_bRepeaterPending = true;
}

void CNavcoreFSM::captureScreen() {
    CNavcoreDrawer* drawer = mapDrawer();
    if (!drawer) return;
    const CRectF r = drawer->drawRect();
    // The map point under the centre of the last paint's rectangle.
    const navcore::Map_point centre = drawer->view().mapPointAt({r.x + r.width / 2, r.y + r.height / 2});
    const GeoPointF geo = CMapDataset::mapToGeo(centre);
    // Latitude and longitude are each multiplied by 57.29578, that is 180/π. When the screenshot
    // fails, no message is shown.
    if (!m_Sources.screenshot(CPointF{geo.lat * 57.29578f, geo.lon * 57.29578f})) return;
    TextId saved = nullptr;
    make_text_id(saved, "T_ID_SCREENSHOT_SAVED_TO");
    const CString first = text_id_string(saved);
    release_text_id(saved);
    // Two lines for 1000 ms, counted from the first paint that shows them.
    drawer->showMessage({std::string(first.c_str()), "./screenshots/wayfindorix*.bmp"}, 1000);
}

void CNavcoreFSM::setDayNight(bool night) {
    // The colour scheme is switched even when there is no drawer.
    schemes().setActiveScheme(night ? ColorSettings::kNightScheme : ColorSettings::kDayScheme);
    CNavcoreDrawer* drawer = mapDrawer();
    if (!drawer) return;
    CRenderThreadProc& view = drawer->view();
    const bool changed = night != view.night();
    // Example: the view is already at night, night is true and nothing is forced, so it stops
    // here. A forced call with no change stores the flag again but leaves the route colours alone.
    if (!m_bForceDayNight && !changed) return;
    view.setNight(night);
    if (changed) view.routeColorsChangedFlag().store(true);
    drawer->setNight(night);
    // No render is requested during a zoom or drag, or while the map is closed.
    if (drawer->mapOpen() && !drawer->zooming() && !drawer->dragging()) drawer->requestRender(true);
}

bool CNavcoreFSM::detectDayNightMode() {
    DayNightInputs in;
    in.fix = m_Sources.fix();
    in.useLocalTime = m_Sources.useLocalTime();
    in.setMap(m_Sources.activeMap());
    in.utcNow = m_Sources.utcNow;
    const std::optional<bool> night = detect_night(in);
    // Detection without an answer changes nothing, and callers get false.
    if (!night) return false;
    setDayNight(*night);
    return true;
}

void CNavcoreFSM::onMapDatasetEvent(int32_t event) {
    CRefPtr<CMapDatasetNoticeEvent> notice(new CMapDatasetNoticeEvent);
    notice->target = m_Self;
    notice->code = event;
    // Called on the notifier's thread; the work moves to the main queue, which carries m_Self and
    // not the raw pointer.
    m_Sources.mainQueue->post(CRefPtr<CEvent>(notice.get()));
}

void CNavcoreFSM::onMapDatasetNotice(int32_t event) {
    CNavcoreDrawer* drawer = mapDrawer();
    switch (event) {
        case MapOpened:
            // In automatic mode m_DayNightMode is kAutomatic, which is not kNight, so a failed
            // detection falls back to day.
            if (!(m_bAutoDayNight && detectDayNightMode())) setDayNight(m_DayNightMode == MainSettings::kNight);
            if (drawer && drawer->mapOpen() && !drawer->zooming() && !drawer->dragging()) drawer->requestRender(false);
            return;
        case FirstValidFix:
            // When the provider kind is 1, the first fix in automatic mode is checked at once,
            // with no throttle and no timestamp update.
            if (m_Sources.providerKind() == 1 && m_bAutoDayNight) {
                detectDayNightMode();
                return;
            }
            [[fallthrough]];
        case PositionChanged:
        case MapWillBeDestroyed:
            // Throttled: now minus the last check must reach at least kDayNightPeriodMs. The time
            // is stored whether or not detection gave an answer.
            if (m_bAutoDayNight && now() - m_LastDayNightCheck > int64_t(kDayNightPeriodMs) - 1) {
                detectDayNightMode();
                m_LastDayNightCheck = now();
            }
            return;
        default:
            return;
    }
}

void CNavcoreFSM::view3DChanged(int mode) {
    CNavcoreDrawer* drawer = mapDrawer();
    if (!drawer) return;
    // Any mode other than 1 is 2D.
    const bool is3D = mode == 1;
    drawer->setViewMode(is3D);  // the view's 3D flag, code 5
    drawer->autoZoom().enabled = auto_zoom_enabled(settings(), is3D);
    const CPointF a = anchor(is3D ? Nav3Dsettings() : Nav2Dsettings());
    // The anchor comes from the 3D or 2D settings, matching the mode.
    drawer->view().setAnchor(a.x, a.y);  // marks the view dirty
}

void CNavcoreFSM::dayNightModeChanged(int mode) {
    const int previous = m_DayNightMode;
    if (mode == MainSettings::kAutomatic) {
        m_bAutoDayNight = true;
        // A 1 ms delay starts the repeater almost at once, unless one is already pending.
        if (!m_bRepeaterPending) postRepeater(1);
        detectDayNightMode();
    } else {
        setDayNight(mode == MainSettings::kNight);
        // The flag is cleared only when leaving automatic mode, so a pending repeater then lapses
        // in onRepeater.
        if (previous == MainSettings::kAutomatic) m_bAutoDayNight = false;
    }
    // Stored last, so previous above is the old mode.
    m_DayNightMode = mode;
}

}  // namespace zozodi
