/*
 * Registers the eleven route screen event classes declared in the header, each with CEvent as its
 * base and under its dotted name.
 */
#include "zozodi/routescreens/RouteScreenEvents.h"

namespace zozodi {

// These names match the ones in the header's comments; the two are kept equal by hand.
ZOZODI_REGISTER_CLASS(CRouteTabSourceEvent, CEvent, "zozodi.event.route.tab.source")
ZOZODI_REGISTER_CLASS(CRouteTabPlanEvent, CEvent, "zozodi.event.route.tab.plan")
ZOZODI_REGISTER_CLASS(CRouteTabSettingsEvent, CEvent, "zozodi.event.route.tab.settings")
ZOZODI_REGISTER_CLASS(CRouteTabShowEvent, CEvent, "zozodi.event.route.tab.show")
ZOZODI_REGISTER_CLASS(CRouteShowOnMapEvent, CEvent, "zozodi.event.route.showonmap")
ZOZODI_REGISTER_CLASS(CRouteCoordinateEvent, CEvent, "zozodi.event.route.coordinate")
ZOZODI_REGISTER_CLASS(CRouteSearchEvent, CEvent, "zozodi.event.route.search")
ZOZODI_REGISTER_CLASS(CRouteAddPointEvent, CEvent, "zozodi.event.route.addpoint")
ZOZODI_REGISTER_CLASS(CRouteCenteringEvent, CEvent, "zozodi.event.route.centering")
ZOZODI_REGISTER_CLASS(CRouteCoordinateNewEvent, CEvent, "zozodi.event.route.coordinate.new")
ZOZODI_REGISTER_CLASS(CRouteMapViewEvent, CEvent, "zozodi.event.route.mapview")

}  // namespace zozodi
