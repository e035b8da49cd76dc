#pragma once
// "zozodi.map_properties.drawer": the properties page of one map.
#include <cstdint>

#include "zozodi/framework/CDrawer.h"
#include "zozodi/host/CMapProperties.h"

namespace zozodi {

class CMapPropertiesDrawer : public CDrawer {
    ZOZODI_CLASS(CMapPropertiesDrawer)
public:
    void draw(const CRectF& rect, CGraphContext& gc) override;

    void setSelectedMap(CMapProperties* map) { m_pSelectedMap = map; }
    CMapProperties* selectedMap() const { return m_pSelectedMap; }
    void setFirstRun(bool firstRun) { m_bFirstRun = firstRun ? 1 : 0; }
    bool firstRun() const { return m_bFirstRun != 0; }

private:
    CMapProperties* m_pSelectedMap = nullptr;
    uint8_t m_bFirstRun = 1;
};

}  // namespace zozodi
