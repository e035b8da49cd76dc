/*
 * Registers the emerging-menu event class so that it can be created by name.
 */
#include "zozodi/mapscreen/CEmergingMenuEvent.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CEmergingMenuEvent, CEvent, "zozodi.event.menu.emerging")

}  // namespace zozodi
