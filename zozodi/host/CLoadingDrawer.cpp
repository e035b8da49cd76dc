#include "zozodi/host/CLoadingDrawer.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CLoadingDrawer, CDrawer, "zozodi.loading.drawer")

void CLoadingDrawer::draw(const CRectF&, CGraphContext&) {}

}  // namespace zozodi
