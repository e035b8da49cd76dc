/*
 * Runs the route screen's two menu states on a shared press-and-release handler. CRouteMenuState
 * captures input on a press and presses the button or bar item under it. On release it clears the
 * pressed look and calls the state's act with the zone and bar item under the release.
 * CRouteGeneralState publishes itself as the route point target while its screen is active, and
 * adds points that arrive as events. CRouteAddPointState shows the add-point menu once per
 * showing, pausing GPS position dispatch and pushing its title, and undoes both when suspended or
 * left.
 */
#include "zozodi/routescreens/RouteMenuStates.h"

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/framework/ScreenRoots.h"
#include "zozodi/mapscreen/PauseGpsDispatch.h"
#include "zozodi/route/RouteOfPoints.h"
#include "zozodi/routescreens/CRouteMenuDrawer.h"
#include "zozodi/routescreens/RoutePointAdding.h"
#include "zozodi/routescreens/RouteScreenEvents.h"
#include "zozodi/routescreens/RouteSettingsEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CRouteGeneralState, CFrameState, "zozodi.frame.state.route.general")
ZOZODI_REGISTER_CLASS(CRouteAddPointState, CFrameState, "zozodi.frame.state.route.addpoint")

void publish_route_point_target(IPointTarget* target) { route_to_link()[1].store(target); }

// Slot 1 of route_to_link holds the current target; this stores null whoever published it, unlike
// the destructor's conditional clear.
void clear_route_point_target() { route_to_link()[1].store(nullptr); }

// ---------------------------------------------------------------- shared

CRouteMenuDrawer* CRouteMenuState::menuDrawer() const {
    CRefPtr<CDrawer> own = getStateDrawer();
    // The result is null when the state's drawer is not a route menu drawer, and onMouse then
    // ignores the input.
    return dynamic_cast<CRouteMenuDrawer*>(own.get());
}

bool CRouteMenuState::onMouse(int32_t kind, CPointF point) {
    CRouteMenuDrawer* d = menuDrawer();
    CRefPtr<CFrame> frame = getFrame();
    if (!d || !frame || !d->laidOut()) return false;
    if (kind == 1) {
        // Every press captures input, even outside any zone, so the release comes back here.
        frame->captureInput();
        m_PressZone = d->zoneAt(point);
        // Buttons are zones 0 to buttonCount-1, and the bar has a zone of its own.
        if (m_PressZone >= 0 && m_PressZone < d->buttonCount())
            d->pressButton(m_PressZone);
        else if (m_PressZone == d->barZone())
            d->bar().setPressed(d->bar().hitTest(point), false);
        return true;
    }
    // Only a release that finds the capture taken at the press is handled.
    if (kind != 2 || !frame->isCapturing()) return false;
    frame->releaseInput();
    const int32_t zone = d->zoneAt(point);
    // Pressed looks are cleared whatever lies under the release.
    if (d->pressedButton() != -1) d->pressButton(-1);
    // barItem stays -1 unless the release lands on the bar.
    const int32_t barItem = zone == d->barZone() ? d->bar().hitTest(point) : -1;
    if (d->bar().pressedIndex() != -1) d->bar().setPressed(-1, true);
    // A release acts by what lies under it; disabled and hidden buttons
    // are no zone.
    if (zone != -1) act(*d, zone, barItem);
    m_PressZone = -1;
    return true;
}

// ---------------------------------------------------------------- route menu

CRouteGeneralState::~CRouteGeneralState() {
    IPointTarget* self = this;
    // Clears the slot only if it still holds this state, so a target published later by another
    // state survives.
    route_to_link()[1].compare_exchange_strong(self, nullptr);
}

void CRouteGeneralState::enter(CRefPtr<CEvent>& event) {
    CObject* e = event.get();
    // On entry only a deactivation or a new coordinate is acted on, in the same way as in
    // onReenter.
    if (queryAs<CDeactivateRootEvent>(e) || queryAs<CRouteCoordinateNewEvent>(e)) onReenter(event);
}

void CRouteGeneralState::onReenter(CRefPtr<CEvent>& event) {
    CObject* e = event.get();
    if (queryAs<CActivateRootEvent>(e)) {
        // Activation publishes the target, pauses GPS dispatch, shows tab 0 and pushes the title;
        // deactivation undoes each step except the tab.
        publish_route_point_target(this);
        post_pause_dispatch_gps_pos(true);
        postEvent(CRefPtr<CEvent>(new CRouteTabShowEvent(0)));
        push_screen_title(CString("T_ID_ROUTE"));
    } else if (queryAs<CDeactivateRootEvent>(e)) {
        clear_route_point_target();
        post_pause_dispatch_gps_pos(false);
        pop_screen_title();
    } else if (auto* added = queryAs<CRouteCoordinateNewEvent>(e)) {
        // An unset point, such as from the event without a point, only triggers a redraw.
        if (isRoutePointSet(added->m_Point)) add_route_point(added->m_Point, -1);
        request_full_redraw();
    }
}

