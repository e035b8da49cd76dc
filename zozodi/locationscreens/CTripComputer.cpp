/*
 * Implements the trip computer's machine and its one state. The machine builds the state from its
 * sources and turns the four root events into self-transitions, so that they arrive in onReenter.
 * The state adds the map, guidance and route listeners for its whole life, and the position and
 * trip listeners only between activate and deactivate. Each callback copies its values into the
 * page's drawer, which holds them under its lock. It then asks for a redraw of a single area only
 * when the value has moved past a step or differs from the last one seen. onMouse handles the
 * button bar by capturing input and releasing it.
 */
#include "zozodi/locationscreens/CTripComputer.h"

#include <cmath>

#include "platform/log.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/framework/ScreenRoots.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/location/TripStat.h"
#include "zozodi/locationscreens/CRouteInfoDrawer.h"
#include "zozodi/mapscreen/PauseGpsDispatch.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CTripComputerFSM, CFrameFSM, "zozodi.fsm.trip_computer")
ZOZODI_REGISTER_CLASS(CRouteInfoState, CFrameState, "zozodi.state.route_info")

namespace {

// Fills each unset source with the program's own singleton, so a caller's sources stay and
// anything left empty is never called.
CRouteInfoState::Sources withDefaults(CRouteInfoState::Sources s) {
    if (!s.locations) s.locations = &CLocationManager::instance();
    if (!s.trips) s.trips = &TripStat::instance();
    if (!s.addMapListener) s.addMapListener = [](IMapDatasetListener* l) { CMapDataset::instance().addListener(l); };
    if (!s.removeMapListener)
        s.removeMapListener = [](IMapDatasetListener* l) { CMapDataset::instance().removeListener(l); };
    if (!s.addGuidanceListener)
        s.addGuidanceListener = [](IRouterMainListener* l) { CRouterMain::instance().addListener(l); };
    if (!s.removeGuidanceListener)
        s.removeGuidanceListener = [](IRouterMainListener* l) { CRouterMain::instance().removeListener(l); };
    if (!s.addRouteListener) s.addRouteListener = [](IRouteListener* l) { CRouterMain::instance().addRouteListener(l); };
    if (!s.removeRouteListener)
        s.removeRouteListener = [](IRouteListener* l) { CRouterMain::instance().removeRouteListener(l); };
    if (!s.routeTotals) s.routeTotals = [] {
        RouteTotals totals;
        CRouterMain::instance().getRouteTotals(totals);
        return totals;
    };
    if (!s.routeRecord) s.routeRecord = [] { return CRouterMain::instance().routeRecord(); };
    if (!s.routeText) s.routeText = [] { return CRouterMain::instance().routeText(); };
    // activate counts the points of the route plan and turns route mode on when there are two or
    // more.
    if (!s.routePointCount) s.routePointCount = [] { return size_t(CRouterMain::instance().routePlan().points.size()); };
    return s;
}

// The state keeps the low 32 bits of both, as the page shows them.
bool sameLowWords(const RouteTotals& a, const RouteTotals& b) {
    // Casting through uint64_t to uint32_t keeps the low 32 bits. For example, a distance of
    // 4294967301 and one of 5 both have a low word of 5, so they compare equal and cause no
    // redraw.
    return uint32_t(uint64_t(a.distance)) == uint32_t(uint64_t(b.distance)) &&
           uint32_t(uint64_t(a.time)) == uint32_t(uint64_t(b.time));
}

}  // namespace

// The machine -------------------------------------------------------------------

void CTripComputerFSM::getInitialState(CRefPtr<CFSMState>& state) {
    // The state gets the machine's sources, and any that are empty are replaced by the defaults
    // above.
    CRefPtr<CFSMState> info(new CRouteInfoState(m_Sources));
    // Each root event leads from the state back to itself, so handling it never leaves the state.
    for (const CClassInfo* event : {&CActivateRootEvent::classInfo(), &CDeactivateRootEvent::classInfo(),
                                    &CSuspendRootActivityEvent::classInfo(), &CResumeRootActivityEvent::classInfo()})
        addTransition(info, event, info);
    state = info;
}

// The state -------------------------------------------------------------------

CRouteInfoState::CRouteInfoState() : CRouteInfoState(Sources()) {}

CRouteInfoState::CRouteInfoState(Sources sources) : m_Sources(withDefaults(std::move(sources))) {
    m_Priority = 0;
    // Stays 0 until activate, so onMapDatasetEvent ignores position events while the screen is not
    // shown.
    m_Enabled.store(0);
    // The page before the listeners: the guidance and the route call from
    // their own threads as soon as they hold this state.
    setDrawer(CRefPtr<CDrawer>(new CRouteInfoDrawer()));
    // These three stay registered until the destructor removes them.
    m_Sources.addMapListener(this);
    m_Sources.addGuidanceListener(this);
    m_Sources.addRouteListener(this);
}

