/*
 * Applies one context-menu row to a list of route points in place. edit_route_menu handles a list
 * that is already a route (two or more points), and edit_no_route_menu handles one with no point
 * or a lone point. Each reports whether it changed the list, so the caller knows whether to hand
 * the list back as the new route.
 */
#include "zozodi/routescreens/ContextMenuEdits.h"

#include "zozodi/route/RoutePointGeometry.h"

namespace zozodi {

bool edit_route_menu(RoutePointArray& points, int row, RoutePoint place) {
    const size_t count = points.size();
    // A list of fewer than two points means the caller's copy no longer matches this menu, so
    // nothing is edited.
    if (count < 2) return false;
    switch (row) {
    case kRouteMenuFrom:
        points[0] = place;
        return true;
    case kRouteMenuTo:
        points[count - 1] = place;
        return true;
    case kRouteMenuAdd: {
        // With exactly two points, at is 1 and the place goes between start and finish; with three
        // or more, insertPosition chooses the slot.
        const int at = count < 3 ? int(count) - 1 : insertPosition(points, place);
        // insertRoutePoint reports failure as a negative index, and that becomes false.
        return insertRoutePoint(points, at, place) >= 0;
    }
    default:
        return false;
    }
}

NoRouteEdit edit_no_route_menu(RoutePointArray& points, int row, RoutePoint place, bool& hasStart,
                               const std::function<RoutePoint()>& position) {
    if (row != kRouteMenuFrom && row != kRouteMenuTo) return NoRouteEdit::none;
    // Two or more points means a route appeared since the menu was chosen, so the list is left as
    // it is.
    if (points.size() > 1) return NoRouteEdit::stale;
    if (row == kRouteMenuFrom) {
        if (points.size() == 0) {
            points.pushBack(place);
            hasStart = true;
        } else if (hasStart) {
            points[0] = place;
        } else {
            // A lone destination D gets the place inserted before it, which gives [place, D].
            insertRoutePoint(points, 0, place);
        }
        return NoRouteEdit::edited;
    }
    // Route to on an empty list uses the current position as the start, so the result is
    // [position, place] and hasStart becomes true.
    if (points.size() == 0) {
        points.pushBack(position());
        hasStart = true;
    }
    // With a lone start S the result is [S, place]; a lone destination is replaced by the place
    // and the list stays one point.
    if (hasStart)
        points.pushBack(place);
    else
        points[0] = place;
    return NoRouteEdit::edited;
}

}  // namespace zozodi
