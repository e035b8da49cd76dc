/*
 * Implements the map screen's navigation state, which keeps the map following the current position
 * and turns pointer input into anchor, orientation and browse actions. enter registers with the
 * routing controller and trip statistics, takes counted references to the frame's map drawer and
 * this state's own drawer, and applies the stored view settings; leave undoes these in the reverse
 * order. Each dataset position update runs whole under the update lock and either re-centres the
 * view through the renderer (a full update) or only moves the marker over the current image (a
 * quick update). The next shown image then snaps the marker back to the anchor.
 */
#include "zozodi/mapscreen/CNav2DState.h"

#include <cmath>

#include "navcore/global_object.h"
#include "zozodi/framework/CHideEmergingMapPanelsEvent.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/host/MapSettings.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/location/TripStat.h"
#include "zozodi/mapscreen/GuidanceCodes.h"
#include "zozodi/mapscreen/MapScreenEvents.h"
#include "zozodi/mapscreen/MapViewProjection.h"
#include "zozodi/mapscreen/NavViewSettings.h"
#include "zozodi/route/CRouterMain.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CNav2DState, CFrameState, "zozodi.state.frame.nav2d")

namespace {

// Slower than this (m/s, 3 km/h) the map is not turned by the heading.
constexpr double kTurnSpeed = 0.833333;
// A fix must report a horizontal accuracy below this before applyViewSettings takes the map
// settings' mode angle; otherwise the view starts unturned.
constexpr double kModeAngleAccuracy = 15.0;
// A press moved further than this (mm, either way) becomes a drag.
constexpr float kDragSlop = 1.5f;

// The 2D and 3D views keep separate settings records, and every anchor and scale lookup picks one
// by the view's current mode.
NavViewSettings& settingsFor(bool is3D) { return is3D ? Nav3Dsettings() : Nav2Dsettings(); }

}  // namespace

// Each hook looks up its singleton when it is called, not when the hooks are built.
NavViewHost NavViewHost::program() {
    NavViewHost h;
    h.providerRunning = [] { return CLocationManager::instance().isRunning(); };
    h.extrapolated = [] { return CMapDataset::instance().isExtrapolated(); };
    h.matchedPosition = [] { return CMapDataset::instance().currentPosition(); };
    h.fixPosition = [] { return CMapDataset::instance().fixPosition(); };
    h.lastFix = [] { return CMapDataset::instance().currentLocationFix(); };
    h.heading = [] { return current_heading(); };
    h.setExtrapolation = [](bool on) { CMapDataset::instance().gpsThread().setExtrapolate(on); };
    h.mapSettings = [] { return active_map_settings(); };
    h.host = [] { return &CMapDataset::instance(); };
    h.router = [] { return &CRouterMain::instance(); };
    h.tripStat = [] { return &TripStat::instance(); };
    h.mainSettings = [] { return &MainSettings::instance(); };
    return h;
}

CNav2DState::CNav2DState() : CNav2DState(NavViewHost::program()) {}

// The pointer overlay starts hidden and is shown only between enter and leave. The map-view
// callback captures this, so the destructor must take the node out of the map drawer's list.
CNav2DState::CNav2DState(NavViewHost host) : m_Host(std::move(host)), m_GpsPointer(new CGpsPointerDrawer) {
    m_GpsPointer->setMarkerSize(5.0f, 5.0f);
    m_GpsPointer->setVisible(false);
    m_MapViewNode.callback = [this](int32_t code) { onMapViewNotification(code); };
    m_Priority = 0;
}

// The active flag is cleared first. The node is removed under the update lock, so the removal
// cannot interleave with a position update that holds the drawer reference.
CNav2DState::~CNav2DState() {
    m_Enabled.store(0);
    if (m_pHost) m_pHost->removeListener(this);
    if (m_pMainSettings) m_pMainSettings->removeListener(this);
    // A state destroyed while current leaves the lists that would call it.
    if (m_bEntered) unregister();
    std::lock_guard<std::mutex> lock(m_UpdateLock);
    if (m_MapDrawer && m_bNodeAdded) m_MapDrawer->removeNotification(&m_MapViewNode);
}

