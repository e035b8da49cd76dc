#pragma once
// The events of the route screen: its pages switch the route tab, the map
// state's mode and the ways of getting a new route point through them.
#include <cstdint>

#include "zozodi/framework/CEvent.h"
#include "zozodi/route/RoutePoint.h"

namespace zozodi {

#define ZOZODI_ROUTE_EVENT(Name)                      \
    class Name : public CEvent {                      \
        ZOZODI_CLASS(Name)                            \
    public:                                           \
        Name() { m_Flags |= flagStateMachine; }       \
    };

// Switch the route tab to the coordinate source list, the point list or
// its settings page.
ZOZODI_ROUTE_EVENT(CRouteTabSourceEvent)    // "zozodi.event.route.tab.source"
ZOZODI_ROUTE_EVENT(CRouteTabPlanEvent)      // "zozodi.event.route.tab.plan"
ZOZODI_ROUTE_EVENT(CRouteTabSettingsEvent)  // "zozodi.event.route.tab.settings"
// Coordinate entry asked for.
ZOZODI_ROUTE_EVENT(CRouteCoordinateEvent)   // "zozodi.event.route.coordinate"
// A point from the address search asked for.
ZOZODI_ROUTE_EVENT(CRouteSearchEvent)       // "zozodi.event.route.search"
// The add-point menu asked for.
ZOZODI_ROUTE_EVENT(CRouteAddPointEvent)     // "zozodi.event.route.addpoint"

#undef ZOZODI_ROUTE_EVENT

// "zozodi.event.route.tab.show": the route tab shown (1) or hidden (0).
class CRouteTabShowEvent : public CEvent {
    ZOZODI_CLASS(CRouteTabShowEvent)
public:
    explicit CRouteTabShowEvent(uint8_t show = 0) : m_Show(show) { m_Flags |= flagStateMachine; }
    uint8_t m_Show;
};

// "zozodi.event.route.showonmap": the map state with its mode.
class CRouteShowOnMapEvent : public CEvent {
    ZOZODI_CLASS(CRouteShowOnMapEvent)
public:
    enum Mode : int32_t { withCursor = 0, routePlan = 1, pickPoint = 2 };
    explicit CRouteShowOnMapEvent(int32_t mode = withCursor) : m_Mode(mode) { m_Flags |= flagStateMachine; }
    int32_t m_Mode;
};

// "zozodi.event.route.centering": centre the route screen's map on a point.
class CRouteCenteringEvent : public CEvent {
    ZOZODI_CLASS(CRouteCenteringEvent)
public:
    explicit CRouteCenteringEvent(RoutePoint point = {}) : m_Point(point) { m_Flags |= flagStateMachine; }
    RoutePoint m_Point;
};

// "zozodi.event.route.coordinate.new": a new route point; {0, 0} asks for
// the map cursor's point.
class CRouteCoordinateNewEvent : public CEvent {
    ZOZODI_CLASS(CRouteCoordinateNewEvent)
public:
    explicit CRouteCoordinateNewEvent(RoutePoint point = {}) : m_Point(point) { m_Flags |= flagStateMachine; }
    RoutePoint m_Point;
};

// "zozodi.event.route.mapview": a code of the map drawer's chain carried to
// the route screen's queue, so that the map state handles it on the thread
// that runs the screen.
class CRouteMapViewEvent : public CEvent {
    ZOZODI_CLASS(CRouteMapViewEvent)
public:
    CRouteMapViewEvent(const void* target = nullptr, int32_t code = 0) : m_Target(target), m_Code(code) {
        m_Flags |= flagStateMachine;
    }
    const void* m_Target;
    int32_t m_Code;
};

}  // namespace zozodi
