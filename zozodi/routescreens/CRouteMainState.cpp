/*
 * Runs the route screen's map while the state is current. Entering switches the map to a flat view
 * anchored in the middle and shows the cursor and busy panel; leaving restores the saved 3D mode
 * and anchor. A shared Link lets the map drawer's notification callback and the route listener,
 * which can outlive the state, post CRouteMapViewEvent to the root frame's queue only while its
 * owner is set. onMapViewEvent then reacts to zoom and drag starts and ends, the first rendered
 * image and finished routes. onMouse tracks the pressed zone, turns vertical movement into map
 * drags and acts on taps and the button bar.
 */
#include "zozodi/routescreens/CRouteMainState.h"

#include <cmath>

#include "platform/log.h"

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CHideEmergingMapPanelsEvent.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/framework/ScreenRoots.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/host/MapSettings.h"
#include "zozodi/mapscreen/CHazeDrawer.h"
#include "zozodi/mapscreen/PauseGpsDispatch.h"
#include "zozodi/route/CRouterMain.h"
#include "zozodi/route/IRouteListener.h"
#include "zozodi/route/RouteController.h"
#include "zozodi/route/RouteOfPoints.h"
#include "zozodi/routescreens/CRouteMainDrawer.h"
#include "zozodi/routescreens/RouteMenuStates.h"
#include "zozodi/routescreens/RoutePointAdding.h"
#include "zozodi/routescreens/RouteScreenEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CRouteMainState, CFrameState, "zozodi.state.route.main")

namespace {

// A single flag for every instance, read through dragging(): set once a drag has begun since the
// last press, and cleared on each press, release and leave.
std::atomic<bool> g_bDragging{false};
// Vertical movement must be strictly greater than this before a press becomes a drag: a press at y
// 100 moved to 102 stays a press, while 102.5 starts a drag.
constexpr float kDragDistance = 2.0f;

// Posts one CShowFrameEvent each for the map scaler and the route tab machines; a machine that
// findClass does not know is skipped.
void showFrames(CFrameState& state, bool show) {
    for (const char* machine : {"zozodi.fsm.framefsm.mapscaler", "zozodi.fsm.route.tab"})
        if (const CClassInfo* record = findClass(machine))
            state.postEvent(CRefPtr<CEvent>(new CShowFrameEvent(record, show, true)));
}

}  // namespace

// Lets a code that comes late, from any thread, find out whether the
// state still listens and where its screen's queue is.
struct CRouteMainState::Link {
    // Guards owner and root. Posting happens while it is held, so the destructor cannot clear them
    // in the middle of a post.
    std::mutex lock;
    // Cleared by the destructor; late callbacks then drop their codes.
    CRouteMainState* owner = nullptr;
    // Set by linkNode; until then, posted codes have no queue and are dropped.
    CRefPtr<CRootFrame> root;
};

// Holds only a weak link, so a call that arrives after the Link is gone does nothing.
struct CRouteMainState::RouteWatch : IRouteListener {
    std::weak_ptr<Link> link;
    // On the route manager's thread: carried to the screen's queue.
    void onRouteEvent(int32_t code, const double*) override {
        if (code != Finished) return;
        std::shared_ptr<Link> l = link.lock();
        if (!l) return;
        std::lock_guard<std::mutex> guard(l->lock);
        // The event names the owner so that onReenter handles it only in this state.
        if (l->owner && l->root) l->root->queue().post(CRefPtr<CEvent>(new CRouteMapViewEvent(l->owner, kRouteFinished)));
    }
    void onFixEvent(int32_t, int32_t, int32_t, double) override {}
};

bool CRouteMainState::dragging() { return g_bDragging.load(); }

