/*
 * Registers the class records of the connect event and of the two events that tell a page it is
 * shown or hidden.
 */
#include "zozodi/locationscreens/LocationProviderEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CLPInstallEvent, CEvent, "zozodi.event.LPInstall")
ZOZODI_REGISTER_CLASS(CLocationProviderActivateEvent, CEvent, "zozodi.event.LocationProviderActivate")
ZOZODI_REGISTER_CLASS(CLocationProviderDeactivateEvent, CEvent, "zozodi.event.LocationProviderDeactivate")

}  // namespace zozodi
