#pragma once
// The two states of the map screen's machine and their drawers:
// navigation ("zozodi.state.frame.nav2d" with "zozodi.drawer.navmode2d"),
// where the map follows the vehicle, and browse
// ("zozodi.state.autoswitchbrose2d" with "zozodi.drawer.mapmode2d"), where
// the user moves the map.
//
// The navigation state and its drawer have files of their own; the browse
// state and its drawer do nothing more yet.
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/mapscreen/CNav2DState.h"
#include "zozodi/mapscreen/CNavMode2DDrawer.h"

namespace zozodi {

// "zozodi.drawer.mapmode2d"
class CMapMode2DDrawer : public CDrawer {
    ZOZODI_CLASS(CMapMode2DDrawer)
public:
    void draw(const CRectF&, CGraphContext&) override {}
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