// Only the controller and trip lists are left here; the dataset and main-settings registrations
// stay until the destructor.
void CNav2DState::unregister() {
    if (CRouterMain* router = m_Host.router()) {
        router->removeListener(this);
        router->removeRouteListener(this);
    }
    if (TripStat* trip = m_Host.tripStat()) trip->removeListener(this);
    m_bEntered = false;
}

// Null when the state's drawer is of another class; callers return early in that case.
CNavMode2DDrawer* CNav2DState::navDrawer() { return queryAs<CNavMode2DDrawer>(getStateDrawer().get()); }

float CNav2DState::modeAngle() {
    MapSettings* settings = m_Host.mapSettings();
    return settings ? settings->getModeAngle() : 0.0f;
}

// In 2D the map may already be turned by the orientation angle, so the marker heading is relative
// to it: heading 1.5 on a map turned by 0.5 draws at 1.0. In 3D the heading is used as given.
float CNav2DState::pointerAngle(float heading, bool is3D) { return is3D ? heading : heading - m_OrientationAngle.load(); }

// Asks for a render only when no zoom or drag is under way, so a re-centring does not cut across a
// gesture.
void CNav2DState::renderIfStill(CNavcoreDrawer& map) {
    if (map.mapOpen() && !map.zooming() && !map.dragging()) map.requestRender(false);
}

// Prefers the live map drawer's view mode. Without a map drawer it falls back to the stored main
// setting, where 1 means 3D.
void CNav2DState::resetAnchorFromSettings() {
    CNavMode2DDrawer* nav = navDrawer();
    if (!nav) return;
    bool is3D = false;
    {
        std::lock_guard<std::mutex> lock(m_UpdateLock);
        if (m_MapDrawer) is3D = m_MapDrawer->view().is3D();
        else if (MainSettings* main = m_Host.mainSettings()) is3D = main->getView3D() == 1;
    }
    nav->setAnchor(anchor(settingsFor(is3D)));
}

// ---------------------------------------------------------------- enter, leave

void CNav2DState::takeDrawers(CNavcoreDrawer* map) {
    // Both references are set together under the lock, so a position update sees either both or
    // neither.
    CNavMode2DDrawer* nav = navDrawer();
    {
        std::lock_guard<std::mutex> lock(m_UpdateLock);
        m_MapDrawer.reset(map);
        m_NavDrawer.reset(nav);
    }
    if (nav) nav->setMapDrawer(CRefPtr<CNavcoreDrawer>(map));
    // Applies the view settings before the overlay is added, on every entry.
    applyViewSettings(*map);
    // The overlay stays in the map drawer's list for the state's life; a
    // second entry only shows it again.
    if (m_pOverlayOwner != map) {
        map->addViewListener(CRefPtr<COptionalMapDrawer>(m_GpsPointer.get()));
        m_pOverlayOwner = map;
    }
}

// Worked example: with the provider running, a last fix at 0.5 m/s is below kTurnSpeed, so the
// angle is 0 and the view is north-up. At 5 m/s and 8 m accuracy, the map settings' mode angle is
// used instead.
void CNav2DState::applyViewSettings(CNavcoreDrawer& map) {
    CRenderThreadProc& view = map.view();
    NavViewSettings& settings = settingsFor(view.is3D());
    MapSettings* active = m_Host.mapSettings();
    float angle = 0;
    if (active && m_Host.providerRunning()) {
        const CLocationFix fix = m_Host.lastFix();
        if (fix.speed >= kTurnSpeed && fix.horizontalAccuracy < kModeAngleAccuracy) angle = active->getModeAngle();
    }
    m_OrientationAngle.store(angle);
    const CPointF a = anchor(settings);
    view.setAnchor(a.x, a.y);
    // The flag keeps a second entry from pushing the same node twice.
    if (!m_bNodeAdded) {
        map.addNotification(&m_MapViewNode);
        m_bNodeAdded = true;
    }
    navcore::Map_point centre = view.center();
    // The stored map position is used when either coordinate is set; otherwise the view keeps its
    // current centre.
    if (active && (active->m_MapX.get() != MapSettings::kNoPosition || active->m_MapY.get() != MapSettings::kNoPosition))
        centre = {active->m_MapX.get(), active->m_MapY.get()};
    view.setView(centre, float(settings.m_Scale.get()), angle, false);
    renderIfStill(map);
}

