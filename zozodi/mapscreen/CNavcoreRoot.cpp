#include "zozodi/mapscreen/CNavcoreRoot.h"

#include "navcore/store2/map_host.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/host/CMapProperties.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CNavcoreRoot, CRootFrame, "zozodi.root.navcore")
ZOZODI_REGISTER_CLASS(CNavcoreStandInDrawer, CSplashDrawer, "zozodi.drawer.navcore.standin")

CNavcoreRoot::CNavcoreRoot() { setDrawer(CRefPtr<CDrawer>(new CNavcoreStandInDrawer())); }

void CNavcoreStandInDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    const CString path = navcore::map_opened() ? active_map_settings()->m_Path.get() : CString();
    if (path != m_Path) {
        m_Path = path;
        setCaption(path.empty() ? CString() : CMapProperties(path).m_Name);
    }
    CSplashDrawer::draw(rect, gc);
}

}  // namespace zozodi
