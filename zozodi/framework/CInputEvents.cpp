/*
 * Registers the four input event classes under their names, so that they can be created and
 * queried by class.
 */
#include "zozodi/framework/CInputEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CMouseEvent, CEvent, "zozodi.event.mouse")
ZOZODI_REGISTER_CLASS(CKeyboardEvent, CEvent, "zozodi.event.keyboard")
ZOZODI_REGISTER_CLASS(CMapZoomEvent, CEvent, "zozodi.event.mapzoom")
ZOZODI_REGISTER_CLASS(CJoystickEvent, CEvent, "zozodi.event.joystick")

}  // namespace zozodi
