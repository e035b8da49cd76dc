/*
 * Each route point is turned from latitude and longitude into map units, projected to the screen,
 * and skipped when it falls outside the view box. The rest get a flag coloured by their index. The
 * second overload takes the plan and the start flag from the routing controller.
 */
#include "zozodi/mapscreen/RouteFlags.h"

#include "zozodi/framework/BrightnessRule.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/mapscreen/MapViewProjection.h"
#include "zozodi/route/CRouterMain.h"
#include "zozodi/route/RouteController.h"

namespace zozodi {
namespace {

void drawFlag(CGraphContext& gc, CPointF at, const ColorF& color) {
    // The white dot at the foot is filled first, so the pole and the pennant paint over it.
    gc.setFillColor(1, 1, 1, 1);
    gc.beginPath();
    gc.addEllipse({at.x - 0.5f, at.y - 0.5f, 1, 1});
    gc.drawCurrentPath(kDrawFill);
    gc.setLineWidth(0.5f);
    gc.setStrokeColor(1, 1, 1, 1);
    gc.setFillColor(color.r, color.g, color.b, color.a);
    // The fill closes the pennant; the stroke runs along the pole and the
    // pennant's two free edges.
    gc.moveTo(at.x, at.y);
    gc.lineTo(at.x, at.y - 10);
    gc.lineTo(at.x + 5, at.y - 7.5f);
    gc.lineTo(at.x, at.y - 5);
    gc.drawCurrentPath(kDrawFillStroke);
}

}  // namespace

void draw_route_flags(const RoutePoint* points, size_t count, const CRectF& view, CGraphContext& gc,
                      IMapViewProjection& projection, bool hasStart) {
    if (!points || count == 0) return;
    const CPointF size = projection.viewSizeMm();
    const float left = view.x;
    // The visible box sits at the view's bottom-left. Example: a view 100 tall with a projection
    // 80 tall gives top = view.y + 20.
    const float top = view.y + view.height - size.y;
    for (size_t i = 0; i < count; ++i) {
        CPointF s;
        // Points whose projection fails are skipped without drawing anything.
        if (!projection.mapToScreen(CMapDataset::degreesToMap(points[i].lat, points[i].lon), s)) continue;
        if (!(s.x >= left && s.x < left + size.x && s.y > top && s.y < top + size.y)) continue;
        ColorF color{1, 0, 0, 1};
        // With one point, i is both first and last, and the first test wins: black when there is
        // no start, green when there is.
        if (i == 0)
            color = count == 1 && !hasStart ? ColorF{0, 0, 0, 1} : ColorF{0, 1, 0, 1};
        else if (i == count - 1)
            color = {0, 0, 0, 1};
        drawFlag(gc, s, color);
    }
}

void draw_route_flags(const CRectF& view, CGraphContext& gc, IMapViewProjection& projection) {
    CRouterMain& controller = routeController();
    const CRoutePlan plan = controller.routePlan();
    draw_route_flags(plan.points.begin(), plan.points.size(), view, gc, projection, controller.hasStart());
}

}  // namespace zozodi