// The order matters: first the active flag, then the dataset and settings listeners once for the
// state's life, then the controller and trip lists, and last the drawers and anchor.
void CNav2DState::enter(CRefPtr<CEvent>&) {
    m_Enabled.store(1);
    if (!m_bHostRegistered) {
        // The position and settings listeners stay for the state's life,
        // gated by the active flag.
        m_pHost = m_Host.host();
        if (m_pHost) m_pHost->addListener(this);
        m_pMainSettings = m_Host.mainSettings();
        if (m_pMainSettings) m_pMainSettings->addListener(this);
        m_bHostRegistered = true;
    }
    // Without this, a second enter would leave the state twice in the controller and trip lists.
    if (m_bEntered) unregister();  // entered twice without a leave
    if (CRouterMain* router = m_Host.router()) {
        router->addListener(this);
        router->addRouteListener(this);
    }
    if (TripStat* trip = m_Host.tripStat()) trip->addListener(this);
    m_bEntered = true;

    CNavcoreDrawer* map = queryAs<CNavcoreDrawer>(getDrawer().get());
    // When the frame has no map drawer yet, prepareFrameDrawer takes the first one handed to it at
    // paint time.
    m_bNoMapDrawerAtEnter = map == nullptr;
    if (map) takeDrawers(map);
    m_GpsPointer->setVisible(true);
    resetAnchorFromSettings();
}

void CNav2DState::prepareFrameDrawer(CRefPtr<CDrawer>& drawer) {
    // Acts only once after an enter that found no map drawer; every later call returns here.
    if (!m_bNoMapDrawerAtEnter) return;
    if (CNavcoreDrawer* map = queryAs<CNavcoreDrawer>(drawer.get())) {
        m_bNoMapDrawerAtEnter = false;
        takeDrawers(map);
        resetAnchorFromSettings();
    }
}

// Hides the overlay and clears the flag before the references go.
void CNav2DState::leave(CRefPtr<CEvent>&) {
    m_GpsPointer->setVisible(false);
    m_Enabled.store(0);
    CRefPtr<CNavcoreDrawer> map;
    {
        // Waits for a position update under way; none starts after this.
        std::lock_guard<std::mutex> lock(m_UpdateLock);
        // Once the lock is held no update is mid-way, and later updates find null references and
        // return.
        map = m_MapDrawer;
        m_MapDrawer.reset();
        m_NavDrawer.reset();
    }
    if (map) {
        // Only the 2D view's anchor goes back to the frame centre; a 3D view keeps its own anchor.
        if (!map->view().is3D()) map->view().setAnchor(0.5f, 0.5f);
        // Only this state's own node: a node pushed after it stays.
        if (m_bNodeAdded) map->removeNotification(&m_MapViewNode);
        m_bNodeAdded = false;
    }
    unregister();
    if (CNavMode2DDrawer* nav = navDrawer()) {
        nav->setManeuversVisible(false);
        // Hides the banner while keeping its text.
        nav->setTopBanner(nav->topBannerText(), false);
        nav->setMapDrawer(nullptr);
    }
}