// Removes only the listeners that activate left registered, which the two flags track, before the
// state goes away.
CRouteInfoState::~CRouteInfoState() {
    // Gone while shown: nothing may call it afterwards.
    if (m_PositionsHeard) m_Sources.locations->removeListener(this);
    if (m_TripsHeard) m_Sources.trips->removeListener(this);
    // Cleared before the map listener is removed, so an event that arrives during removal returns
    // early.
    m_Enabled.store(0);
    m_Sources.removeMapListener(this);
    m_Sources.removeGuidanceListener(this);
    m_Sources.removeRouteListener(this);
}

// Returns null if the drawer is not a CRouteInfoDrawer, and every caller checks for that.
CRouteInfoDrawer* CRouteInfoState::page() const {
    // Set once in the constructor, before any source can call.
    return queryAs<CRouteInfoDrawer>(getStateDrawer().get());
}

void CRouteInfoState::redraw(int area) const {
    // While suspended, values still reach the drawer but no redraws are asked for.
    if (m_Suspended.load()) return;
    CRouteInfoDrawer* drawer = page();
    if (!drawer) return;
    const CRectF r = drawer->areaRect(area);
    // Before the first paint areaRect is empty, so a callback at that point asks for nothing.
    if (r.width > 0 && r.height > 0) request_redraw(r);
}

void CRouteInfoState::activate() {
    // Turns map position events on before the listeners below can deliver anything.
    m_Enabled.exchange(1);
    m_Suspended.store(false);
    push_screen_title("T_ID_TRIP_COMPUTER");
    // Positions only from a running manager: one started later shows from
    // the next visit on.
    if (!m_PositionsHeard && m_Sources.locations->isRunning()) {
        m_Sources.locations->addListener(this);
        m_PositionsHeard = true;
    }
    // Posts true while shown, and deactivate posts false.
    post_pause_dispatch_gps_pos(true);
    // With zero or one route point the page is laid out without the route column, from the next
    // paint.
    const bool routeMode = m_Sources.routePointCount() >= 2;
    if (CRouteInfoDrawer* drawer = page()) drawer->setRouteMode(routeMode);
    platform::log_printf("CRouteInfoState: shown, route mode %d", routeMode ? 1 : 0);
    // The flag keeps this to a single registration, even if activate runs again.
    if (!m_TripsHeard) {
        m_Sources.trips->addListener(this);
        m_TripsHeard = true;
    }
    m_Shown = true;
}

void CRouteInfoState::deactivate() {
    m_Enabled.exchange(0);
    // Pops the title only if activate pushed it. Otherwise deactivate still posts false and
    // removes nothing.
    if (m_Shown) pop_screen_title();
    post_pause_dispatch_gps_pos(false);
    if (m_TripsHeard) {
        m_Sources.trips->removeListener(this);
        m_TripsHeard = false;
    }
    if (m_PositionsHeard) {
        m_Sources.locations->removeListener(this);
        m_PositionsHeard = false;
    }
    m_Shown = false;
}

void CRouteInfoState::onReenter(CRefPtr<CEvent>& event) {
    CEvent* e = event.get();
    if (queryAs<CActivateRootEvent>(e)) {
        // A second activation without a deactivation changes nothing.
        if (!m_Shown) activate();
    } else if (queryAs<CDeactivateRootEvent>(e)) {
        deactivate();
    } else if (queryAs<CSuspendRootActivityEvent>(e)) {
        m_Suspended.store(true);
    } else if (queryAs<CResumeRootActivityEvent>(e)) {
        m_Suspended.store(false);
    }
}

// The fix is always stored, but each area is redrawn only when its value has moved past its step.
void CRouteInfoState::onLocation(const CLocationFix& fix) {
    CRouteInfoDrawer* drawer = page();
    if (!drawer) return;
    drawer->setFix(fix);
    // Compares against the last speed that was drawn. With 10.0 shown, 10.8 asks for nothing,
    // while 11.2 redraws the speed and becomes the shown value.
    if (std::fabs(m_ShownSpeed - float(fix.speed)) > kSpeedStep) {
        redraw(CRouteInfoDrawer::kSpeedValues);
        m_ShownSpeed = float(fix.speed);
    }
    // Multiplying by 57.29578 converts radians to degrees. A change of more than 0.5 degrees
    // redraws both the dial and the heading box.
    const float heading = float(fix.heading * 57.29578);
    if (std::fabs(heading - m_ShownHeading) > kHeadingStep) {
        redraw(CRouteInfoDrawer::kCompassDial);
        redraw(CRouteInfoDrawer::kHeadingBox);
        m_ShownHeading = heading;
    }
    // m_LastFix changes only when the coordinates are redrawn, so a slow drift builds up until it
    // passes 1e-5.
    if (std::fabs(float(m_LastFix.latitude - fix.latitude)) > kCoordinateStep ||
        std::fabs(float(m_LastFix.longitude - fix.longitude)) > kCoordinateStep) {
        redraw(CRouteInfoDrawer::kCoordinateValues);
        m_LastFix = fix;
    }
}

