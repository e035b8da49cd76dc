#include "zozodi/framework/CEvent.h"

namespace zozodi {

ZOZODI_REGISTER_ABSTRACT_CLASS(CEvent, CObject, "zozodi.event")
ZOZODI_REGISTER_ABSTRACT_CLASS(CEventHandler, CObject, "zozodi.eventhandler")

}  // namespace zozodi