void CRouteGeneralState::usePoint(RoutePoint point) {
    add_route_point(point, -1);
    // The point is added before leaving the screen with a settings-back event.
    postLeaveRoot(CRefPtr<CEvent>(new CSettingsBackEvent));
}

void CRouteGeneralState::act(CRouteMenuDrawer& d, int32_t zone, int32_t barItem) {
    switch (zone) {
        case CRouteGeneralDrawer::remove:
            removeRoute();
            // Only the remove button and the info area are redrawn.
            request_redraw(d.button(CRouteGeneralDrawer::remove).getRect());
            request_redraw(d.infoRect());
            break;
        case CRouteGeneralDrawer::onMap:
            postEvent(CRefPtr<CEvent>(new CRouteShowOnMapEvent(CRouteShowOnMapEvent::withCursor)));
            break;
        case CRouteGeneralDrawer::routeTo: postEvent(CRefPtr<CEvent>(new CRouteAddPointEvent)); break;
        case CRouteGeneralDrawer::plan:
            postEvent(CRefPtr<CEvent>(new CRouteShowOnMapEvent(CRouteShowOnMapEvent::routePlan)));
            break;
        default:
            if (zone != d.barZone()) break;
            // Back leaves this screen, and to-map unwinds to the map.
            if (barItem == CRouteGeneralDrawer::barBack) postLeaveRoot(CRefPtr<CEvent>());
            if (barItem == CRouteGeneralDrawer::barToMap) postUnwindRoot(CRefPtr<CEvent>());
            // The settings screen opens on the route settings page (by name:
            // the settings screens build on this library, not the reverse).
            if (barItem == CRouteGeneralDrawer::barSettings)
                postEnterRoot(findClass("zozodi.root.settings.main"), CRefPtr<CEvent>(new CRouteSettingsEvent));
            break;
    }
}

// ---------------------------------------------------------------- add-point menu

void CRouteAddPointState::onReenter(CRefPtr<CEvent>& event) {
    CObject* e = event.get();
    if (queryAs<CActivateRootEvent>(e) || queryAs<CSettingsBackEvent>(e) || queryAs<CRouteAddPointEvent>(e) ||
        queryAs<CResumeRootActivityEvent>(e)) {
        // Guards against a second showing: an activation followed by a resume pushes the title and
        // pauses dispatch only once.
        if (m_bShown) return;
        m_bShown = true;
        post_pause_dispatch_gps_pos(true);
        push_screen_title(CString("T_ID_ROUTE_TO"));
    } else if (queryAs<CSuspendRootActivityEvent>(e) || queryAs<CDeactivateRootEvent>(e)) {
        // leave checks the event's type to decide whether to resume GPS dispatch.
        leave(event);
    } else if (queryAs<CRouteCoordinateEvent>(e)) {
        open_coordinate_input();
    }
}

void CRouteAddPointState::leave(CRefPtr<CEvent>& event) {
    // A second leave without a showing in between does nothing.
    if (!m_bShown) return;
    m_bShown = false;
    // The other pages of the screen use the map too: the position goes on
    // moving it only once the screen is suspended or left.
    CObject* e = event.get();
    // A leave for any other event pops the title but keeps dispatch paused.
    if (!e || queryAs<CSuspendRootActivityEvent>(e) || queryAs<CDeactivateRootEvent>(e))
        post_pause_dispatch_gps_pos(false);
    pop_screen_title();
}

void CRouteAddPointState::act(CRouteMenuDrawer& d, int32_t zone, int32_t barItem) {
    switch (zone) {
        case CRouteAddPointDrawer::search:
            // Search opens the address search screen with no event.
            postEnterRoot(&CAddressSearchRoot::classInfo(), CRefPtr<CEvent>());
            break;
        case CRouteAddPointDrawer::onMap:
            postEvent(CRefPtr<CEvent>(new CRouteShowOnMapEvent(CRouteShowOnMapEvent::pickPoint)));
            break;
        case CRouteAddPointDrawer::coordinate: postEvent(CRefPtr<CEvent>(new CRouteCoordinateEvent)); break;
        default:
            if (zone != d.barZone()) break;
            // Back posts a settings-back event rather than leaving the screen.
            if (barItem == CRouteAddPointDrawer::barBack) postEvent(CRefPtr<CEvent>(new CSettingsBackEvent));
            if (barItem == CRouteAddPointDrawer::barToMap) postUnwindRoot(CRefPtr<CEvent>());
            break;
    }
}

}  // namespace zozodi
