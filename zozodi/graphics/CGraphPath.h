#pragma once
// The counted path object of the drawing interface: a tagged path storage
// (tag 0 throughout) plus the shape builders screens use. Curves are kept
// as control points and flattened only when drawn.
#include "navcore/tagged_path_storage.h"
#include "zozodi/base/CObjectBase.h"
#include "zozodi/graphics/CRectF.h"

namespace zozodi {

class CGraphPath : public CObjectBase {
public:
    CGraphPath() = default;

    virtual void clear();
    // Empties the path and starts a new sub-path list.
    virtual void beginPath();
    // Closes the current sub-path; nothing when no vertex precedes.
    virtual void closePath();
    virtual void moveTo(float x, float y);
    virtual void lineTo(float x, float y);
    virtual void quadTo(float cx, float cy, float x, float y);
    virtual void curveTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
    // Circular arc from `start` to `end` (radians from +x towards +y, i.e.
    // clockwise on a y-down screen, or anticlockwise with the flag). It joins
    // the current sub-path with a line to its start point.
    virtual void arc(float cx, float cy, float radius, float start, float end, bool anticlockwise);
    // The ellipse inscribed in the rectangle, as one open arc.
    virtual void addEllipse(const CRectF& r);
    // The rectangle's outline, returning to its start but not closed.
    virtual void addRect(const CRectF& r);
    // Corner radius = min(width, height) * radiusFraction; the Bezier control
    // points sit radius * controlFraction from the corner.
    virtual void addRoundedRect(const CRectF& r, float radiusFraction, float controlFraction);

    navcore::Tagged_path_storage& storage() { return m_Storage; }
    const navcore::Tagged_path_storage& storage() const { return m_Storage; }

private:
    navcore::Tagged_path_storage m_Storage;
};

}  // namespace zozodi
