#include "zozodi/search/CAddrSrchMapBrowseState.h"

#include <atomic>
#include <cmath>
#include <cstdlib>

#include "platform/log.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CHideEmergingMapPanelsEvent.h"
#include "zozodi/framework/MainThreadCall.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/mapscreen/MapScreenEvents.h"
#include "zozodi/route/COnMapCursorEvent.h"
#include "zozodi/route/CRouterMain.h"
#include "zozodi/search/AddressSearchEvents.h"
#include "zozodi/search/CAddrSrchMapDrawer.h"
#include "zozodi/search/CAddressList.h"
#include "zozodi/search/IPointTarget.h"
#include "zozodi/search/ResultBookmarks.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CAddrSrchMapBrowseState, CFrameState, "zozodi.addrsrch_map.browse")

namespace {

const char* const kScalerMachine = "zozodi.fsm.framefsm.mapscaler";
const char* const kContextMenuMachine = "zozodi.fsm.routing.contextmenu";
constexpr double kDegree = 3.14159265358979323846 / 180.0;

CString joined(const std::vector<CString>& parts) {
    CString out;
    for (const CString& p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out += ", ";
        out += p;
    }
    return out;
}

bool emptyBox(const navcore::Map_rect& box) { return box.min_x > box.max_x || box.min_y > box.max_y; }

}  // namespace

// Lets a notice that comes late (handed over from "Renderer") find out
// whether the page still holds the view it was sent for.
struct CAddrSrchMapBrowseState::Link {
    std::atomic<CAddrSrchMapBrowseState*> owner{nullptr};
    std::atomic<uint64_t> generation{0};
};

CAddrSrchMapBrowseState::CAddrSrchMapBrowseState()
    : m_Sources(result_map_sources()), m_Link(std::make_shared<Link>()) {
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
            if (CAddrSrchMapBrowseState* owner = l->owner.load()) owner->onMapViewEvent(code);
            return;
        }
        const uint64_t generation = l->generation.load();
        post_to_main_thread([link, generation, code] {
            std::shared_ptr<Link> l = link.lock();
            if (!l || l->generation.load() != generation) return;
            if (CAddrSrchMapBrowseState* owner = l->owner.load()) owner->onMapViewEvent(code);
        });
    };
}

CAddrSrchMapBrowseState::~CAddrSrchMapBrowseState() {
    // A page destroyed while it holds the view gives it back first.
    if (m_bHolding) releaseView(true);
    m_Link->owner.store(nullptr);
    m_Link->generation.fetch_add(1);
}

CAddrSrchMapDrawer* CAddrSrchMapBrowseState::drawer() const {
    return queryAs<CAddrSrchMapDrawer>(getStateDrawer().get());
}

bool CAddrSrchMapBrowseState::findView() {
    m_Sources = result_map_sources();
    if (!drawer()) return false;
    if (!m_View) m_View = m_Sources.view ? m_Sources.view(getDrawer()) : nullptr;
    return m_View != nullptr;
}

void CAddrSrchMapBrowseState::takeView() {
    if (m_bHolding) return;
    m_View->setHaze(false);
    m_View->set2D();
    m_SavedAnchor = m_View->anchor();
    m_View->setAnchor({0.5f, 0.5f});
    m_Link->generation.fetch_add(1);
    m_View->addNotification(&m_Notification);
    drawer()->setProjection(&m_View->projection());
    m_bHolding = true;
}

void CAddrSrchMapBrowseState::releaseView(bool clearHighlights) {
    if (!m_bHolding) return;
    m_bHolding = false;
    // Notices already handed to "MainThread" find a newer generation.
    m_Link->generation.fetch_add(1);
    m_View->setHaze(true);
    m_View->removeNotification(&m_Notification);
    m_View->setAnchor(m_SavedAnchor);
    if (clearHighlights) m_View->clearHighlights();
    if (CAddrSrchMapDrawer* d = drawer()) d->setProjection(nullptr);
}

void CAddrSrchMapBrowseState::setTargetTexts(const CString& name, const CString& detail) {
    CRouterMain* router = m_Sources.router ? m_Sources.router() : nullptr;
    if (!router) return;
    router->setDestinationName(name);
    router->setDestinationDetail(detail);
}

