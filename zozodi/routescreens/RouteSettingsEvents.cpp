#include "zozodi/routescreens/RouteSettingsEvents.h"

#include "navcore/global_object.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CRouteSettingsEvent, CEvent, "zozodi.event.settings.route")
ZOZODI_REGISTER_CLASS(CRouteSettingsUpdateEvent, CEvent, "zozodi.event.settings.route.update")

// The class record is made before the instance, so that it is gone only
// after the instance has been disposed of through it at exit.
const CRefPtr<CEvent>& route_settings_update_event() {
    static navcore::Global_object<CRefPtr<CEvent>> instance(CRouteSettingsUpdateEvent::classInfo().name,
                                                            new CRouteSettingsUpdateEvent());
    return *instance;
}

namespace {
[[maybe_unused]] const bool s_updateEventBuilt = (route_settings_update_event(), true);
}  // namespace

}  // namespace zozodi
