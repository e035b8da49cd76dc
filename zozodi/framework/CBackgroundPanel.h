#pragma once
// The caption bar: the strip at the top of a screen showing the shared
// caption path. Every caption bar shares one transparent layer into which
// the strip is rendered once; later draws only blend it. The layer is
// rebuilt when a bar of another size is laid out and re-rendered when the
// caption path or the colour scheme changed.
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

class CBackgroundPanel {
public:
    void setRect(const CRectF& rect);
    const CRectF& getRect() const { return m_Rect; }
    // Draws nothing when the layer cannot be made; tries again next time.
    void draw(CGraphContext& gc);

    // The shared layer (for tests and diagnostics); empty before the first
    // draw and after a change of size.
    static CRefPtr<CGraphLayer> sharedLayer();

private:
    CRectF m_Rect;
};

}  // namespace zozodi