// The callback captures a weak Link rather than this, so it reaches the state only through owner.
CRouteMainState::CRouteMainState() : m_Link(std::make_shared<Link>()), m_RouteWatch(std::make_unique<RouteWatch>()) {
    m_Link->owner = this;
    m_RouteWatch->link = m_Link;
    std::weak_ptr<Link> link = m_Link;
    // Set once: a render notification may be reading it.
    m_Node.callback = [link](int32_t code) {
        std::shared_ptr<Link> l = link.lock();
        if (!l) return;
        // The owner is copied under the lock, and the call is made after the lock is released.
        if (code == CNavcoreDrawer::ZoomStarted || code == CNavcoreDrawer::DragStarted) {
            // From the pointer handling, on the screen's own thread.
            CRouteMainState* owner = nullptr;
            {
                std::lock_guard<std::mutex> guard(l->lock);
                owner = l->owner;
            }
            if (owner) owner->onMapViewEvent(code);
            return;
        }
        // Other codes are handled later in onReenter on the screen's queue; they are dropped while
        // no root is known.
        std::lock_guard<std::mutex> guard(l->lock);
        if (l->owner && l->root) l->root->queue().post(CRefPtr<CEvent>(new CRouteMapViewEvent(l->owner, code)));
    };
}

// The node is unlinked first so the map drawer stops calling. Owner and root are then cleared so
// any callback still holding the Link posts nothing. Slot 1 is reset only if it still holds this
// state, so another target there stays.
CRouteMainState::~CRouteMainState() {
    unlinkNode();
    {
        std::lock_guard<std::mutex> guard(m_Link->lock);
        m_Link->owner = nullptr;
        m_Link->root.reset();
    }
    IPointTarget* self = this;
    route_to_link()[1].compare_exchange_strong(self, nullptr);
}

CRouteMainDrawer* CRouteMainState::mainDrawer() const {
    CRefPtr<CDrawer> own = getStateDrawer();
    return queryAs<CRouteMainDrawer>(own.get());
}

CHazeDrawer* CRouteMainState::hazeDrawer() const {
    CRefPtr<CDrawer> frameDrawer = getDrawer();
    return queryAs<CHazeDrawer>(frameDrawer.get());
}

CNavcoreDrawer* CRouteMainState::mapDrawer() const {
    CHazeDrawer* haze = hazeDrawer();
    // The map drawer is the haze drawer's background; with no haze there is no map.
    return haze ? queryAs<CNavcoreDrawer>(haze->background().get()) : nullptr;
}

// Every pointer is filled even when the result is false. Callers return early on false.
bool CRouteMainState::parts(CRouteMainDrawer*& drawer, CHazeDrawer*& haze, CNavcoreDrawer*& map) const {
    drawer = mainDrawer();
    haze = hazeDrawer();
    map = mapDrawer();
    return drawer && haze && map;
}

// Does nothing without a map or when already linked to the same one; otherwise it first unlinks
// from the old map. The root is stored before the node is added, so the first notification finds
// the queue. The route listener is added only once.
void CRouteMainState::linkNode() {
    CNavcoreDrawer* map = mapDrawer();
    if (!map || m_LinkedTo == map) return;
    unlinkNode();
    {
        std::lock_guard<std::mutex> guard(m_Link->lock);
        CRefPtr<CFrame> frame = getFrame();
        m_Link->root = frame ? frame->getRoot() : CRefPtr<CRootFrame>();
    }
    map->addNotification(&m_Node);
    m_LinkedTo = map;
    if (!m_bWatching) {
        routeController().addRouteListener(m_RouteWatch.get());
        m_bWatching = true;
    }
}

// The route listener is dropped along with the node, so finished routes are heard only while the
// node is linked.
void CRouteMainState::unlinkNode() {
    if (!m_LinkedTo) return;
    // By identity: a node another screen linked meanwhile stays.
    m_LinkedTo->removeNotification(&m_Node);
    m_LinkedTo = nullptr;
    if (m_bWatching) {
        routeController().removeRouteListener(m_RouteWatch.get());
        m_bWatching = false;
    }
}

// Pops this state's previous title first, so at most one title of its own is ever on the stack.
void CRouteMainState::pushTitle(const char* title) {
    popTitle();
    push_screen_title(CString(title));
    m_bTitlePushed = true;
}

void CRouteMainState::popTitle() {
    if (!m_bTitlePushed) return;
    pop_screen_title();
    m_bTitlePushed = false;
}

// Requests a render only when the map is open and neither zooming nor dragging; otherwise nothing
// is requested.
void CRouteMainState::renderWhenIdle(CNavcoreDrawer& map) {
    if (map.mapOpen() && !map.zooming() && !map.dragging()) map.requestRender(false);
}

