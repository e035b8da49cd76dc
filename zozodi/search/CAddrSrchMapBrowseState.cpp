/*
 * Runs the map page that shows one address search result. enter takes the view and reads which
 * event opened the page: a listed object, a house of a street, a return from settings or typed
 * coordinates. It writes the drawer's two lines and the router's destination texts and, for an
 * object, calls placeOnResult to highlight and centre it. onReenter gives the view back when the
 * root is suspended and takes it again on resume, placing the result without new highlights. Bar
 * and region handlers send the marked point on, keep a bookmark or post a houses request for the
 * shown street.
 */
#include "zozodi/search/CAddrSrchMapBrowseState.h"

#include <cmath>
#include <cstdlib>

#include "platform/log.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CHideEmergingMapPanelsEvent.h"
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

// Radians per degree; typed coordinates are converted with it before distanceToPoint.
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// Joins the non-empty parts with ", ": {"A", "", "B"} gives "A, B", and all empty parts give an
// empty string.
CString joined(const std::vector<CString>& parts) {
    CString out;
    for (const CString& p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out += ", ";
        out += p;
    }
    return out;
}

// A box whose minimum passes its maximum on either axis counts as empty.
bool emptyBox(const navcore::Map_rect& box) { return box.min_x > box.max_x || box.min_y > box.max_y; }

}  // namespace

CAddrSrchMapDrawer* CAddrSrchMapBrowseState::drawer() const {
    // Null when the state's drawer is not a CAddrSrchMapDrawer.
    return queryAs<CAddrSrchMapDrawer>(getStateDrawer().get());
}

MapBrowseDrawer* CAddrSrchMapBrowseState::browseDrawer() const { return drawer(); }

void CAddrSrchMapBrowseState::setTargetTexts(const CString& name, const CString& detail) {
    // Without a router source or a router the texts are not set.
    CRouterMain* router = m_Sources.router ? m_Sources.router() : nullptr;
    if (!router) return;
    router->setDestinationName(name);
    router->setDestinationDetail(detail);
}

double CAddrSrchMapBrowseState::distanceToBox(const navcore::Map_rect& box) const {
    const navcore::Map_point here = m_Sources.position ? m_Sources.position() : navcore::Map_point{};
    // A position with x or y at 0 counts as unknown, and the distance is 0.
    if (here.x == 0 || here.y == 0) return 0;
    const navcore::Geo_point g = navcore::map_point_to_geo(here.x, here.y);
    return navcore::point_box_distance(g.lon, g.lat, navcore::map_rect_to_geo_bbox(box.min_x, box.min_y, box.max_x, box.max_y));
}

void CAddrSrchMapBrowseState::placeOnResult(bool highlight) {
    CAddrSrchMapDrawer& d = *drawer();
    ResultPlace place;
    if (!m_Sources.place || !m_Sources.place(m_Object, m_Item, place)) return;
    // The object's paths are highlighted first, then a house's own paths on top.
    if (highlight) m_View->highlight(place.objectPaths);
    float scale = kCloseScale;
    if (m_Item != navcore::invalid_obj_id) {
        if (highlight) {
            d.setHousesAvailable(false);
            m_View->highlight(place.itemPaths);
            d.setDistance(distanceToBox(place.box));
        }
    } else {
        // Houses are offered per place.hasItems only when highlighting; otherwise the drawer's
        // flag stays.
        if (highlight) d.setHousesAvailable(place.hasItems);
        scale = kFitMargin * m_View->fitScale(place.box);
        if (scale < kMinObjectScale) scale = kMinObjectScale;
    }
    m_Scale = scale;
    // An empty box has no place to show: the view stays where it is.
    if (emptyBox(place.box)) return;
    // The sum is taken in 64 bits: 2,000,000,000 plus 2,100,000,000 passes the 32-bit range, and
    // half of it, 2,050,000,000, fits again.
    const navcore::Map_point centre{int32_t((int64_t(place.box.min_x) + place.box.max_x) / 2),
                                    int32_t((int64_t(place.box.min_y) + place.box.max_y) / 2)};
    centreOn(centre, scale, true);
}

