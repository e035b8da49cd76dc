#include "zozodi/mapscreen/MapScreenStates.h"

#include "zozodi/host/CMapDataset.h"
#include "zozodi/mapscreen/CNavcoreDrawer.h"
#include "zozodi/mapscreen/NavViewSettings.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CNavMode2DDrawer, CDrawer, "zozodi.drawer.navmode2d")
ZOZODI_REGISTER_CLASS(CMapMode2DDrawer, CDrawer, "zozodi.drawer.mapmode2d")
ZOZODI_REGISTER_CLASS(CNav2DState, CFrameState, "zozodi.state.frame.nav2d")
ZOZODI_REGISTER_CLASS(CAutoSwitchBrowse2DState, CFrameState, "zozodi.state.autoswitchbrose2d")

void CNav2DState::applyViewSettings(CNavcoreDrawer& drawer) {
    CRenderThreadProc& view = drawer.view();
    NavViewSettings& settings = view.is3D() ? Nav3Dsettings() : Nav2Dsettings();
    const CPointF a = anchor(settings);
    view.setAnchor(a.x, a.y);
    navcore::Map_point centre = view.center();
    MapSettings* active = active_map_settings();
    if (active && (active->m_MapX.get() != MapSettings::kNoPosition || active->m_MapY.get() != MapSettings::kNoPosition))
        centre = {active->m_MapX.get(), active->m_MapY.get()};
    view.setView(centre, float(settings.m_Scale.get()), 0.0f, false);
    if (drawer.mapOpen() && !drawer.zooming() && !drawer.dragging()) drawer.requestRender(false);
}

void CNav2DState::enter(CRefPtr<CEvent>&) {
    CNavcoreDrawer* drawer = queryAs<CNavcoreDrawer>(getDrawer().get());
    m_bNoMapDrawerAtEnter = drawer == nullptr;
    if (drawer) applyViewSettings(*drawer);
}

void CNav2DState::prepareFrameDrawer(CRefPtr<CDrawer>& drawer) {
    if (!m_bNoMapDrawerAtEnter) return;
    if (CNavcoreDrawer* map = queryAs<CNavcoreDrawer>(drawer.get())) {
        m_bNoMapDrawerAtEnter = false;
        applyViewSettings(*map);
    }
}

}  // namespace zozodi
