#pragma once
// "zozodi.map_open.drawer": the list page of the map-opening screen. It
// keeps its own copy of the catalogue's list.
#include <cstdint>

#include "zozodi/framework/CDrawer.h"
#include "zozodi/host/CMapList.h"

namespace zozodi {

class CMapOpenDrawer : public CDrawer {
    ZOZODI_CLASS(CMapOpenDrawer)
public:
    void draw(const CRectF& rect, CGraphContext& gc) override;

    void setMaps(const CMapList& maps);
    CMapList& maps() { return m_Maps; }
    void setFirstRun(bool firstRun) { m_bFirstRun = firstRun ? 1 : 0; }
    bool firstRun() const { return m_bFirstRun != 0; }

private:
    CMapList m_Maps;
    uint8_t m_bFirstRun = 1;
};

}  // namespace zozodi