double CAddrSrchMapBrowseState::distanceToPoint(double latRadians, double lonRadians) const {
    const navcore::Map_point here = m_Sources.position ? m_Sources.position() : navcore::Map_point{};
    if (here.x == 0 || here.y == 0) return 0;
    const navcore::Geo_point g = navcore::map_point_to_geo(here.x, here.y);
    return navcore::great_circle_distance(g.lon, g.lat, lonRadians, latRadians);
}

double CAddrSrchMapBrowseState::distanceToBox(const navcore::Map_rect& box) const {
    const navcore::Map_point here = m_Sources.position ? m_Sources.position() : navcore::Map_point{};
    if (here.x == 0 || here.y == 0) return 0;
    const navcore::Geo_point g = navcore::map_point_to_geo(here.x, here.y);
    return navcore::point_box_distance(g.lon, g.lat, navcore::map_rect_to_geo_bbox(box.min_x, box.min_y, box.max_x, box.max_y));
}

void CAddrSrchMapBrowseState::placeOnResult(bool highlight) {
    CAddrSrchMapDrawer& d = *drawer();
    ResultPlace place;
    if (!m_Sources.place || !m_Sources.place(m_Object, m_Item, place)) return;
    if (highlight) m_View->highlight(place.objectPaths);
    float scale = kCloseScale;
    if (m_Item != navcore::invalid_obj_id) {
        if (highlight) {
            d.setHousesAvailable(false);
            m_View->highlight(place.itemPaths);
            d.setDistance(distanceToBox(place.box));
        }
    } else {
        if (highlight) d.setHousesAvailable(place.hasItems);
        scale = kFitMargin * m_View->fitScale(place.box);
        if (scale < kMinObjectScale) scale = kMinObjectScale;
    }
    m_Scale = scale;
    // An empty box has no place to show: the view stays where it is.
    if (emptyBox(place.box)) return;
    const navcore::Map_point centre{int32_t((int64_t(place.box.min_x) + place.box.max_x) / 2),
                                    int32_t((int64_t(place.box.min_y) + place.box.max_y) / 2)};
    d.setMarkerFromMapPoint(centre);
    m_View->setCenter(centre);
    m_View->setScale(scale);
}

void CAddrSrchMapBrowseState::showMapPanels(bool show, bool repaint) {
    CFrameFSM* machine = owner();
    if (!machine) return;
    for (const char* key : {kScalerMachine, kContextMenuMachine})
        if (const CClassInfo* record = findClass(key))
            machine->postEvent(CRefPtr<CEvent>(new CShowFrameEvent(record, show, repaint)));
}

void CAddrSrchMapBrowseState::startWaiting() {
    drawer()->setBusy(true);
    m_bWaiting = true;
    if (m_View->mapOpen() && !m_View->zooming() && !m_View->dragging()) m_View->requestRender();
}

void CAddrSrchMapBrowseState::enter(CRefPtr<CEvent>& event) {
    if (!findView()) return;
    CAddrSrchMapDrawer& d = *drawer();
    takeView();
    CAddressListSource* source = CAddressList::instance().source();
    const CString title = source ? source->title() : CString();
    if (auto* shown = queryAs<CAddrSrchShowOnMapEvent>(event.get())) {
        const CString detail = joined({shown->m_Item.label, shown->m_Item.text});
        d.setFirstLine(title);
        d.setSecondLine(detail);
        setTargetTexts(title, detail);
        m_Object = shown->m_Item.id;
        m_Item = navcore::invalid_obj_id;
        d.setDistance(shown->m_Item.sortKey);
    } else if (auto* house = queryAs<CHousesOnMapEvent>(event.get())) {
        d.setHousesAvailable(false);
        m_Object = house->m_Street;
        m_Item = house->m_House.id;
        const CString first = joined({title, house->m_House.label});
        const CString detail =
            joined(m_Sources.ancestorNames ? m_Sources.ancestorNames(m_Object) : std::vector<CString>());
        d.setFirstLine(first);
        d.setSecondLine(detail);
        setTargetTexts(first, detail);
    } else if (queryAs<CSettingsBackEvent>(event.get())) {
        d.setFirstLine(title);
        CRouterMain* router = m_Sources.router ? m_Sources.router() : nullptr;
        if (router) router->setDestinationName(title);
    } else if (auto* typed = queryAs<CAddrSrchCoordFoundEvent>(event.get())) {
        CString first;
        first.format("%f %f", double(typed->m_Lat), double(typed->m_Lon));
        d.setSecondLine(CString());
        d.setFirstLine(first);
        // A typed point has no name of its own: the texts of an earlier
        // result must not name it.
        setTargetTexts(first, CString());
        d.setHousesAvailable(false);
        m_Scale = kCloseScale;
        d.setDistance(distanceToPoint(double(typed->m_Lat) * kDegree, double(typed->m_Lon) * kDegree));
        const navcore::Map_point point = CMapDataset::degreesToMap(typed->m_Lat, typed->m_Lon);
        d.setMarkerFromMapPoint(point);
        m_View->setCenter(point);
        m_View->setScale(kCloseScale);
        m_Object = m_Item = navcore::invalid_obj_id;
    }
    if (m_Object != navcore::invalid_obj_id) placeOnResult(true);
    if (event) {
        m_View->setHeading(0);
        startWaiting();
        const GeoDegrees at = d.markerPosition();
        platform::log_printf("address search: showing %.6f %.6f at 1:%.0f", at.lat, at.lon, double(m_Scale));
    } else {
        showMapPanels(true, true);
        d.showMarker(true);
    }
    d.startTimer();
}

