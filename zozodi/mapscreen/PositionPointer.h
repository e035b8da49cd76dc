#pragma once
// The vehicle pointer over the map and the geometric helpers it and the
// manoeuvre icons share. The pointer is an arrow along the heading while
// the vehicle moves (the engine host's latest fix at 1 m/s or more) and a
// dot while it stands; in the 3D view both are laid on the tilted map.
//
// Headings are compass radians (0 north, clockwise); on the screen, whose y
// points down, a positive angle turns clockwise.
#include <cstdint>

#include "navcore/geo_math.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

class IMapViewProjection;
class MapSettings;

// `point` turned by `angle` about `centre` (single-precision offsets,
// double-precision trigonometry); an angle of exactly 0 gives the point
// unchanged, bit for bit.
void rotate_point(CPointF& out, CPointF point, float angle, CPointF centre);
// The map point `distance` map units from `point` in the map-space
// direction `angle` (radians); each offset is truncated toward zero. A
// result beyond 32 bits stops at the limit.
void polar_offset(navcore::Map_point& out, navcore::Map_point point, float angle, int32_t distance);

// The angle a heading is drawn at over the map: in 2D less the map's
// rotation (the map settings' mode angle), in 3D as it is.
float pointer_angle(float heading, bool is3D, MapSettings& settings);

// The engine host's latest fix at 1 m/s or faster.
bool vehicle_moving();

// Add the pointer to the context's current path; they draw nothing.
// 2D: the arrow (tip at the top of the rectangle at heading 0) when moving
// or forced, else the dot inscribed in the rectangle shrunk by 0.15 of its
// width on every side.
void draw_pointer_2d(const CRectF& rect, float heading, CGraphContext& gc, bool forceArrow);
// 3D: the dot flattened by the cosine of the perspective angle, resting on
// the rectangle's bottom edge; the arrow built in map units from the map
// point under the middle of the rectangle's bottom edge and projected back,
// so that it lies on the tilted map. Without a view that converts, the 2D
// arrow stands in for it.
void draw_pointer_3d(const CRectF& rect, float heading, CGraphContext& gc, IMapViewProjection* view);
// The pointer of the current view mode (never a forced arrow), filled and
// stroked with the colours and line width the caller set.
void draw_position_pointer(const CRectF& rect, float heading, CGraphContext& gc, IMapViewProjection* view);

}  // namespace zozodi