void CRouteMainState::mapModeOn(bool moveCursor) {
    CRouteMainDrawer* d;
    CHazeDrawer* haze;
    CNavcoreDrawer* map;
    if (!parts(d, haze, map)) return;
    haze->setHaze(false);
    CRenderThreadProc& view = map->view();
    // The 3D flag and anchor are saved only on the first call, so repeated calls without
    // mapModeOff still restore the original view.
    if (!m_bSavedView) {
        m_bSaved3D = view.is3D();
        m_SavedAnchor = view.anchor();
        m_bSavedView = true;
    }
    map->setViewMode(false);
    view.setAnchor(0.5f, 0.5f);
    view.setView(view.center(), -1, 0, false);
    // The projection is created once and reused, but one handed in through setProjection takes
    // precedence.
    if (!m_Projection) m_Projection = std::make_unique<CRenderViewProjection>(view);
    d->setProjection(m_pProjection ? m_pProjection : m_Projection.get());
    // The cursor moves to the saved map position only when asked and when a position exists.
    if (moveCursor)
        if (MapSettings* active = active_map_settings())
            if (active->m_MapX.get() != MapSettings::kNoPosition)
                d->placeCursorAtMap({active->m_MapX.get(), active->m_MapY.get()});
    d->showCursor(true);
    d->showBusy(true);
    // The busy panel stays up until a RenderShown code arrives while this flag is set.
    m_bWaitingForMap = true;
    renderWhenIdle(*map);
    d->startTimer();
}

void CRouteMainState::mapModeOff() {
    CRouteMainDrawer* d;
    CHazeDrawer* haze;
    CNavcoreDrawer* map;
    if (!parts(d, haze, map)) return;
    haze->setHaze(true);
    // Restores the view only if mapModeOn saved it; the flag is reset so the next mapModeOn saves
    // afresh.
    if (m_bSavedView) {
        map->setViewMode(m_bSaved3D);
        map->view().setAnchor(m_SavedAnchor.x, m_SavedAnchor.y);
        m_bSavedView = false;
    }
    showFrames(*this, false);
    d->suspendTimer();
    d->showCursor(false);
}

void CRouteMainState::centreOn(RoutePoint point) {
    CRouteMainDrawer* d;
    CHazeDrawer* haze;
    CNavcoreDrawer* map;
    if (!parts(d, haze, map)) return;
    // Converts degrees to map coordinates; the busy panel then waits for the next rendered image.
    map->setCenter(CMapDataset::degreesToMap(point.lat, point.lon));
    platform::log_printf("CRouteMainState: map centred on %.6f %.6f", double(point.lat), double(point.lon));
    d->showBusy(true);
    m_bWaitingForMap = true;
    renderWhenIdle(*map);
}

void CRouteMainState::enter(CRefPtr<CEvent>& event) {
    CObject* e = event.get();
    if (!e) return;
    if (queryAs<CSettingsBackEvent>(e)) {
        mapModeOn(false);
    } else if (queryAs<CDeactivateRootEvent>(e)) {
        onReenter(event);
    } else if (queryAs<CRouteCoordinateNewEvent>(e)) {
        mapModeOn(false);
        onReenter(event);
    } else if (queryAs<CRouteShowOnMapEvent>(e)) {
        mapModeOn(true);
        linkNode();
        onReenter(event);
    }
    // Reached only with a non-null event, so a null event leaves the node muted.
    m_Node.muted = false;
}

void CRouteMainState::leave(CRefPtr<CEvent>&) {
    popTitle();
    mapModeOff();
    m_Node.muted = true;
    unlinkNode();
    // A press may still hold the input when the state is left, so it is released here.
    if (CRefPtr<CFrame> frame = getFrame(); frame && frame->isCapturing()) frame->releaseInput();
    g_bDragging.store(false);
    m_bWaitingForMap = false;
}

// Copies the plan's points, or an empty list, appends the point and plans the route again from the
// result.
void CRouteMainState::addPoint(RoutePoint point) {
    RoutePointArray points = route_plan_points_or_empty(currentRoutePlan());
    points.pushBack(point);
    routeOfPoints(points);
}