void CAddrSrchMapBrowseState::leave(CRefPtr<CEvent>& event) {
    const bool back = queryAs<CSettingsBackEvent>(event.get()) != nullptr;
    showMapPanels(false, !back);
    CAddrSrchMapDrawer* d = drawer();
    if (d) d->stopTimer();
    if (!m_View || !d) return;
    releaseView(true);
    // Suspending gave the view back but kept the highlights for resuming.
    m_View->clearHighlights();
    m_bWaiting = false;
    m_Pressed = -1;
    if (back) {
        m_View->restoreMapScreenPlace();
        if (m_View->mapOpen() && !m_View->zooming() && !m_View->dragging()) m_View->requestRender();
    }
}

void CAddrSrchMapBrowseState::onReenter(CRefPtr<CEvent>& event) {
    if (queryAs<CSuspendRootActivityEvent>(event.get())) {
        if (CAddrSrchMapDrawer* d = drawer()) d->suspendTimer();
        if (m_View) releaseView(false);
        return;
    }
    if (!queryAs<CResumeRootActivityEvent>(event.get()) || m_bHolding || !findView()) return;
    CAddrSrchMapDrawer& d = *drawer();
    d.startTimer();
    takeView();
    // Typed coordinates have no object to come back to.
    if (m_Object == navcore::invalid_obj_id) return;
    placeOnResult(false);
    m_View->setHeading(0);
    startWaiting();
}

void CAddrSrchMapBrowseState::onMapViewEvent(int32_t code) {
    CAddrSrchMapDrawer* d = drawer();
    if (!d || !m_View || !m_bHolding) return;
    switch (code) {
        case CNavcoreDrawer::ZoomEnded:
        case CNavcoreDrawer::DragFinished:
            m_View->setAnchor({0.5f, 0.5f});
            d->showMarker(true);
            break;
        case CNavcoreDrawer::RenderShown:
            if (!m_bWaiting || !d->busy()) break;
            showMapPanels(true, true);
            d->setBusy(false);
            d->showMarker(true);
            m_bWaiting = false;
            postCursorEvent();
            break;
        case CNavcoreDrawer::ZoomStarted:
        case CNavcoreDrawer::DragStarted: {
            // Gestures pivot on the map between the panels.
            const CRectF area = d->region(CAddrSrchMapDrawer::mapArea);
            const CRectF r = m_View->rect();
            if (r.width > 0 && r.height > 0)
                m_View->setAnchor({(area.x + area.width / 2 - r.x) / r.width, (area.y + area.height / 2 - r.y) / r.height});
            d->showMarker(false);
            break;
        }
        default: break;
    }
}

void CAddrSrchMapBrowseState::postCursorEvent() {
    CAddrSrchMapDrawer* d = drawer();
    CFrameFSM* machine = owner();
    if (!d || !m_View || !machine) return;
    const CRectF r = d->markerRect();
    navcore::Map_point a, b;
    IMapViewProjection& p = m_View->projection();
    if (!p.screenToMap({r.x + r.width / 4, r.y + r.height / 4}, a) ||
        !p.screenToMap({r.x + r.width * 3 / 4, r.y + r.height * 3 / 4}, b))
        return;
    CCursorBox box;
    box.x = std::min(a.x, b.x);
    box.y = std::min(a.y, b.y);
    box.w = int32_t(std::llabs(int64_t(a.x) - b.x));
    box.h = int32_t(std::llabs(int64_t(a.y) - b.y));
    machine->postEvent(CRefPtr<CEvent>(new COnMapCursorEvent(box)));
}