// Suspend mutes the map-view node and clears the active flag, and resume restores both and
// re-reads the anchor. The toggle event is passed on to the state machine.
void CNav2DState::onReenter(CRefPtr<CEvent>& event) {
    CEvent* e = event.get();
    if (queryAs<CSuspendRootActivityEvent>(e)) {
        m_bSuspended = true;
        m_MapViewNode.muted = true;
        m_Enabled.store(0);
    } else if (queryAs<CResumeRootActivityEvent>(e)) {
        m_bSuspended = false;
        m_MapViewNode.muted = false;
        m_Enabled.store(1);
        resetAnchorFromSettings();
    } else if (queryAs<CToggleAutoSwitchMapEvent>(e)) {
        postEvent(event);
    } else if (auto* hide = queryAs<CHideEmergingMapPanelsEvent>(e)) {
        CNavMode2DDrawer* nav = navDrawer();
        if (!nav) return;
        // The event's four values are x, y, width and height, in that order.
        const CRectF panel{hide->m_Rect[0], hide->m_Rect[1], hide->m_Rect[2], hide->m_Rect[3]};
        // For flags 1 and 2, every item from the compass on that has a width and meets the panel
        // is repainted. The panel is recorded only when at least one item overlaps it, and flag 1
        // records it as hidden. Any other flag repaints only the banner.
        if (hide->m_Flag == 1 || hide->m_Flag == 2) {
            bool met = false;
            for (int item = NavModeLayout::kCompass; item < NavModeLayout::kItemCount; ++item) {
                const CRectF r = nav->itemRect(item);
                if (!(r.width > 0) || !CRectF::intersects(r, panel)) continue;
                request_redraw(r);
                met = true;
            }
            if (met) nav->setPanel(hide->m_Flag == 1, panel);
        } else {
            request_redraw(nav->itemRect(NavModeLayout::kTopBanner));
        }
    } else if (auto* pause = queryAs<CPauseDispatchGpsPosEvent>(e)) {
        setPositionsPaused(pause->m_bPause != 0);
    } else if (queryAs<CActivateRootEvent>(e)) {
        resetAnchorFromSettings();
    }
}

// ---------------------------------------------------------------- pointer

CRefPtr<CToggleAutoSwitchMapEvent>& toggle_auto_switch_map_event() {
    // A single shared event, kept as a global object under its class name; every post overwrites
    // its fields.
    static navcore::Global_object<CRefPtr<CToggleAutoSwitchMapEvent>> event(
        CToggleAutoSwitchMapEvent::classInfo().name, new CToggleAutoSwitchMapEvent);
    return *event;
}

namespace {

// Creates the shared event during static initialisation, before the first pointer event.
[[maybe_unused]] const bool s_toggleAutoSwitchMapMade = (toggle_auto_switch_map_event(), true);

}  // namespace

// A tap passes the default press of (-1, -1); a drag passes the point where the drag began.
void CNav2DState::postToggleAutoSwitch(CPointF point, bool drag, CPointF press) {
    CRefPtr<CToggleAutoSwitchMapEvent>& shared = toggle_auto_switch_map_event();
    shared->m_X = point.x;
    shared->m_Y = point.y;
    shared->m_bDrag = drag ? 1 : 0;
    shared->m_PressX = press.x;
    shared->m_PressY = press.y;
    postEvent(CRefPtr<CEvent>(shared.get()));
}

