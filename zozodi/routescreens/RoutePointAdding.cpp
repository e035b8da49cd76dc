/*
 * Turns a new point into a new route and formats a plan's summary line. add_route_point copies the
 * routing controller's current plan through route_plan_points_or_empty, adds the current position
 * as a start when that copy is empty, inserts or appends the point, and hands the whole list to
 * routeOfPoints. route_info_line works on its own from a plan's name and length.
 */
#include "zozodi/routescreens/RoutePointAdding.h"

#include <cstdio>
#include <string>

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/ScreenRoots.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/route/CRouterMain.h"
#include "zozodi/route/RouteController.h"
#include "zozodi/route/RouteOfPoints.h"

namespace zozodi {

RoutePointArray route_plan_points_or_empty(const CRoutePlan& plan) {
    RoutePointArray points;
    if (plan.points.size() == 0) {
        resetRoutePoints(points, 4);
        return points;
    }
    assignRoutePoints(points, plan.points);
    return points;
}

void open_coordinate_input() { postEnterRoot(&CAddressSearchRoot::classInfo(), CRefPtr<CEvent>()); }

RoutePoint current_position_point() {
    // The position of the engine host the routing controller follows.
    const navcore::Map_point at = routeController().host().currentPosition();
    // A zero x or a zero y counts as no known position and gives the default point, so no position
    // is ever converted to degrees.
    if (at.x == 0 || at.y == 0) return {};
    const GeoDegrees geo = CMapDataset::mapToDegrees(at);
    return {float(geo.lat), float(geo.lon)};
}

void add_route_point(RoutePoint point, int index) {
    const CRoutePlan plan = currentRoutePlan();
    RoutePointArray points = route_plan_points_or_empty(plan);
    // Only an empty plan gets the position as a start; the new point then goes after it, because
    // the insert below needs a plan that already has points.
    if (plan.points.size() == 0) {
        const RoutePoint start = current_position_point();
        if (isRoutePointSet(start)) points.pushBack(start);
    }
    // With a plan of 3 points, index 1 puts the point between the first and the second, while
    // index 3 or -1 appends it as the new last point.
    if (plan.points.size() > 0 && index >= 0 && size_t(index) < points.size())
        insertRoutePoint(points, index, point);
    else
        points.pushBack(point);
    routeOfPoints(points);
}

CString route_info_line(const CRoutePlan& plan, const CString& meterText, const CString& kmText) {
    // A length of -1 means there is no length. Below 1000 the length is printed in whole metres,
    // so 850 gives ", 850 ". From 1000 on it is kilometres with one decimal, so 2500 gives ", 2.5
    // " before the point becomes a comma.
    if (plan.name.empty() || plan.length == -1) return CString();
    char buffer[64];
    if (plan.length < 1000)
        std::snprintf(buffer, sizeof buffer, ", %d ", int(plan.length));
    else
        std::snprintf(buffer, sizeof buffer, ", %.1f ", plan.length * 0.001);
    std::string line = plan.name.str() + buffer + (plan.length < 1000 ? meterText : kmText).str();
    // The decimal comma of the driver's display, whatever the C locale.
    for (char& c : line)
        if (c == '.') c = ',';
    return CString(line.c_str());
}

}  // namespace zozodi
