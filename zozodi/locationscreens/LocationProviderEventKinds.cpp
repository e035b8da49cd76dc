/*
 * Registers the class records of the location-provider frame's start, stop, drop and page-choice
 * events under their event names.
 */
#include "zozodi/locationscreens/LocationProviderEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CLPStartEvent, CEvent, "zozodi.event.LPStart")
ZOZODI_REGISTER_CLASS(CLPStopEvent, CEvent, "zozodi.event.LPStop")
ZOZODI_REGISTER_CLASS(CLPUninstallEvent, CEvent, "zozodi.event.LPUninstall")
ZOZODI_REGISTER_CLASS(CLPSettingsEvent, CEvent, "zozodi.event.LPSettings")
ZOZODI_REGISTER_CLASS(CLPListEvent, CEvent, "zozodi.event.LPList")
ZOZODI_REGISTER_CLASS(CLPInfoEvent, CEvent, "zozodi.event.LPInfo")

}  // namespace zozodi
