#pragma once
// Brings a layer's pixels into a 16-bit context: opaque layers are copied,
// transparent ones blended. Shared by the window context and the context of
// an opaque layer.
#include "zozodi/graphics/TAGG2GraphContext.h"

namespace zozodi {

// The source rectangle (mm) is mapped like a point; an empty one takes the
// whole layer. Its top-left lands on `dst` (mm); the clip box applies. On a
// turned target an opaque layer is taken as turned alike (the window's
// opaque layers are); transparent layers are never turned.
void copyLayerInto(TAGG2GraphContext565& target, CGraphLayer& layer, CPointF dst, const CRectF& src);
void blendLayerInto(TAGG2GraphContext565& target, CGraphLayer& layer, CPointF dst, const CRectF& src);

}  // namespace zozodi
