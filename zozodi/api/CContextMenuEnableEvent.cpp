/*
 * Registers the event class under its event name.
 */
#include "zozodi/api/CContextMenuEnableEvent.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CContextMenuEnableEvent, CEvent, "zozodi.event.contextmenuenable")

}  // namespace zozodi
