#pragma once
// Where drawings over the map (the vehicle pointer, route flags, the GPS
// pointer) find their places: the map view's conversions between map units
// and the graph context's millimetres, its scale and its visible size.
#include "navcore/geo_math.h"
#include "zozodi/graphics/CPointF.h"

namespace zozodi {

class CRenderThreadProc;

class IMapViewProjection {
public:
    virtual ~IMapViewProjection() = default;
    // Both false, with `out` untouched, when the view cannot convert (no
    // renderer, no transform yet, a point beyond 32 bits).
    virtual bool mapToScreen(navcore::Map_point map, CPointF& out) = 0;
    virtual bool screenToMap(CPointF screen, navcore::Map_point& out) = 0;
    // The scale denominator N of 1:N.
    virtual float getScale() = 0;
    // The renderer's viewport in millimetres; (0, 0) without one.
    virtual CPointF viewSizeMm() = 0;
};

// The map view record's renderer, as its last transform update left it,
// through the pixels of the target being drawn.
class CRenderViewProjection : public IMapViewProjection {
public:
    explicit CRenderViewProjection(CRenderThreadProc& view) : m_View(view) {}
    bool mapToScreen(navcore::Map_point map, CPointF& out) override;
    bool screenToMap(CPointF screen, navcore::Map_point& out) override;
    float getScale() override;
    CPointF viewSizeMm() override;

private:
    CRenderThreadProc& m_View;
};

}  // namespace zozodi