void CRouteMainState::onReenter(CRefPtr<CEvent>& event) {
    CObject* e = event.get();
    if (!e) return;
    CRouteMainDrawer* d = mainDrawer();
    // The m_Target check makes a code posted by another instance's Link get ignored.
    if (auto* notice = queryAs<CRouteMapViewEvent>(e)) {
        if (notice->m_Target == this) onMapViewEvent(notice->m_Code);
    } else if (queryAs<CActivateRootEvent>(e)) {
        pushTitle("T_ID_ROUTE");
        publish_route_point_target(this);
        mapModeOn(true);
        linkNode();
    } else if (queryAs<CDeactivateRootEvent>(e)) {
        popTitle();
        clear_route_point_target();
        mapModeOff();
        unlinkNode();
    } else if (auto* show = queryAs<CRouteShowOnMapEvent>(e)) {
        pushTitle(show->m_Mode == CRouteShowOnMapEvent::routePlan ? "T_ID_ROUTE_PLAN" : "T_ID_ON_MAP");
        if (d) d->setMode(show->m_Mode);
        postEvent(CRefPtr<CEvent>(new CRouteTabShowEvent(show->m_Mode == CRouteShowOnMapEvent::routePlan ? 1 : 0)));
    } else if (auto* added = queryAs<CRouteCoordinateNewEvent>(e)) {
        // A point carried by the event is used and the map is centred on it; otherwise the
        // cursor's point is used.
        RoutePoint point = added->m_Point;
        if (isRoutePointSet(point))
            centreOn(point);
        else if (d)
            point = d->cursorPoint();
        // A cursor never placed is no place to route to.
        if (isRoutePointSet(point)) addPoint(point);
        request_full_redraw();
    } else if (queryAs<CRouteSearchEvent>(e)) {
        postEnterRoot(&CAddressSearchRoot::classInfo(), CRefPtr<CEvent>());
    } else if (queryAs<CRouteCoordinateEvent>(e)) {
        open_coordinate_input();
    } else if (queryAs<CSuspendRootActivityEvent>(e)) {
        mapModeOff();
        m_Node.muted = true;
    } else if (queryAs<CResumeRootActivityEvent>(e)) {
        // The screen on top may have let the position move the map again.
        post_pause_dispatch_gps_pos(true);
        mapModeOn(false);
        m_Node.muted = false;
    } else if (auto* centre = queryAs<CRouteCenteringEvent>(e)) {
        centreOn(centre->m_Point);
        request_full_redraw();
    }
}

// An unset point is ignored. The search root is left before the route is replanned and the map
// centred.
void CRouteMainState::usePoint(RoutePoint point) {
    if (!isRoutePointSet(point)) return;
    RoutePointArray points = route_plan_points_or_empty(currentRoutePlan());
    points.pushBack(point);
    postLeaveRoot(CRefPtr<CEvent>());
    routeOfPoints(points);
    centreOn(point);
}

void CRouteMainState::onMapViewEvent(int32_t code) {
    CRouteMainDrawer* d;
    CHazeDrawer* haze;
    CNavcoreDrawer* map;
    if (!parts(d, haze, map)) return;
    CRenderThreadProc& view = map->view();
    switch (code) {
        // Ends undo the starts: the saved draw rectangle comes back and the anchor returns to the
        // middle.
        case CNavcoreDrawer::ZoomEnded:
        case CNavcoreDrawer::DragFinished:
            map->setDrawRect(m_SavedDrawRect);
            view.setAnchor(0.5f, 0.5f);
            d->showCursor(true);
            break;
        case CNavcoreDrawer::RenderShown:
            // Only the first image after a wait, with the busy panel still up, reveals the frames
            // and the cursor. The flag is cleared either way.
            if (m_bWaitingForMap && d->busyShown()) {
                showFrames(*this, true);
                d->showBusy(false);
                platform::log_printf("CRouteMainState: map shown");
                d->showCursor(true);
                request_full_redraw();
            }
            m_bWaitingForMap = false;
            break;
        case CNavcoreDrawer::ZoomStarted:
        // The draw rectangle shrinks to the map area, and the anchor moves to where that area's
        // centre lies in the old rectangle. For example, an old rectangle of 0,0,800,600 and an
        // area centred at 300,300 give an anchor of 0.375, 0.5. An empty old rectangle keeps the
        // anchor.
        case CNavcoreDrawer::DragStarted: {
            const CRectF last = map->drawRect();
            m_SavedDrawRect = last;
            const CRectF area = d->mapArea();
            map->setDrawRect(area);
            if (last.width > 0 && last.height > 0) {
                const CPointF c = area.center();
                view.setAnchor((c.x - last.x) / last.width, (c.y - last.y) / last.height);
            }
            d->showCursor(false);
            break;
        }
        case kRouteFinished: renderWhenIdle(*map); break;
        default: break;
    }
}

