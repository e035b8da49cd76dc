#include "zozodi/host/CMapPropertiesDrawer.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CMapPropertiesDrawer, CDrawer, "zozodi.map_properties.drawer")

void CMapPropertiesDrawer::draw(const CRectF&, CGraphContext&) {}

}  // namespace zozodi
