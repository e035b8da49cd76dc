/*
 * Registers the browse state and the 2D map-mode drawer, each with its base class and name.
 */
#include "zozodi/mapscreen/MapScreenStates.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CMapMode2DDrawer, CDrawer, "zozodi.drawer.mapmode2d")
ZOZODI_REGISTER_CLASS(CAutoSwitchBrowse2DState, CFrameState, "zozodi.state.autoswitchbrose2d")

}  // namespace zozodi
