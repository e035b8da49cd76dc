/*
 * Runs the 2D map browse state. On enter it takes over the frame's map drawer and hands it to the
 * browse drawer; the user can then drag, zoom, tap to place a cursor and press the browse drawer's
 * items, and leave gives the map drawer back. Render notifications and dataset positions are
 * turned into CBrowseNoticeEvent posts, which BrowseRelay hands back to the state on the main
 * queue. A Link guarded by a mutex lets a late notification find the state gone. A single shared
 * toggle event, kept for the program's life, times the return to navigation once a fix is known.
 */
#include "zozodi/mapscreen/CAutoSwitchBrowse2DState.h"

#include <algorithm>
#include <cmath>

#include "navcore/global_object.h"
#include "zozodi/framework/AnimationEvents.h"
#include "zozodi/framework/CClassInfo.h"
#include "zozodi/framework/CHideEmergingMapPanelsEvent.h"
#include "zozodi/framework/PulsingMarker.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/host/MapSettings.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/mapscreen/GuidanceCodes.h"
#include "zozodi/mapscreen/MapViewProjection.h"
#include "zozodi/route/COnMapCursorEvent.h"

namespace zozodi {

namespace {


// A notice on its way to "MainThread" for one browse state: the position
// moved (kind 0) or the map drawer's code (kind 1).
class CBrowseNoticeEvent : public CEvent {
    ZOZODI_CLASS(CBrowseNoticeEvent)
public:
    // The target is compared by address with the relay's owner and is never dereferenced from the
    // event.
    const void* m_Target = nullptr;
    int32_t m_Kind = 0;
    int32_t m_Code = 0;
};

}  // namespace

ZOZODI_REGISTER_CLASS(CAutoSwitchBrowse2DState, CFrameState, "zozodi.state.autoswitchbrose2d")
ZOZODI_REGISTER_CLASS(CBrowseNoticeEvent, CEvent, "zozodi.event.browse.notice")

BrowseSources BrowseSources::program() {
    // Each source reads the program's singletons at call time. A state copies these callables when
    // it is built, so replacing browse_sources() later affects only states built after that.
    BrowseSources s;
    s.locationRunning = [] { return CLocationManager::instance().isRunning(); };
    s.fix = [] {
        CLocationFix fix;
        return current_location_fix(fix);
    };
    s.position = [] { return CMapDataset::instance().matchedPosition(); };
    s.heading = [] { return current_heading(); };
    s.activeMap = [] { return active_map_settings(); };
    s.host = [] { return &CMapDataset::instance(); };
    s.mainQueue = [] { return &mainEQ(); };
    s.router = [] { return &CRouterMain::instance(); };
    return s;
}

BrowseSources& browse_sources() {
    static BrowseSources sources = BrowseSources::program();
    return sources;
}

const CRefPtr<CToggleNavModeEvent>& toggle_nav_mode_event() {
    // Never released: the "Renderer" thread may still arm it at exit.
    static const CRefPtr<CToggleNavModeEvent>* event = navcore::kept_global_object(
        CToggleNavModeEvent::classInfo().name, new CRefPtr<CToggleNavModeEvent>(new CToggleNavModeEvent));
    return *event;
}
// Calls toggle_nav_mode_event during static initialisation, so the shared event exists before any
// state needs it.
[[maybe_unused]] static const bool s_toggleNavModeMade = (toggle_nav_mode_event(), true);

// Lets a notification that comes late (on "Renderer") find out whether the
// state still listens.
struct CAutoSwitchBrowse2DState::Link {
    // The lock orders the callback's use of owner against the destructor clearing it: once owner
    // is cleared under the lock, no callback reaches the state.
    std::mutex lock;
    CAutoSwitchBrowse2DState* owner = nullptr;
};

namespace {

// Hands the notices meant for its state to it, on the dispatching thread.
class BrowseRelay : public CEventHandler {
public:
    explicit BrowseRelay(CAutoSwitchBrowse2DState* owner) : m_pOwner(owner) {}
    void handle(CRefPtr<CEvent>& event) override {
        auto* notice = queryAs<CBrowseNoticeEvent>(event.get());
        // Notices meant for another browse state, or arriving after the destructor cleared
        // m_pOwner, are dropped.
        if (!notice || !m_pOwner || notice->m_Target != m_pOwner) return;
        if (notice->m_Kind == 0)
            m_pOwner->onPosition();
        else
            m_pOwner->onMapView(notice->m_Code);
    }
    CAutoSwitchBrowse2DState* m_pOwner;
};

void postNotice(CEventQueue* queue, const void* target, int32_t kind, int32_t code) {
    // Without a main queue the notice is dropped.
    if (!queue) return;
    CRefPtr<CBrowseNoticeEvent> notice(new CBrowseNoticeEvent);
    notice->m_Target = target;
    notice->m_Kind = kind;
    notice->m_Code = code;
    queue->post(CRefPtr<CEvent>(notice.get()));
}

const CClassInfo* const noticeClasses[] = {&CBrowseNoticeEvent::classInfo()};

}  // namespace

CAutoSwitchBrowse2DState::CAutoSwitchBrowse2DState()
    : m_Sources(browse_sources()), m_Link(std::make_shared<Link>()) {
    m_Link->owner = this;
    CEventQueue* queue = m_Sources.mainQueue();
    std::weak_ptr<Link> link = m_Link;
    // Set once: a render notification may be reading it.
    m_Notification.callback = [link, queue](int32_t code) {
        // The weak pointer fails once the Link is gone, so a callback that runs after destruction
        // does nothing.
        std::shared_ptr<Link> l = link.lock();
        if (!l) return;
        std::lock_guard<std::mutex> guard(l->lock);
        if (!l->owner) return;
        // Zoom and drag starts and drag ends come from the pointer handling
        // on "MainThread"; the rest from "Renderer".
        if (code == CNavcoreDrawer::ZoomStarted || code == CNavcoreDrawer::DragStarted ||
            code == CNavcoreDrawer::DragFinished)
            l->owner->onMapView(code);
        else if (code == CNavcoreDrawer::ZoomEnded || code == CNavcoreDrawer::RenderShown)
            postNotice(queue, l->owner, 1, code);
    };
    m_Relay.reset(new BrowseRelay(this));
    // The relay is installed once per state, for notices only, and is uninstalled in the
    // destructor with the same arguments.
    if (queue) queue->installHandler(m_Relay, 1, noticeClasses);
    if (CMapDataset* host = m_Sources.host()) {
        host->addListener(this);
        // The host calls enabled listeners only; the state hears positions
        // while it is current (m_Active), so that the marker moves on the
        // browsed map.
        m_Enabled.store(1);
    }
}

CAutoSwitchBrowse2DState::~CAutoSwitchBrowse2DState() {
    // Cleared first, so that onMapDatasetEvent and onPosition stop acting while the state is torn
    // down.
    m_Active.store(0);
    // A state destroyed while current leaves the list that would call it.
    stopRouterListening();
    if (CMapDataset* host = m_Sources.host()) host->removeListener(this);
    if (m_MapDrawer) m_MapDrawer->removeNotification(&m_Notification);
    {
        // After this block no notification callback can call into the state; a notice already
        // queued is stopped by the relay's null owner set below.
        std::lock_guard<std::mutex> guard(m_Link->lock);
        m_Link->owner = nullptr;
    }
    static_cast<BrowseRelay*>(m_Relay.get())->m_pOwner = nullptr;
    if (CEventQueue* queue = m_Sources.mainQueue()) queue->uninstallHandler(m_Relay, 1, noticeClasses);
}

CMapMode2DDrawer* CAutoSwitchBrowse2DState::browseDrawer() const {
    return queryAs<CMapMode2DDrawer>(getStateDrawer().get());
}

uint64_t CAutoSwitchBrowse2DState::now() const {
    // Prefers the clock of this state's frame's root queue, falls back to the main queue's, and
    // gives 0 without either.
    if (CFrameFSM* fsm = owner())
        if (CFrame* f = fsm->frame())
            if (CRefPtr<CRootFrame> root = f->getRoot()) return uint64_t(root->queue().now());
    CEventQueue* queue = m_Sources.mainQueue();
    return queue ? uint64_t(queue->now()) : 0;
}

// Only restarts the delay of the shared event from now; armReturn also posts it.
void CAutoSwitchBrowse2DState::restartReturn() { toggle_nav_mode_event()->setDelay(kReturnDelayMs, now()); }

void CAutoSwitchBrowse2DState::armReturn() {
    restartReturn();
    postEvent(CRefPtr<CEvent>(toggle_nav_mode_event().get()));
}

float CAutoSwitchBrowse2DState::orientationAngle() const {
    MapSettings* active = m_Sources.activeMap();
    // Without a running location manager or an active map, the map stays unrotated at angle 0.
    return (active && m_Sources.locationRunning()) ? active->getModeAngle() : 0.0f;
}

void CAutoSwitchBrowse2DState::placeMarkerOnPosition(CMapMode2DDrawer& drawer) {
    if (!m_MapDrawer) return;
    CRenderViewProjection view(m_MapDrawer->view());
    CPointF at;
    // A position that does not project leaves the marker where it was.
    if (!view.mapToScreen(m_Sources.position(), at)) return;
    // In 3D the heading is used as it is; in 2D the map's rotation is subtracted, so the marker's
    // angle is measured against the rotated map.
    const float turn = m_MapDrawer->view().is3D() ? 0.0f : m_OrientationAngle;
    drawer.placeMarker(at, m_Sources.heading() - turn);
}

void CAutoSwitchBrowse2DState::stopRouterListening() {
    // The exchange pairs with the one in enter, so the listener is removed once even though both
    // leave and the destructor call this.
    if (!m_bRouterListening.exchange(false)) return;
    if (CRouterMain* router = m_Sources.router ? m_Sources.router() : nullptr) router->removeListener(this);
}

void CAutoSwitchBrowse2DState::onRouterEvent(int32_t code, int32_t) {
    CMapMode2DDrawer* drawer = browseDrawer();
    CRouterMain* router = m_Sources.router ? m_Sources.router() : nullptr;
    if (drawer && router) apply_guidance_code(*drawer, *router, code);
}

void CAutoSwitchBrowse2DState::enter(CRefPtr<CEvent>& event) {
    m_Active.store(1);
    if (!m_bRouterListening.exchange(true))
        if (CRouterMain* router = m_Sources.router ? m_Sources.router() : nullptr) router->addListener(this);
    CMapMode2DDrawer* drawer = browseDrawer();
    // m_MapDrawer is the frame's map drawer, separate from the state's browse drawer; the setup
    // below needs both.
    m_MapDrawer = CRefPtr<CNavcoreDrawer>(queryAs<CNavcoreDrawer>(getDrawer().get()));
    const bool running = m_Sources.locationRunning();
    const CLocationFix fix = m_Sources.fix();
    // A fix counts only with a running manager and a positive horizontal accuracy; only then does
    // the countdown to the return to navigation start.
    m_bHasFix = running && fix.horizontalAccuracy > 0;
    if (m_bHasFix) armReturn();
    if (drawer && m_MapDrawer) {
        CRenderThreadProc& view = m_MapDrawer->view();
        m_SavedAnchor = view.anchor();
        // In 2D the view is anchored at its centre while browsing; leave restores the saved
        // anchor.
        if (!view.is3D()) view.setAnchor(0.5f, 0.5f);
        m_MapDrawer->addNotification(&m_Notification);
        drawer->setMapDrawer(m_MapDrawer);
        drawer->setLocation(running, fix.horizontalAccuracy);
        m_OrientationAngle = running ? orientationAngle() : 0.0f;
        MapSettings* active = m_Sources.activeMap();
        // The compass turns with the heading only when the active map's rotation setting is 1.
        drawer->compass().setFixedAngle(m_Sources.heading(), active && active->m_Rotation.get() == 1);
        drawer->m_bShowMarker = true;
        drawer->m_bShowRouteFlags = false;
        placeMarkerOnPosition(*drawer);
        drawer->m_bMarkerPlaced = true;
    }
    if (auto* toggle = queryAs<CToggleAutoSwitchMapEvent>(event.get())) {
        m_PressPoint = {toggle->m_X, toggle->m_Y};
        m_PressTarget = CMapMode2DDrawer::kNone;
        if (toggle->m_bDrag) {
            // The drag that switched modes goes on under the same pointer,
            // from where it was pressed: the place under the finger stays
            // under it.
            const CPointF pointer = m_PressPoint;
            // Press coordinates below 0 mean none was given, and the drag then starts from the
            // current pointer.
            if (toggle->m_PressX >= 0.0f && toggle->m_PressY >= 0.0f) m_PressPoint = {toggle->m_PressX, toggle->m_PressY};
            if (m_MapDrawer) {
                // Beginning at the press point and dragging to the pointer replays the movement so
                // far: pressed at (100,100) with the pointer at (130,90), the map and the marker
                // move by (30,-10).
                m_MapDrawer->beginDrag(m_PressPoint);
                m_MapDrawer->onDrag(pointer);
            }
            if (drawer) drawer->moveMarker(pointer.x - m_PressPoint.x, pointer.y - m_PressPoint.y);
            // Later moves measure their deltas from the pointer.
            m_PressPoint = pointer;
            m_bMapDrag = true;
        } else if (toggle->m_X > -1.0f && toggle->m_Y > -1.0f && drawer && m_MapDrawer) {
            m_bMapDrag = false;
            placeCursor(m_PressPoint);
        }
    }
}

void CAutoSwitchBrowse2DState::leave(CRefPtr<CEvent>&) {
    stopRouterListening();
    m_Active.store(0);
    if (m_MapDrawer) {
        m_MapDrawer->removeNotification(&m_Notification);
        // An anchor with a coordinate of zero or less is not restored.
        if (m_SavedAnchor.x > 0 && m_SavedAnchor.y > 0) m_MapDrawer->view().setAnchor(m_SavedAnchor.x, m_SavedAnchor.y);
    }
    if (CMapMode2DDrawer* drawer = browseDrawer()) {
        drawer->compass().setFixedAngle(0, false);
        drawer->m_bShowMarker = drawer->m_bMarkerPlaced = drawer->m_bShowRouteFlags = false;
        drawer->star().m_bPlaced = false;
    }
    // hideCursor also posts the event that hides the context menu, and clears m_bCursorShown.
    hideCursor();
    if (CMapMode2DDrawer* drawer = browseDrawer()) drawer->setMapDrawer(CRefPtr<CNavcoreDrawer>());
    m_MapDrawer.reset();
    m_bMapDrag = false;
}

void CAutoSwitchBrowse2DState::showContextMenu(bool show) {
    // The context-menu machine's frame is shown or hidden through a posted event, not by a direct
    // call.
    CRefPtr<CShowFrameEvent> e(new CShowFrameEvent(findClass(kContextMenuMachine), show, true));
    postEvent(CRefPtr<CEvent>(e.get()));
}

void CAutoSwitchBrowse2DState::placeCursor(CPointF point) {
    CMapMode2DDrawer* drawer = browseDrawer();
    if (!drawer || !m_MapDrawer) return;
    drawer->centreCursor(point);
    CRenderViewProjection view(m_MapDrawer->view());
    navcore::Map_point under;
    if (view.screenToMap(point, under)) {
        // If the point does not project, the cursor keeps its previous coordinates.
        const GeoDegrees geo = CMapDataset::mapToDegrees(under);
        drawer->m_CursorLat = float(geo.lat);
        drawer->m_CursorLon = float(geo.lon);
    }
    drawer->m_bCursorVisible = true;
    drawer->m_bShowRouteFlags = true;
    drawer->star().m_bPlaced = false;
    // Only the first placement shows the menu and starts the blinking; later taps only move the
    // cursor.
    if (!m_bCursorShown) {
        showContextMenu(true);
        postEvent(CRefPtr<CEvent>(cursor_blinking_event_instance().get()), kBlinkMs);
        m_bCursorShown = true;
    }
    // The map under the cursor's inner half, for the context menu.
    const CRectF& c = drawer->cursorRect();
    // A 40-wide cursor at (100,100) gives the map span between (110,110) and (130,130); if either
    // corner does not project, the previous span is posted again.
    const CPointF a{c.x + c.width / 4, c.y + c.height / 4}, b{c.x + c.width * 3 / 4, c.y + c.height * 3 / 4};
    navcore::Map_point ma, mb;
    if (view.screenToMap(a, ma) && view.screenToMap(b, mb)) {
        m_CursorMapRect.x = std::min(ma.x, mb.x);
        m_CursorMapRect.y = std::min(ma.y, mb.y);
        m_CursorMapRect.w = std::abs(ma.x - mb.x);
        m_CursorMapRect.h = std::abs(ma.y - mb.y);
    }
    postEvent(CRefPtr<CEvent>(new COnMapCursorEvent(m_CursorMapRect)));
}

void CAutoSwitchBrowse2DState::hideCursor() {
    showContextMenu(false);
    if (CMapMode2DDrawer* drawer = browseDrawer()) {
        drawer->m_bCursorVisible = false;
        drawer->m_bShowRouteFlags = false;
    }
    m_bCursorShown = false;
}

void CAutoSwitchBrowse2DState::onReenter(CRefPtr<CEvent>& event) {
    CMapMode2DDrawer* drawer = browseDrawer();
    CEvent* e = event.get();
    if (!drawer || !e) return;
    if (queryAs<CCursorBlinkingEvent>(e)) {
        next_blink_level(drawer->m_CursorLevel);
        request_redraw(drawer->cursorRect());
        // The same event is posted again, so the blinking goes on every kBlinkMs while this state
        // receives it.
        postEvent(event, kBlinkMs);
    } else if (auto* query = queryAs<CGetGeoPointEvent>(e)) {
        query->m_Lat = drawer->m_CursorLat;
        query->m_Lon = drawer->m_CursorLon;
        // The answer is written into the query event itself.
        query->m_Flags &= ~CEvent::flagStateMachine;
    } else if (queryAs<CSuspendRootActivityEvent>(e)) {
        hideCursor();
    } else if (queryAs<CResumeRootActivityEvent>(e)) {
        drawer->m_bShowRouteFlags = true;
    } else if (auto* panels = queryAs<CHideEmergingMapPanelsEvent>(e)) {
        // Not our own call for the panels to close: that is no panel.
        if (panels->m_Value == CHideEmergingMapPanelsEvent::senderTag(&classInfo())) return;
        const CRectF rect{panels->m_Rect[0], panels->m_Rect[1], panels->m_Rect[2], panels->m_Rect[3]};
        // m_Flag 1 sets the panel with its rectangle; only the items from kCompass to kCursor that
        // overlap it are redrawn.
        drawer->setPanel(panels->m_Flag == 1, rect);
        for (int i = CMapMode2DDrawer::kCompass; i <= CMapMode2DDrawer::kCursor; ++i)
            if (CRectF::intersects(drawer->itemRect(i), rect)) request_redraw(drawer->itemRect(i));
    } else if (auto* bookmark = queryAs<CSetBookmarkEvent>(e)) {
        drawer->star().m_Position = CMapDataset::degreesToMap(bookmark->m_Lat, bookmark->m_Lon);
        // A bookmark replaces the cursor: the star is placed, and the cursor and its menu are
        // hidden.
        drawer->star().m_bPlaced = true;
        hideCursor();
    }
}

void CAutoSwitchBrowse2DState::redrawPressed(CMapMode2DDrawer& drawer, int item) {
    if (item < 0 || item >= CMapMode2DDrawer::kItemCount) return;
    CRectF r = drawer.itemRect(item);
    // The rectangle grows by the pressed line width, rounded, because a thick outline reaches past
    // the item; a width of 2.6 grows it by 3 on each side.
    const float grow = std::floor(theme_line_width(true) + 0.5f);
    r = {r.x - grow, r.y - grow, r.width + 2 * grow, r.height + 2 * grow};
    request_redraw(r);
}

bool CAutoSwitchBrowse2DState::onMouse(int32_t kind, CPointF point) {
    CMapMode2DDrawer* drawer = browseDrawer();
    CRefPtr<CFrame> frame = getFrame();
    if (!drawer || !m_MapDrawer || !frame) return false;
    const bool captured = frame->isCapturing();
    // Any event during a captured gesture restarts the countdown to the return to navigation.
    if (captured && m_bHasFix) restartReturn();
    const int none = CMapMode2DDrawer::kNone;
    // Kind 1 is a press, 3 a move, 2 a release and 4 a cancel, as the branches below treat them.
    if (kind == 1) {
        m_PressTarget = drawer->hitTest(point);
        m_PressPoint = point;
        frame->captureInput();
        if (m_bHasFix) restartReturn();
        // A press on no item starts a map drag at once; a press on an item only highlights it.
        if (m_PressTarget == none) {
            m_MapDrawer->beginDrag(point);
        } else {
            drawer->m_PressedItem = m_PressTarget;
            if (m_PressTarget == CMapMode2DDrawer::kCompass) drawer->compass().setSelected(true);
            redrawPressed(*drawer, m_PressTarget);
        }
        m_bMapDrag = false;
        return true;
    }
    if (!captured) return false;
    if (kind == 3) {
        // Moving beyond kTapSlop on either axis turns the press into a drag for the rest of the
        // gesture; until then it is still a tap.
        if (!m_bMapDrag && (std::fabs(point.x - m_PressPoint.x) > kTapSlop || std::fabs(point.y - m_PressPoint.y) > kTapSlop))
            m_bMapDrag = true;
        if (m_bMapDrag && m_PressTarget == none) {
            m_MapDrawer->onDrag(point);
            drawer->moveMarker(point.x - m_PressPoint.x, point.y - m_PressPoint.y);
            m_PressPoint = point;
        }
        const int was = drawer->m_PressedItem;
        // An item stays highlighted only while the pointer is over it; a map press never
        // highlights one.
        drawer->m_PressedItem = m_PressTarget == none ? none : drawer->hitTest(point);
        // The compass is redrawn whenever it gains or loses the highlight.
        if (was == CMapMode2DDrawer::kCompass || drawer->m_PressedItem == CMapMode2DDrawer::kCompass) {
            drawer->compass().setSelected(drawer->m_PressedItem == CMapMode2DDrawer::kCompass);
            redrawPressed(*drawer, CMapMode2DDrawer::kCompass);
        }
        request_full_redraw();
        return true;
    }
    if (kind != 2 && kind != 4) return false;
    frame->releaseInput();
    if (kind == 2) {
        CRefPtr<CHideEmergingMapPanelsEvent> panels = CHideEmergingMapPanelsEvent::shared();
        const CRectF& r = drawer->frameRect();
        const float rect[4] = {r.x, r.y, r.width, r.height};
        // The sender tag lets onReenter ignore this same event when it comes back.
        panels->arm(now(), 0, 0, rect, CHideEmergingMapPanelsEvent::senderTag(&classInfo()));
        postEvent(CRefPtr<CEvent>(panels.get()));
        if (m_PressTarget == CMapMode2DDrawer::kBackButton) {
            // Due at once: the queued return fires, or a new one is posted.
            toggle_nav_mode_event()->setDelay(0, now());
            // Without a fix no return was posted, so one is posted now.
            if (!m_bHasFix) postEvent(CRefPtr<CEvent>(toggle_nav_mode_event().get()));
        } else if (m_PressTarget == CMapMode2DDrawer::kCompass && drawer->hitTest(point) == CMapMode2DDrawer::kCompass) {
            // The marker stops following positions until the next rendered image repositions it in
            // onMapView.
            m_bMarkerFollows = false;
            // The rotation setting toggles between 0 and 1.
            if (MapSettings* active = m_Sources.activeMap()) active->m_Rotation.set((active->m_Rotation.get() + 1) % 2);
            m_OrientationAngle = orientationAngle();
            CRenderThreadProc& view = m_MapDrawer->view();
            view.setView(view.center(), view.getScale(), m_OrientationAngle, false);
            MapSettings* active = m_Sources.activeMap();
            drawer->compass().setFixedAngle(m_Sources.heading(), active && active->m_Rotation.get() == 1);
            m_bRepositionOnImage = true;
            // A render is requested only when the map is open and neither zooming nor dragging.
            if (m_MapDrawer->mapOpen() && !m_MapDrawer->zooming() && !m_MapDrawer->dragging())
                m_MapDrawer->requestRender(false);
        } else if (m_PressTarget == none) {
            m_bRepositionOnImage = true;
            // A press that never became a drag is a tap, and the cursor goes where it was pressed.
            if (!m_bMapDrag) placeCursor(m_PressPoint);
            if (m_MapDrawer->dragging()) m_MapDrawer->endDrag();
        }
    } else if (m_MapDrawer->dragging()) {
        // A cancelled press (a second finger came): the drag ends where it
        // is, and nothing is placed.
        m_MapDrawer->endDrag();
    }
    // Cleared after every release or cancel.
    m_PressTarget = none;
    drawer->m_PressedItem = none;
    drawer->compass().setSelected(false);
    m_bMapDrag = false;
    request_full_redraw();
    return true;
}

void CAutoSwitchBrowse2DState::zoom(const CMapZoomEvent& zoom) {
    if (!m_MapDrawer) return;
    // A zoom event that begins a zoom, or arrives while none runs, starts from the current factor.
    if ((zoom.m_Phase & CMapZoomEvent::begin) || !m_MapDrawer->zooming()) {
        m_MapDrawer->beginZoom();
        // A zoom still rendering goes on from its factor: quick notches
        // gather into one render.
        m_ZoomStartFactor = m_MapDrawer->zoomFactor();
    }
    // Factors are relative to the start: a start of 2 and an event factor of 1.5 give 3.
    if (zoom.m_Phase & CMapZoomEvent::change) m_MapDrawer->setZoomFactor(m_ZoomStartFactor * zoom.m_Factor);
    if (zoom.m_Phase & CMapZoomEvent::end) m_MapDrawer->endZoom();
}

void CAutoSwitchBrowse2DState::onMapDatasetEvent(int32_t code) {
    // Only code 2 while the state is current is acted on, and only by posting; onPosition runs
    // later from the relay on the main queue.
    if (code != 2 || !m_Active.load()) return;
    postNotice(m_Sources.mainQueue(), this, 0, 0);
}

void CAutoSwitchBrowse2DState::onPosition() {
    if (!m_Active.load()) return;
    const CLocationFix fix = m_Sources.fix();
    const bool accurate = fix.horizontalAccuracy > 0;
    // The first accurate fix arms the return; later accurate fixes restart its delay.
    if (m_bHasFix) {
        if (accurate) restartReturn();
    } else if (accurate) {
        m_bHasFix = true;
        armReturn();
    }
    CMapMode2DDrawer* drawer = browseDrawer();
    if (!drawer || !m_MapDrawer) return;
    drawer->setLocation(m_Sources.locationRunning(), fix.horizontalAccuracy);
    // The marker moves only while it follows positions and the map is neither dragged nor zoomed.
    if (m_bMarkerFollows && !m_MapDrawer->dragging() && !m_MapDrawer->zooming()) {
        placeMarkerOnPosition(*drawer);
        request_full_redraw();
    }
}

void CAutoSwitchBrowse2DState::onMapView(int32_t code) {
    CMapMode2DDrawer* drawer = browseDrawer();
    if (!drawer || !m_MapDrawer || !m_Active.load()) return;
    // Cursor visibility follows m_bCursorShown, and its screen place is recomputed from the stored
    // degrees after the view changed.
    auto replaceCursor = [&] {
        drawer->m_bCursorVisible = m_bCursorShown;
        if (!m_bCursorShown) return;
        CRenderViewProjection view(m_MapDrawer->view());
        CPointF at;
        const navcore::Map_point where = CMapDataset::degreesToMap(drawer->m_CursorLat, drawer->m_CursorLon);
        if (view.mapToScreen(where, at)) drawer->centreCursor(at);
    };
    switch (code) {
    case CNavcoreDrawer::ZoomStarted:
        // A zoom hides the marker, route flags, cursor and bookmark until ZoomEnded.
        drawer->m_bShowMarker = drawer->m_bMarkerPlaced = drawer->m_bShowRouteFlags = false;
        drawer->m_bCursorVisible = false;
        drawer->m_bShowBookmarkMarker = false;
        break;
    case CNavcoreDrawer::DragStarted:
        // During a drag the marker stays, moved by onMouse, while the cursor, route flags and
        // bookmark are hidden.
        drawer->m_bShowMarker = true;
        drawer->m_bShowRouteFlags = false;
        drawer->m_bCursorVisible = false;
        drawer->m_bShowBookmarkMarker = false;
        break;
    case CNavcoreDrawer::DragFinished:
        drawer->m_bShowMarker = drawer->m_bShowRouteFlags = drawer->m_bShowBookmarkMarker = true;
        break;
    case CNavcoreDrawer::RenderShown:
        replaceCursor();
        // Only a render after a compass toggle or a map release goes on to reposition the marker.
        if (!m_bRepositionOnImage) break;
        m_bRepositionOnImage = false;
        [[fallthrough]];
    case CNavcoreDrawer::ZoomEnded:
        placeMarkerOnPosition(*drawer);
        m_bMarkerFollows = true;
        drawer->m_bShowMarker = drawer->m_bMarkerPlaced = drawer->m_bShowRouteFlags = true;
        drawer->m_bShowBookmarkMarker = true;
        replaceCursor();
        break;
    default:
        break;
    }
    // Every code, handled or not, ends in a full redraw.
    request_full_redraw();
}

}  // namespace zozodi
