/*
 * Implements the page state's hold on the shared map view. The constructor wires a notification
 * callback through a shared Link, so that late render notices reach the page only while it still
 * holds the view. takeView and releaseView come in pairs: they change and restore the view and
 * each raises the Link's generation. onMouse routes presses to the marker, the bar, the page's own
 * regions or a drag of the map. onMapViewEvent ends the busy wait on the first rendered frame and
 * moves the gesture pivot, and postCursorEvent turns the marker's square into a map box for the
 * context menu.
 */
#include "zozodi/search/MapBrowseState.h"

#include <atomic>
#include <cmath>
#include <cstdlib>

#include "platform/log.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/MainThreadCall.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/mapscreen/MapScreenEvents.h"
#include "zozodi/route/COnMapCursorEvent.h"

namespace zozodi {

namespace {

// Class keys looked up by showMapPanels; the second is skipped whenever routes() is false.
const char* const kScalerMachine = "zozodi.fsm.framefsm.mapscaler";
const char* const kContextMenuMachine = "zozodi.fsm.routing.contextmenu";

}  // namespace

// Lets a notice that comes late (handed over from "Renderer") find out
// whether the page still holds the view it was sent for.
struct MapBrowseState::Link {
    // The destructor clears owner; generation rises at each take, release and destruction, so a
    // posted notice compares the value it captured with the current one.
    std::atomic<MapBrowseState*> owner{nullptr};
    std::atomic<uint64_t> generation{0};
};

// m_Link is shared so that the callback holds only a weak_ptr: once the Link is gone, lock() fails
// and the notice is ignored.
MapBrowseState::MapBrowseState() : m_Sources(result_map_sources()), m_Link(std::make_shared<Link>()) {
    m_Link->owner.store(this);
    std::weak_ptr<Link> link = m_Link;
    // Set once: a render notice may be reading it.
    m_Notification.callback = [link](int32_t code) {
        std::shared_ptr<Link> l = link.lock();
        if (!l) return;
        // Drags and the start of a zoom come from the pointer handling on
        // "MainThread"; the rest from "Renderer".
        if (code == CNavcoreDrawer::ZoomStarted || code == CNavcoreDrawer::DragStarted ||
            code == CNavcoreDrawer::DragFinished) {
            // Handled at once, without the generation check that posted notices go through.
            if (MapBrowseState* owner = l->owner.load()) owner->onMapViewEvent(code);
            return;
        }
        // Read on the sending thread: if a take or release raises the generation before the posted
        // call runs (captured 4, now 5), the notice is dropped.
        const uint64_t generation = l->generation.load();
        post_to_main_thread([link, generation, code] {
            std::shared_ptr<Link> l = link.lock();
            if (!l || l->generation.load() != generation) return;
            if (MapBrowseState* owner = l->owner.load()) owner->onMapViewEvent(code);
        });
    };
}

MapBrowseState::~MapBrowseState() {
    // A page destroyed while it holds the view gives it back first. The
    // derived page has gone, so its wish is not asked: the highlights are
    // emptied, which costs nothing where a page made none.
    if (m_bHolding) releaseView(true);
    // Cleared and raised after the release, so a notice already queued finds either no owner or a
    // newer generation.
    m_Link->owner.store(nullptr);
    m_Link->generation.fetch_add(1);
}

// The sources are read again on each call, so a test's replacement takes effect; the view is
// looked up only while none is kept, and is kept after that.
bool MapBrowseState::findView() {
    m_Sources = result_map_sources();
    if (!browseDrawer()) return false;
    if (!m_View) m_View = m_Sources.view ? m_Sources.view(getDrawer()) : nullptr;
    return m_View != nullptr;
}

// Does nothing while already holding. m_View must be non-null here (findView succeeded), as it is
// used unchecked. Raising the generation before the node joins the chain drops notices posted for
// an earlier hold.
void MapBrowseState::takeView() {
    if (m_bHolding) return;
    m_View->setHaze(false);
    m_View->set2D();
    m_SavedAnchor = m_View->anchor();
    m_View->setAnchor({0.5f, 0.5f});
    m_Link->generation.fetch_add(1);
    m_View->addNotification(&m_Notification);
    m_pProjected = browseDrawer();
    m_pProjected->setProjection(&m_View->projection());
    m_bHolding = true;
}

void MapBrowseState::releaseView(bool clearHighlights) {
    if (!m_bHolding) return;
    // Cleared first, so a second call, such as leave followed by the destructor, does nothing.
    m_bHolding = false;
    // Notices already handed to "MainThread" find a newer generation.
    m_Link->generation.fetch_add(1);
    m_View->setHaze(true);
    m_View->removeNotification(&m_Notification);
    m_View->setAnchor(m_SavedAnchor);
    if (clearHighlights) m_View->clearHighlights();
    // Not through browseDrawer(): this also runs from the destructor.
    if (m_pProjected) m_pProjected->setProjection(nullptr);
    m_pProjected = nullptr;
}

void MapBrowseState::showMapPanels(bool show, bool repaint) {
    // Without an owning machine no panel event is posted; a key whose class is not found is
    // skipped.
    CFrameFSM* machine = owner();
    if (!machine) return;
    for (const char* key : {kScalerMachine, kContextMenuMachine}) {
        if (key == kContextMenuMachine && !routes()) continue;
        if (const CClassInfo* record = findClass(key))
            machine->postEvent(CRefPtr<CEvent>(new CShowFrameEvent(record, show, repaint)));
    }
}

void MapBrowseState::requestRender() {
    if (m_View->mapOpen() && !m_View->zooming() && !m_View->dragging()) m_View->requestRender();
}

// m_bWaiting together with busy() opens the RenderShown branch of onMapViewEvent, which ends the
// wait.
void MapBrowseState::startWaiting() {
    browseDrawer()->setBusy(true);
    m_bWaiting = true;
    requestRender();
}

void MapBrowseState::centreOn(navcore::Map_point point, float scale, bool placeMarker) {
    // Kept for scale(); the marker is placed from the same point the view is centred on.
    m_Scale = scale;
    if (placeMarker) browseDrawer()->setMarkerFromMapPoint(point);
    m_View->setCenter(point);
    m_View->setScale(scale);
}

void MapBrowseState::leave(CRefPtr<CEvent>& event) {
    // Leaving by Back hides the panels without a repaint and afterwards restores the map screen's
    // own place; any other leaving repaints as the panels hide.
    const bool back = queryAs<CSettingsBackEvent>(event.get()) != nullptr;
    showMapPanels(false, !back);
    MapBrowseDrawer* d = browseDrawer();
    // Stops the timer and waits for a running tick before the view is released and the drawer
    // loses its projection.
    if (d) d->stopTimer();
    if (!m_View || !d) return;
    releaseView(highlights());
    // Suspending gave the view back but kept the highlights for resuming.
    if (highlights()) m_View->clearHighlights();
    m_bWaiting = false;
    // A press still in progress is forgotten, so the next entry starts with none.
    m_Pressed = -1;
    if (back) {
        m_View->restoreMapScreenPlace();
        requestRender();
    }
}

void MapBrowseState::onMapViewEvent(int32_t code) {
    MapBrowseDrawer* d = browseDrawer();
    // Ignored unless the page holds the view, so a direct notice that comes after the release does
    // nothing.
    if (!d || !m_View || !m_bHolding) return;
    switch (code) {
        case CNavcoreDrawer::ZoomEnded:
        case CNavcoreDrawer::DragFinished:
            m_View->setAnchor({0.5f, 0.5f});
            d->showMarker(true);
            break;
        case CNavcoreDrawer::RenderShown:
            // Only the first frame after startWaiting or To map counts: m_bWaiting is cleared
            // below, so later frames fall through.
            if (!m_bWaiting || !d->busy()) break;
            showMapPanels(true, true);
            d->setBusy(false);
            d->showMarker(true);
            m_bWaiting = false;
            if (routes()) postCursorEvent();
            // Taps on the page count from here on; window tests wait for it.
            platform::log_printf("%s: map shown", getClass()->name);
            break;
        case CNavcoreDrawer::ZoomStarted:
        case CNavcoreDrawer::DragStarted: {
            // Gestures pivot on the map between the panels.
            const CRectF area = d->mapRect();
            const CRectF r = m_View->rect();
            if (r.width > 0 && r.height > 0)
                m_View->setAnchor({(area.x + area.width / 2 - r.x) / r.width, (area.y + area.height / 2 - r.y) / r.height});
            d->showMarker(false);
            break;
        }
        default: break;
    }
}

void MapBrowseState::postCursorEvent() {
    MapBrowseDrawer* d = browseDrawer();
    CFrameFSM* machine = owner();
    if (!d || !m_View || !machine) return;
    const CRectF r = d->markerRect();
    navcore::Map_point a, b;
    IMapViewProjection& p = m_View->projection();
    // The points a quarter and three quarters across the square bound its middle half in map
    // units; if either conversion fails, nothing is posted.
    if (!p.screenToMap({r.x + r.width / 4, r.y + r.height / 4}, a) ||
        !p.screenToMap({r.x + r.width * 3 / 4, r.y + r.height * 3 / 4}, b))
        return;
    CCursorBox box;
    // min and the absolute difference make the box independent of axis direction: a.x 100 and b.x
    // 40 give x 40 and w 60. The difference is taken in 64 bits, before it is narrowed back.
    box.x = std::min(a.x, b.x);
    box.y = std::min(a.y, b.y);
    box.w = int32_t(std::llabs(int64_t(a.x) - b.x));
    box.h = int32_t(std::llabs(int64_t(a.y) - b.y));
    machine->postEvent(CRefPtr<CEvent>(new COnMapCursorEvent(box)));
}

double MapBrowseState::distanceToPoint(double latRadians, double lonRadians) const {
    const navcore::Map_point here = m_Sources.position ? m_Sources.position() : navcore::Map_point{};
    // A zero x or y counts as no known position and gives 0; note that great_circle_distance takes
    // longitude before latitude.
    if (here.x == 0 || here.y == 0) return 0;
    const navcore::Geo_point g = navcore::map_point_to_geo(here.x, here.y);
    return navcore::great_circle_distance(g.lon, g.lat, lonRadians, latRadians);
}

void MapBrowseState::onBack() { postEvent(CRefPtr<CEvent>(new CSettingsBackEvent)); }

void MapBrowseState::onMapTap(CPointF point) {
    browseDrawer()->moveMarkerTo(point, true);
    postCursorEvent();
}

// A release acts only on the enabled item that the press marked; in every case the pressed mark is
// cleared before anything is done.
void MapBrowseState::pressBar(MapBrowseDrawer& d, CPointF point) {
    CItemList& bar = d.bar();
    const int item = bar.hitTest(point);
    if (item < 0 || !bar.isItemEnabled(item) || item != bar.pressedIndex()) {
        bar.setPressed(-1, true);
        return;
    }
    bar.setPressed(-1, true);
    switch (item) {
        case MapBrowseDrawer::back: onBack(); break;
        case MapBrowseDrawer::toMap: {
            // Busy panel and waiting as at start, then the shared toggle event is posted with
            // position -1, -1 and no drag, unwinding to the root machine.
            d.setBusy(true);
            request_full_redraw();
            m_bWaiting = true;
            requestRender();
            CRefPtr<CToggleAutoSwitchMapEvent>& toggle = toggle_auto_switch_map_event();
            toggle->m_X = -1;
            toggle->m_Y = -1;
            toggle->m_bDrag = 0;
            postUnwindRoot(CRefPtr<CEvent>(toggle.get()));
            break;
        }
        default: onBarItem(item); break;
    }
}

bool MapBrowseState::onMouse(int32_t kind, CPointF point) {
    MapBrowseDrawer* d = browseDrawer();
    if (!d || !m_View || !m_bHolding) return false;
    CRefPtr<CFrame> frame = getFrame();
    const int32_t region = d->hitRegion(point);
    // A press records its region and captures input; the bar refreshes its items and marks the one
    // under the point; a region numbered above buttonBar goes to the page.
    if (kind == 1) {
        m_Pressed = region;
        if (frame) frame->captureInput();
        if (region == MapBrowseDrawer::buttonBar) {
            d->updateBar();
            d->bar().setPressed(d->bar().hitTest(point), true);
        } else if (region > MapBrowseDrawer::buttonBar) {
            onPressRegion(region);
        }
        if (region != MapBrowseDrawer::none) return true;
        // Only a press on the map starts a drag, and it returns false.
        m_View->beginDrag(point);
        m_PressPoint = point;
        m_bMoved = false;
        return false;
    }
    if (!frame || !frame->isCapturing()) return false;
    if (kind == 3) {
        // A move that stays within kTapSlop of the press on both axes (say 1.2 and 0.8 away) is
        // ignored until the first larger move; from then on every move counts.
        if (!m_bMoved && std::fabs(point.x - m_PressPoint.x) <= kTapSlop && std::fabs(point.y - m_PressPoint.y) <= kTapSlop)
            return false;
        m_bMoved = true;
        // Only a press that began on the map pans it; after other presses, moves just repaint the
        // map area.
        if (m_Pressed == MapBrowseDrawer::none) m_View->onDrag(point);
        request_redraw(d->mapRect());
        return true;
    }
    if (kind != 2) return false;
    frame->releaseInput();
    onRelease();
    switch (m_Pressed) {
        case MapBrowseDrawer::marker: d->moveMarkerTo(point, true); break;
        case MapBrowseDrawer::topStrip: break;
        case MapBrowseDrawer::buttonBar: pressBar(*d, point); break;
        case MapBrowseDrawer::none:
            if (m_View->dragging()) m_View->endDrag();
            // A release with no move beyond the slop is a tap on the map.
            if (!m_bMoved) onMapTap(point);
            break;
        default: onReleaseRegion(m_Pressed, point); break;
    }
    // Reset after every release, so the next move without a press does nothing.
    m_Pressed = MapBrowseDrawer::none;
    m_bMoved = false;
    return true;
}

}  // namespace zozodi
