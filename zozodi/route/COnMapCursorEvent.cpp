/*
 * Registers the map-cursor event class under its event name as a CEvent.
 */
#include "zozodi/route/COnMapCursorEvent.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(COnMapCursorEvent, CEvent, "zozodi.event.onmapcursor")

}  // namespace zozodi
