#pragma once
// The two states of the map screen's machine and their drawers:
// navigation ("zozodi.state.frame.nav2d" with "zozodi.drawer.navmode2d"),
// where the map follows the vehicle, and browse
// ("zozodi.state.autoswitchbrose2d" with "zozodi.drawer.mapmode2d"), where
// the user moves the map.
//
// For now the navigation state only puts the map view where the active
// map was last seen: centred on its stored position at the scale and
// anchor of the view mode's settings, and asks for a render. It does that
// on entering, or at the first paint after it when the machine had no map
// drawer yet (a machine is started before its frame exists). The browse
// state and both drawers do nothing more yet.
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/mapscreen/CNavMode2DDrawer.h"

namespace zozodi {

class CNavcoreDrawer;

// "zozodi.drawer.mapmode2d"
class CMapMode2DDrawer : public CDrawer {
    ZOZODI_CLASS(CMapMode2DDrawer)
public:
    void draw(const CRectF&, CGraphContext&) override {}
};

// "zozodi.state.frame.nav2d"
class CNav2DState : public CFrameState {
    ZOZODI_CLASS(CNav2DState)
public:
    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
    void prepareFrameDrawer(CRefPtr<CDrawer>& drawer) override;

    // Centres the view on the active map's stored position at the view
    // mode's scale and anchor; a render follows while the map is still.
    static void applyViewSettings(CNavcoreDrawer& drawer);

private:
    bool m_bNoMapDrawerAtEnter = false;
};

// "zozodi.state.autoswitchbrose2d"
class CAutoSwitchBrowse2DState : public CFrameState {
    ZOZODI_CLASS(CAutoSwitchBrowse2DState)
public:
    void enter(CRefPtr<CEvent>&) override {}
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
};

}  // namespace zozodi
