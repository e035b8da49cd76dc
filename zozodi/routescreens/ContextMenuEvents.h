#pragma once
// The events of the context menus. The map screens send a cursor box
// ("zozodi.event.onmapcursor"); a menu machine turns it into one of the
// "zozodi.event.basecm" events, which carry the box and choose the menu.
#include <cstdint>

#include "zozodi/framework/CEvent.h"
#include "zozodi/route/CCursorBox.h"
#include "zozodi/route/COnMapCursorEvent.h"

namespace zozodi {

// "zozodi.event.initcm": back to the menu machine's state without a menu.
class CInitCMEvent : public CEvent {
    ZOZODI_CLASS(CInitCMEvent)
public:
    CInitCMEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.event.basecm": a menu chosen for a cursor box.
class CBaseCMEvent : public CEvent {
    ZOZODI_CLASS(CBaseCMEvent)
public:
    CBaseCMEvent() { m_Flags |= flagStateMachine; }
    CCursorBox m_Box;
};

#define ZOZODI_CM_EVENT(Name)      \
    class Name : public CBaseCMEvent { \
        ZOZODI_CLASS(Name)         \
    public:                        \
        Name() = default;          \
    };

// The map's menus: a place with or without a route, with or without a
// position fix.
ZOZODI_CM_EVENT(CPointRouteGpsCMEvent)       // "zozodi.event.basecm.pointroutegps"
ZOZODI_CM_EVENT(CPointNoRouteGpsCMEvent)     // "zozodi.event.basecm.pointnoroutegps"
ZOZODI_CM_EVENT(CPointRouteNoGpsCMEvent)     // "zozodi.event.basecm.pointroutenogps"
ZOZODI_CM_EVENT(CPointNoRouteNoGpsCMEvent)   // "zozodi.event.basecm.pointnoroutenogps"
// The routing menu of the search and bookmark screens.
ZOZODI_CM_EVENT(CNoRouteNoGpsCMEvent)        // "zozodi.event.basecm.noroutenogps"
ZOZODI_CM_EVENT(CNoRouteGpsCMEvent)          // "zozodi.event.basecm.noroutegps"
ZOZODI_CM_EVENT(CRouteNoGpsCMEvent)          // "zozodi.event.basecm.routenogps"
ZOZODI_CM_EVENT(CRouteGpsCMEvent)            // "zozodi.event.basecm.routegps"

#undef ZOZODI_CM_EVENT

// "zozodi.event.basecm.routepoint": the box covers via point m_Index.
class CRoutePointCMEvent : public CBaseCMEvent {
    ZOZODI_CLASS(CRoutePointCMEvent)
public:
    CRoutePointCMEvent() = default;
    int32_t m_Index = 0;
};

// A menu event of class `Event` carrying `box`.
template <class Event>
CRefPtr<CEvent> make_cm_event(const CCursorBox& box) {
    CRefPtr<Event> event(new Event());
    event->m_Box = box;
    return CRefPtr<CEvent>(event.get());
}

}  // namespace zozodi