bool CRouteMainState::onMouse(int32_t kind, CPointF point) {
    CRouteMainDrawer* d;
    CHazeDrawer* haze;
    CNavcoreDrawer* map;
    CRefPtr<CFrame> frame = getFrame();
    if (!parts(d, haze, map) || !frame) return false;
    const int32_t zone = d->zoneAt(point);
    // Kind 1, a press: it records the zone and point, captures input and claims the event only on
    // the button bar.
    if (kind == 1) {
        m_PressZone = zone;
        m_PressPoint = point;
        g_bDragging.store(false);
        frame->captureInput();
        if (zone == CRouteMainDrawer::barZone) d->bar().setPressed(d->bar().hitTest(point), false);
        return zone == CRouteMainDrawer::barZone;
    }
    // Moves and releases are handled only while this frame holds the input.
    if (!frame->isCapturing()) return false;
    if (kind == 3) {
        // Moves drag the map only when the press fell outside every zone.
        if (m_PressZone != -1) return true;
        bool moved = false;
        if (map->dragging()) {
            map->onDrag(point);
            moved = true;
        } else if (std::fabs(point.y - m_PressPoint.y) > kDragDistance) {
            // Only the vertical distance starts a drag.
            m_PressPoint = point;
            g_bDragging.store(true);
            map->beginDrag(point);
            moved = true;
        }
        if (moved) request_redraw(d->mapArea());
        return true;
    }
    if (kind != 2) return false;
    // On release, emerging map panels are hidden, stamped with the root queue's time, or 0 without
    // a root.
    frame->releaseInput();
    CRefPtr<CHideEmergingMapPanelsEvent> hide = CHideEmergingMapPanelsEvent::shared();
    const float none[4] = {0, 0, -0.0f, -0.0f};
    CRefPtr<CRootFrame> root = frame->getRoot();
    hide->arm(root ? uint64_t(root->queue().now()) : 0, 0, 0, none, 0);
    postEvent(CRefPtr<CEvent>(hide.get()));
    // A press on the bare map either ends the drag or, when no drag began, places the cursor where
    // it was released.
    if (m_PressZone == -1) {
        if (map->dragging())
            map->endDrag();
        else if (!g_bDragging.load())
            d->placeCursorAt(point, true);
        g_bDragging.store(false);
        return true;
    }
    // Releasing outside the pressed zone cancels the press: that zone is redrawn and the bar is
    // unpressed.
    if (zone != m_PressZone) {
        g_bDragging.store(false);
        request_redraw(d->zoneRect(m_PressZone));
        if (m_PressZone == CRouteMainDrawer::barZone) d->bar().setPressed(-1, true);
        return false;
    }
    if (zone == CRouteMainDrawer::cursorZone) {
        d->placeCursorAt(point, true);
    } else if (zone == CRouteMainDrawer::barZone) {
        const int item = d->bar().hitTest(point);
        d->bar().setPressed(-1, true);
        // In pick mode, Back adds a point and Route to sends the cursor's point; otherwise Back
        // goes back to the settings.
        const bool pick = d->mode() == CRouteShowOnMapEvent::pickPoint;
        if (item == CRouteMainDrawer::barBack) {
            if (pick)
                postEvent(CRefPtr<CEvent>(new CRouteAddPointEvent));
            else
                postEvent(CRefPtr<CEvent>(new CSettingsBackEvent));
        } else if (item == CRouteMainDrawer::barToMap) {
            postUnwindRoot(CRefPtr<CEvent>());
        } else if (item == CRouteMainDrawer::barRouteTo && pick) {
            postEvent(CRefPtr<CEvent>(new CRouteCoordinateNewEvent(d->cursorPoint())));
        }
    }
    return true;
}

}  // namespace zozodi
