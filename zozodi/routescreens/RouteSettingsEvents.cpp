#include "zozodi/routescreens/RouteSettingsEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CRouteSettingsEvent, CEvent, "zozodi.event.settings.route")
ZOZODI_REGISTER_CLASS(CRouteSettingsUpdateEvent, CEvent, "zozodi.event.settings.route.update")

}  // namespace zozodi
