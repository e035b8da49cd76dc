/*
 * Ties CSettingsSubmenuEvent to CEvent and its event name.
 */
#include "zozodi/framework/CSettingsSubmenuEvent.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CSettingsSubmenuEvent, CEvent, "zozodi.event.settings.submenu")

}  // namespace zozodi
