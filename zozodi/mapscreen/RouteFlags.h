#pragma once
// Small flags at the route points the map view shows: the first green (a
// start), the last black (the destination), the others red (via points),
// each with a white dot at its foot. A plan of one point is a destination,
// black, unless the routing controller holds it as a start.
#include <cstddef>

#include "zozodi/graphics/CGraphContext.h"
#include "zozodi/route/CRoutePlan.h"

namespace zozodi {

class IMapViewProjection;

// `view` is the map's rectangle in the context's units; a point is drawn
// when it lies in the view's visible box: its left edge included, its right,
// top and bottom edges not. Flag sizes are in the context's units.
void draw_route_flags(const RoutePoint* points, size_t count, const CRectF& view, CGraphContext& gc,
                      IMapViewProjection& projection, bool hasStart);
// The routing controller's plan and start flag.
void draw_route_flags(const CRectF& view, CGraphContext& gc, IMapViewProjection& projection);

}  // namespace zozodi
