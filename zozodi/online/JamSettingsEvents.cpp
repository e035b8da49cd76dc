#include "zozodi/online/JamSettingsEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CJamSettingsEvent, CEvent, "zozodi.event.settings.jams")
ZOZODI_REGISTER_CLASS(CJamSettingsUpdateEvent, CEvent, "zozodi.event.settings.jams.update")
ZOZODI_REGISTER_CLASS(CJamLightUpdateEvent, CEvent, "zozodi.event.settings.jams.light.update")

CJamSettingsUpdateEvent& CJamSettingsUpdateEvent::shared() {
    // The class record is made before the instance, so that it is gone only
    // after the instance has been disposed of through it at exit.
    classInfo();
    static const CRefPtr<CJamSettingsUpdateEvent> instance(new CJamSettingsUpdateEvent());
    return *instance;
}

}  // namespace zozodi