void CAddrSrchMapBrowseState::pressBar(CAddrSrchMapDrawer& d, CPointF point) {
    CItemList& bar = d.bar();
    const int item = bar.hitTest(point);
    if (item < 0 || !bar.isItemEnabled(item) || item != bar.pressedIndex()) {
        bar.setPressed(-1, true);
        return;
    }
    bar.setPressed(-1, true);
    switch (item) {
        case CAddrSrchMapDrawer::back: postEvent(CRefPtr<CEvent>(new CSettingsBackEvent)); break;
        case CAddrSrchMapDrawer::toMap: {
            d.setBusy(true);
            request_full_redraw();
            m_bWaiting = true;
            if (m_View->mapOpen() && !m_View->zooming() && !m_View->dragging()) m_View->requestRender();
            CRefPtr<CToggleAutoSwitchMapEvent>& toggle = toggle_auto_switch_map_event();
            toggle->m_X = -1;
            toggle->m_Y = -1;
            toggle->m_bDrag = 0;
            postUnwindRoot(CRefPtr<CEvent>(toggle.get()));
            break;
        }
        case CAddrSrchMapDrawer::tips:
            // The screen beneath takes the marked point and closes the search.
            if (IPointTarget* target = route_to_link()[1].load()) {
                const GeoDegrees at = d.markerPosition();
                target->usePoint(RoutePoint{float(at.lat), float(at.lon)});
            }
            break;
        case CAddrSrchMapDrawer::addBookmark:
            if (IResultBookmarks* keeper = result_bookmarks()) keeper->addAndShow(d.markerPosition(), d.firstLine());
            break;
        default: break;
    }
}

bool CAddrSrchMapBrowseState::onMouse(int32_t kind, CPointF point) {
    CAddrSrchMapDrawer* d = drawer();
    if (!d || !m_View || !m_bHolding) return false;
    CRefPtr<CFrame> frame = getFrame();
    const int32_t region = d->hitRegion(point);
    if (kind == 1) {
        m_Pressed = region;
        if (frame) frame->captureInput();
        if (region == CAddrSrchMapDrawer::buttonBar) {
            d->refreshUseCell();
            d->bar().setPressed(d->bar().hitTest(point), true);
        }
        if (region == CAddrSrchMapDrawer::housesButton) d->setHousesPressed(true);
        if (region != CAddrSrchMapDrawer::none) return true;
        m_View->beginDrag(point);
        m_PressPoint = point;
        m_bMoved = false;
        return false;
    }
    if (!frame || !frame->isCapturing()) return false;
    if (kind == 3) {
        if (!m_bMoved && std::fabs(point.x - m_PressPoint.x) <= kTapSlop && std::fabs(point.y - m_PressPoint.y) <= kTapSlop)
            return false;
        m_bMoved = true;
        if (m_Pressed == CAddrSrchMapDrawer::none) m_View->onDrag(point);
        request_redraw(d->region(CAddrSrchMapDrawer::mapArea));
        return true;
    }
    if (kind != 2) return false;
    frame->releaseInput();
    CRefPtr<CHideEmergingMapPanelsEvent> hide = CHideEmergingMapPanelsEvent::shared();
    const float none[4] = {0, 0, -0.0f, -0.0f};
    CRefPtr<CRootFrame> root = frame->getRoot();
    hide->arm(root ? uint64_t(root->queue().now()) : 0, 0, 0, none, 0);
    postEvent(CRefPtr<CEvent>(hide.get()));
    switch (m_Pressed) {
        case CAddrSrchMapDrawer::marker: d->moveMarkerTo(point, true); break;
        case CAddrSrchMapDrawer::buttonBar: pressBar(*d, point); break;
        case CAddrSrchMapDrawer::housesButton: {
            CRefPtr<CHousesRequestEvent> request = houses_request_event_instance();
            request->m_Street = m_Object;
            request->m_Text = CString();
            postEvent(CRefPtr<CEvent>(request.get()));
            d->setHousesPressed(false);
            break;
        }
        case CAddrSrchMapDrawer::none:
            if (m_View->dragging()) m_View->endDrag();
            if (!m_bMoved) {
                d->moveMarkerTo(point, true);
                postCursorEvent();
            }
            break;
        default: break;
    }
    m_Pressed = CAddrSrchMapDrawer::none;
    m_bMoved = false;
    return true;
}

}  // namespace zozodi
