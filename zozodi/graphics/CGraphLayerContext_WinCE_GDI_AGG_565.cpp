/*
 * Forwards copy and blend requests to the shared layer transfer routines, with this opaque layer's
 * context as the target; a null layer is ignored.
 */
#include "zozodi/graphics/CGraphLayerContext_WinCE_GDI_AGG_565.h"

#include "zozodi/graphics/GraphLayerTransfer.h"

namespace zozodi {

void CGraphLayerContext_WinCE_GDI_AGG_565::copyLayer(CRefPtr<CGraphLayer> layer, CPointF dst, const CRectF& src) {
    if (layer) copyLayerInto(*this, *layer, dst, src);
}

void CGraphLayerContext_WinCE_GDI_AGG_565::blendLayer(CRefPtr<CGraphLayer> layer, CPointF dst, const CRectF& src) {
    if (layer) blendLayerInto(*this, *layer, dst, src);
}

}  // namespace zozodi
