#pragma once
// "zozodi.drawer.loader": the splash picture of the start-up and of the
// closing program: a dark ground with a round emblem (a black disc with a
// white rim, two green blades and a white dot). It paints no text and takes
// no input.
#include "zozodi/framework/CDrawer.h"

namespace zozodi {

class CLoaderDrawer : public CDrawer {
    ZOZODI_CLASS(CLoaderDrawer)
public:
    void draw(const CRectF& rect, CGraphContext& gc) override;

    // The band the emblem sits in: the middle third of the first rectangle
    // drawn into that had an area; empty until then.
    const CRectF& box() const { return m_Box; }

private:
    CRectF m_Box;
};

// The emblem's square in a band: the band less 0.27 of its height on every
// side, then the largest square centred in what is left.
CRectF loader_emblem_square(const CRectF& box);

}  // namespace zozodi
