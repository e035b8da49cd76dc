#pragma once
// The two states of the map screen's machine and their drawers:
// navigation ("zozodi.state.frame.nav2d" with "zozodi.drawer.navmode2d"),
// where the map follows the vehicle, and browse
// ("zozodi.state.autoswitchbrose2d" with "zozodi.drawer.mapmode2d"), where
// the user moves the map. Each has files of its own.
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/mapscreen/CAutoSwitchBrowse2DState.h"
#include "zozodi/mapscreen/CNav2DState.h"
#include "zozodi/mapscreen/CNavMode2DDrawer.h"
