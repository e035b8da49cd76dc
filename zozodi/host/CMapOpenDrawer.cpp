#include "zozodi/host/CMapOpenDrawer.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CMapOpenDrawer, CDrawer, "zozodi.map_open.drawer")

void CMapOpenDrawer::draw(const CRectF&, CGraphContext&) {}

void CMapOpenDrawer::setMaps(const CMapList& maps) { m_Maps = maps; }

}  // namespace zozodi