// The drawer always gets the totals. The comparison and store happen under m_TotalsLock because
// both the map thread and the route thread call this, and always forces a redraw.
void CRouteInfoState::storeTotals(CRouteInfoDrawer* drawer, const RouteTotals& totals, bool always) {
    drawer->setRouteTotals(totals);
    bool changed;
    {
        std::lock_guard<std::mutex> guard(m_TotalsLock);
        changed = !sameLowWords(totals, m_Totals);
        m_Totals = totals;
    }
    if (changed || always) redraw(CRouteInfoDrawer::kRouteValues);
}

void CRouteInfoState::onMapDatasetEvent(int32_t code) {
    if (!m_Enabled.load() || code != PositionChanged) return;
    CRouteInfoDrawer* drawer = page();
    if (!drawer) return;
    // Forwards the current route totals, which are redrawn only when their low words change.
    storeTotals(drawer, m_Sources.routeTotals(), false);
}

void CRouteInfoState::onRouteEvent(int32_t code, const double*) {
    // Resetting the stored totals means the next totals that differ from zero will redraw the
    // route area.
    if (code == Started) {
        std::lock_guard<std::mutex> guard(m_TotalsLock);
        m_Totals = RouteTotals();
    } else if (code == Finished) {
        const RouteTotals totals = m_Sources.routeTotals();
        if (CRouteInfoDrawer* drawer = page()) {
            storeTotals(drawer, totals, true);
        } else {
            std::lock_guard<std::mutex> guard(m_TotalsLock);
            m_Totals = totals;
        }
    }
}

void CRouteInfoState::onRouterEvent(int32_t code, int32_t) {
    CRouteInfoDrawer* drawer = page();
    if (!drawer) return;
    switch (code) {
        case ManoeuvresCleared: drawer->clearManoeuvres(); break;
        // The drawer keeps the record only while it holds fewer than two. Clearing and appending
        // ask for no redraw here.
        case ManoeuvreChanged: drawer->appendManoeuvre(m_Sources.routeRecord()); break;
        case ManoeuvresShown:
        case ManoeuvresHidden:
            drawer->setManoeuvresVisible(code == ManoeuvresShown);
            redraw(CRouteInfoDrawer::kManoeuvres);
            break;
        case FixInfoShown:
        case FixInfoHidden:
            // Hidden fix info sets an empty street text, and that area is redrawn empty.
            drawer->setStreetText(code == FixInfoShown ? m_Sources.routeText() : CString());
            redraw(CRouteInfoDrawer::kStreetValue);
            break;
        default: break;
    }
}

void CRouteInfoState::onTripStat(const TripStatRecord& record) {
    CRouteInfoDrawer* drawer = page();
    if (!drawer) return;
    drawer->setTrip(record);
    // The drawer always gets the record, but a redraw is asked for only when it differs from the
    // last one.
    if (record != m_TripRecord) {
        m_TripRecord = record;
        redraw(CRouteInfoDrawer::kTripValues);
    }
}

bool CRouteInfoState::onMouse(int32_t kind, CPointF point) {
    CRouteInfoDrawer* drawer = page();
    CRefPtr<CFrame> frame = getFrame();
    if (!drawer || !frame) return false;
    const bool onBar = drawer->hitTest(point) == CRouteInfoDrawer::kButtonBar;
    CItemList& bar = drawer->buttons();
    // Kind 1 captures input so that the later kinds arrive here, and on the bar it marks the cell
    // under the point.
    if (kind == 1) {
        frame->captureInput();
        if (onBar) bar.setPressed(bar.hitTest(point), false);
        return true;
    }
    // Without a capture from kind 1, every other kind is left unhandled.
    if (!frame->isCapturing()) return false;
    if (kind == 3) return true;
    if (kind != 2) return false;
    frame->releaseInput();
    // A point outside the bar area selects -1 and falls through to the default case.
    switch (onBar ? bar.hitTest(point) : -1) {
        case CRouteInfoDrawer::itemBack:
            bar.setPressed(-1, false);
            postLeaveRoot(CRefPtr<CEvent>());
            break;
        case CRouteInfoDrawer::itemToMap:
            bar.setPressed(-1, false);
            postUnwindRoot(CRefPtr<CEvent>());
            break;
        case CRouteInfoDrawer::itemReset:
            bar.setPressed(-1, true);
            platform::log_printf("CRouteInfoState: trip reset");
            m_Sources.trips->reset(true);
            break;
        case CRouteInfoDrawer::itemTracks:
            bar.setPressed(-1, true);
            postEnterRoot(&CTrackerRoot::classInfo(), CRefPtr<CEvent>());
            break;
        default:
            // Released off the pressed cell: it is shown released again.
            bar.setPressed(-1, true);
            break;
    }
    // Every kind 2 that follows a capture is consumed, whichever case ran.
    return true;
}

}  // namespace zozodi
