#pragma once
// The GPS source screen, behind the main menu's "T_ID_GPS": a root of the
// screen's size with its title strip and button bar, and the
// location-provider frame in the band between them.
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CFrame.h"

namespace zozodi {

// Built once by the application's start-up with the screen rectangle and
// the shared background drawer.
CRefPtr<CRootFrame> createLocationManagerRoot(const CRectF& screen, const CRefPtr<CDrawer>& background);

}  // namespace zozodi