void CAddrSrchMapBrowseState::enter(CRefPtr<CEvent>& event) {
    // Without a view the page does nothing, and the drawer is not touched.
    if (!findView()) return;
    CAddrSrchMapDrawer& d = *drawer();
    takeView();
    CAddressListSource* source = CAddressList::instance().source();
    const CString title = source ? source->title() : CString();
    if (auto* shown = queryAs<CAddrSrchShowOnMapEvent>(event.get())) {
        // A listed object: its label and text form the second line, its sort key is shown as the
        // distance, and no house is meant.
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
        // A house: the first line is the list's title with the house label, the second the names
        // of the street's ancestors.
        const CString first = joined({title, house->m_House.label});
        const CString detail =
            joined(m_Sources.ancestorNames ? m_Sources.ancestorNames(m_Object) : std::vector<CString>());
        d.setFirstLine(first);
        d.setSecondLine(detail);
        setTargetTexts(first, detail);
    } else if (queryAs<CSettingsBackEvent>(event.get())) {
        // Back from settings only the first line and the router's name are refreshed; m_Object
        // keeps the earlier result, which is placed again below.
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
        centreOn(point, kCloseScale, true);
        // Clearing both ids keeps placeOnResult from moving the view away from the typed point.
        m_Object = m_Item = navcore::invalid_obj_id;
    }
    // Each enter with an object highlights it again.
    if (m_Object != navcore::invalid_obj_id) placeOnResult(true);
    // Entered by an event, the map turns north and waits; with no event the panels and the marker
    // show at once.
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

void CAddrSrchMapBrowseState::onReenter(CRefPtr<CEvent>& event) {
    // On suspend the timer stops and a held view is given back.
    if (queryAs<CSuspendRootActivityEvent>(event.get())) {
        if (CAddrSrchMapDrawer* d = drawer()) d->suspendTimer();
        if (m_View) releaseView(false);
        return;
    }
    // Resume acts only when the view is not already held and can be found, so a second resume does
    // not take it twice.
    if (!queryAs<CResumeRootActivityEvent>(event.get()) || holdsView() || !findView()) return;
    CAddrSrchMapDrawer& d = *drawer();
    d.startTimer();
    takeView();
    // Typed coordinates have no object to come back to.
    if (m_Object == navcore::invalid_obj_id) return;
    placeOnResult(false);
    m_View->setHeading(0);
    // As in enter, the map turns north and waits after the result is placed.
    startWaiting();
}

void CAddrSrchMapBrowseState::onBarItem(int32_t item) {
    CAddrSrchMapDrawer* d = drawer();
    if (!d) return;
    switch (item) {
        case CAddrSrchMapDrawer::tips:
            // The screen beneath takes the marked point and closes the search.
            if (IPointTarget* target = route_to_link()[1].load()) {
                const GeoDegrees at = d->markerPosition();
                target->usePoint(RoutePoint{float(at.lat), float(at.lon)});
            }
            break;
        case CAddrSrchMapDrawer::addBookmark:
            // The bookmark takes the marker's position and the first line as its name, only when a
            // bookmark keeper exists.
            if (IResultBookmarks* keeper = result_bookmarks()) keeper->addAndShow(d->markerPosition(), d->firstLine());
            break;
        default: break;
    }
}

// Posts the shared hide-panels event stamped with the root queue's current time, or 0 without a
// root.
void CAddrSrchMapBrowseState::onRelease() {
    CRefPtr<CFrame> frame = getFrame();
    CRefPtr<CHideEmergingMapPanelsEvent> hide = CHideEmergingMapPanelsEvent::shared();
    const float none[4] = {0, 0, -0.0f, -0.0f};
    CRefPtr<CRootFrame> root = frame ? frame->getRoot() : CRefPtr<CRootFrame>();
    hide->arm(root ? uint64_t(root->queue().now()) : 0, 0, 0, none, 0);
    postEvent(CRefPtr<CEvent>(hide.get()));
}

void CAddrSrchMapBrowseState::onPressRegion(int32_t region) {
    // Only the Houses button shows a pressed state.
    if (region == CAddrSrchMapDrawer::housesButton) drawer()->setHousesPressed(true);
}

void CAddrSrchMapBrowseState::onReleaseRegion(int32_t region, CPointF) {
    // Releasing Houses asks for the houses of the shown street with an empty filter text, then
    // clears the pressed look.
    if (region != CAddrSrchMapDrawer::housesButton) return;
    CRefPtr<CHousesRequestEvent> request = houses_request_event_instance();
    request->m_Street = m_Object;
    request->m_Text = CString();
    postEvent(CRefPtr<CEvent>(request.get()));
    drawer()->setHousesPressed(false);
}

}  // namespace zozodi
