#pragma once
// "zozodi.optionalmapdrawer": the abstract base of the layers drawn over the
// map (the GPS pointer and the like). The map drawer keeps a counted
// reference to each one added to it and, after every finished render, asks
// each visible one to draw into the image about to be shown, on "Renderer",
// with the graph context of that render target. An overlay therefore moves
// only with the rendered map image.
//
// The visible flag may be changed from any thread; the map drawer reads it
// before each draw.
#include <atomic>

#include "zozodi/framework/CObject.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

class CNavcoreDrawer;

class COptionalMapDrawer : public virtual CObject {
    ZOZODI_CLASS(COptionalMapDrawer)
public:
    // Draws into the just-finished render target (its context's millimetres
    // are the view's).
    virtual void draw(CNavcoreDrawer& drawer, CGraphContext& target) = 0;

    bool isVisible() const { return m_bVisible.load(); }
    void setVisible(bool visible) { m_bVisible.store(visible); }

protected:
    std::atomic<bool> m_bVisible{true};
};

}  // namespace zozodi