// kind 1 is a press, 2 a release and 3 a move. Anything else, a missing drawer or frame, or a
// release or move without the capture returns false.
bool CNav2DState::onMouse(int32_t kind, CPointF point) {
    CNavMode2DDrawer* nav = navDrawer();
    CNavcoreDrawer* map = queryAs<CNavcoreDrawer>(getDrawer().get());
    CRefPtr<CFrame> frame = getFrame();
    if (!nav || !map || !frame) return false;
    const bool is3D = map->view().is3D();
    switch (kind) {
    case 1:
        // The target is fixed at the press. The release and the moves act on it even if the
        // pointer has since left it.
        m_PressTarget = nav->hitTest(point);
        m_PressPoint = point;
        m_DragOrigin = point;
        frame->captureInput();
        nav->showPressed(m_PressTarget);
        m_bMapDrag = false;
        return true;
    case 2: {
        if (!frame->isCapturing()) return false;
        frame->releaseInput();
        const CRectF r = nav->itemRect(NavModeLayout::kFrame);
        const float rect[4] = {r.x, r.y, r.width, r.height};
        CRefPtr<CHideEmergingMapPanelsEvent> hide = CHideEmergingMapPanelsEvent::shared();
        hide->arm(0, 0, 0, rect, 0);
        postEvent(CRefPtr<CEvent>(hide.get()));
        // A marker tap in 2D restores the stored 2D anchor and re-centres on the stored map
        // position.
        if (m_PressTarget == CNavMode2DDrawer::kTargetMarker && !is3D) {
            const CPointF a = anchor(Nav2Dsettings());
            map->view().setAnchor(a.x, a.y);
            nav->setAnchor(a);
            if (MapSettings* active = m_Host.mapSettings())
                map->setCenter({active->m_MapX.get(), active->m_MapY.get()});
            renderIfStill(*map);
        } else if (m_PressTarget == CNavMode2DDrawer::kTargetCompass &&
                   nav->hitTest(point) == CNavMode2DDrawer::kTargetCompass && m_Host.providerRunning()) {
            if (MapSettings* active = m_Host.mapSettings()) {
                // Rotation alternates between 0 and 1: a stored 1 becomes 0, and a 0 becomes 1.
                active->m_Rotation.set((active->m_Rotation.get() + 1) % 2);
                m_OrientationAngle.store(active->getModeAngle());
                map->view().setView(map->view().center(), -1.0f, m_OrientationAngle.load(), false);
                renderIfStill(*map);
                // Makes the next shown image snap the marker back to the anchor.
                m_bRecentred.store(true);
            }
        } else if (m_PressTarget == CNavMode2DDrawer::kTargetMap && !m_bMapDrag) {
            postToggleAutoSwitch(point, false);
        }
        // releasePressed is true only when the compass was shown pressed; the whole frame, grown
        // by a line width, then repaints.
        if (nav->releasePressed()) request_redraw(nav->grownItem(NavModeLayout::kFrame));
        m_PressTarget = CNavMode2DDrawer::kTargetMap;
        m_bMapDrag = false;
        return true;
    }
    case 3: {
        if (!frame->isCapturing()) return false;
        // Until the drag starts, moves only test the slop. Pressing at (10, 10) and moving to (11,
        // 12) gives |dy| = 2 > 1.5, so a drag begins, but that move does nothing else.
        if (!m_bMapDrag) {
            m_bMapDrag = std::fabs(point.x - m_PressPoint.x) > kDragSlop || std::fabs(point.y - m_PressPoint.y) > kDragSlop;
            return true;
        }
        // After that, each move uses its step from the previous point, not from the press.
        const CPointF delta{point.x - m_PressPoint.x, point.y - m_PressPoint.y};
        m_PressPoint = point;
        if (m_PressTarget == CNavMode2DDrawer::kTargetMap) {
            postToggleAutoSwitch(point, true, m_DragOrigin);
        } else if (m_PressTarget == CNavMode2DDrawer::kTargetMarker && !is3D) {
            const CRectF r = nav->itemRect(NavModeLayout::kFrame);
            NavViewSettings& settings = Nav2Dsettings();
            const CPointF a = anchor(settings);
            // The step becomes a fraction of the frame: 20 units on a 400-wide frame moves the
            // anchor by 0.05. The new anchor is written back to the 2D settings' centre fields.
            const CPointF moved{a.x + delta.x / r.width, a.y + delta.y / r.height};
            nav->setAnchor(moved);
            settings.m_CentreX.set(moved.x);
            settings.m_CentreY.set(moved.y);
        }
        request_full_redraw();
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------- listeners

void CNav2DState::onMapDatasetEvent(int32_t event) {
    // Events other than a position change, and positions while paused, are ignored. The lock is
    // then held for the whole update, so leave waits for it.
    if (event != PositionChanged || m_bPositionsPaused.load()) return;
    std::lock_guard<std::mutex> lock(m_UpdateLock);
    CNavcoreDrawer* map = m_MapDrawer.get();
    if (!map || map->dragging() || map->zooming()) return;
    CNavMode2DDrawer* nav = m_NavDrawer.get();
    if (!nav) return;
    CRenderThreadProc& view = map->view();
    // A busy renderer loses the update and only counts it.
    if (view.isBusy()) {
        m_Dropped.fetch_add(1);
        return;
    }
    const int counter = m_UpdateCounter.load();
    // The counter cycles through 0, 1 and 2. While a route is computed only counter 0 may be full,
    // and only for a position that is not extrapolated. Otherwise every position that is not
    // extrapolated is full.
    const bool full = (m_bRouteComputing.load() && counter != 0) ? false : !m_Host.extrapolated();
    m_UpdateCounter.store((counter + 1) % 3);
    const bool is3D = view.is3D();
    if (full && !map->dragging() && !map->zooming()) {
        const CPointF a = anchor(settingsFor(is3D));
        view.setAnchor(a.x, a.y);
        m_OrientationAngle.store(m_Host.providerRunning() ? modeAngle() : 0.0f);
        navcore::Map_point centre = view.center();
        // Unlike applyViewSettings, this uses the stored position whenever map settings exist.
        if (MapSettings* active = m_Host.mapSettings()) centre = {active->m_MapX.get(), active->m_MapY.get()};
        view.setView(centre, -1.0f, m_OrientationAngle.load(), true);
        m_bFullUpdateDone.store(true);
        m_bRecentred.store(true);
        renderIfStill(*map);
        const CLocationFix fix = m_Host.lastFix();
        // The overlay gets the unmatched fix position with its heading, made relative to the map's
        // turn in 2D.
        m_GpsPointer->setPlacement(m_Host.fixPosition(), float(fix.heading) - (is3D ? 0.0f : m_OrientationAngle.load()));
        map->autoScale(float(fix.speed), true);
    } else if (!full && !m_bFullUpdateDone.load()) {
        CRenderViewProjection projection(view);
        CPointF target;
        // A position that does not project onto the screen draws nothing.
        if (!projection.mapToScreen(m_Host.matchedPosition(), target)) return;
        // The returned rectangle covers both the old and the new marker places.
        CRectF redraw = nav->moveMarker(target, pointerAngle(m_Host.heading(), is3D));
        CRectF::inflate(redraw, 1.0f, 1.0f);
        request_redraw(redraw);
    }
}

// Zoom start and end clear and set the active flag read by positionListenerActive.
void CNav2DState::onMapViewNotification(int32_t code) {
    switch (code) {
    case CNavcoreDrawer::ZoomStarted:
        m_Enabled.store(0);
        break;
    case CNavcoreDrawer::ZoomEnded:
        m_Enabled.store(1);
        break;
    case CNavcoreDrawer::RenderShown: {
        // Only an image that follows a re-centring (a full update or a compass toggle) moves the
        // marker back.
        if (!m_bRecentred.load()) return;
        CRefPtr<CNavMode2DDrawer> nav;
        bool is3D = false;
        {
            std::lock_guard<std::mutex> lock(m_UpdateLock);
            nav = m_NavDrawer;
            if (m_MapDrawer) is3D = m_MapDrawer->view().is3D();
        }
        if (nav) nav->snapMarkerToAnchor(pointerAngle(m_Host.heading(), is3D));
        m_bFullUpdateDone.store(false);
        m_bRecentred.store(false);
        break;
    }
    default:
        break;
    }
}

void CNav2DState::onRouteEvent(int32_t code, const double*) {
    // Each start and finish resets the counter, so the first update of a phase can be a full one.
    if (code == Started) {
        if (m_Host.setExtrapolation) m_Host.setExtrapolation(true);
        m_bRouteComputing.store(true);
        m_UpdateCounter.store(0);
    } else if (code == Finished) {
        m_bRouteComputing.store(false);
        m_UpdateCounter.store(0);
        if (m_Host.setExtrapolation) m_Host.setExtrapolation(false);
    }
}

void CNav2DState::onRouterEvent(int32_t code, int32_t) {
    CNavMode2DDrawer* nav = navDrawer();
    CRouterMain* router = m_Host.router();
    if (!nav || !router) return;
    // A code that guidance does not apply changes nothing, and the cached texts stay as they were.
    if (!apply_guidance_code(*nav, *router, code)) return;
    m_BannerText = nav->topBannerText();
    m_FixInfoText = nav->bottomLineText();
    // A changed list shows with the next paint; the rest repaints at once.
    if (code != ManoeuvresCleared && code != ManoeuvreChanged) request_full_redraw();
}

void CNav2DState::onTripStat(const TripStatRecord&) {
    // Only the trip widget repaints, and only while the provider runs.
    if (!m_Host.providerRunning()) return;
    if (CNavMode2DDrawer* nav = navDrawer()) request_redraw(nav->itemRect(NavModeLayout::kTrip));
}

void CNav2DState::view3DChanged(int view3D) {
    if (CNavMode2DDrawer* nav = navDrawer()) nav->setAnchor(anchor(settingsFor(view3D == 1)));
}

}  // namespace zozodi
