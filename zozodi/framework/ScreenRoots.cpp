/*
 * Registers each screen root class under its class key, with CRootFrame as its base, through one
 * registration macro per class.
 */
#include "zozodi/framework/ScreenRoots.h"

namespace zozodi {

// These key strings are what the application finds, enters and broadcasts to each screen by; a
// changed key no longer matches it.
ZOZODI_REGISTER_CLASS(CRouteRoot, CRootFrame, "zozodi.root.route")
ZOZODI_REGISTER_CLASS(CAddressSearchRoot, CRootFrame, "zozodi.root.address_search")
ZOZODI_REGISTER_CLASS(CBookmarksRoot, CRootFrame, "zozodi.root.bookmarks")
ZOZODI_REGISTER_CLASS(CLocationManagerRoot, CRootFrame, "zozodi.root.LocationManagerRoot")
ZOZODI_REGISTER_CLASS(CTripComputerRoot, CRootFrame, "zozodi.root.trip_computer")
ZOZODI_REGISTER_CLASS(CTrackerRoot, CRootFrame, "zozodi.root.tracker")
ZOZODI_REGISTER_CLASS(CQuitRoot, CRootFrame, "zozodi.root.quit")
ZOZODI_REGISTER_CLASS(CJamSettingsRoot, CRootFrame, "zozodi.root.jam_settings")

}  // namespace zozodi
