/*
 * Registers each context-menu event class with the framework's class registry under its dotted
 * name. Every chosen-menu event is registered with CBaseCMEvent as its parent, matching the
 * inheritance in the header, so the names can be looked up and the events queried by class.
 */
#include "zozodi/routescreens/ContextMenuEvents.h"

namespace zozodi {

// The order of the base and the derived registrations follows the header's class order.
ZOZODI_REGISTER_CLASS(CInitCMEvent, CEvent, "zozodi.event.initcm")
ZOZODI_REGISTER_CLASS(CBaseCMEvent, CEvent, "zozodi.event.basecm")
ZOZODI_REGISTER_CLASS(CPointRouteGpsCMEvent, CBaseCMEvent, "zozodi.event.basecm.pointroutegps")
ZOZODI_REGISTER_CLASS(CPointNoRouteGpsCMEvent, CBaseCMEvent, "zozodi.event.basecm.pointnoroutegps")
ZOZODI_REGISTER_CLASS(CPointRouteNoGpsCMEvent, CBaseCMEvent, "zozodi.event.basecm.pointroutenogps")
ZOZODI_REGISTER_CLASS(CPointNoRouteNoGpsCMEvent, CBaseCMEvent, "zozodi.event.basecm.pointnoroutenogps")
ZOZODI_REGISTER_CLASS(CRoutePointCMEvent, CBaseCMEvent, "zozodi.event.basecm.routepoint")
ZOZODI_REGISTER_CLASS(CNoRouteNoGpsCMEvent, CBaseCMEvent, "zozodi.event.basecm.noroutenogps")
ZOZODI_REGISTER_CLASS(CNoRouteGpsCMEvent, CBaseCMEvent, "zozodi.event.basecm.noroutegps")
ZOZODI_REGISTER_CLASS(CRouteNoGpsCMEvent, CBaseCMEvent, "zozodi.event.basecm.routenogps")
ZOZODI_REGISTER_CLASS(CRouteGpsCMEvent, CBaseCMEvent, "zozodi.event.basecm.routegps")

}  // namespace zozodi
