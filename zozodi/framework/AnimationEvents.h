#pragma once
// Events screens use to animate and to query: the repeat of a held scroll
// button, the tick of a blinking marker, and the question for the map
// screen's current position.
#include <cstdint>

#include "zozodi/framework/CEvent.h"

namespace zozodi {

// "zozodi.event.scrolling": one shared instance; each poster overwrites the
// direction.
class CScrollingEvent : public CEvent {
    ZOZODI_CLASS(CScrollingEvent)
public:
    enum Direction : int32_t { backward = 0, forward = 1 };
    CScrollingEvent() { m_Flags |= flagStateMachine; }
    int32_t m_Direction = backward;
};

// "zozodi.event.cursor.blinking": one shared instance.
class CCursorBlinkingEvent : public CEvent {
    ZOZODI_CLASS(CCursorBlinkingEvent)
public:
    CCursorBlinkingEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.event.get_geo_point": the handler writes the position into the
// two values and clears the state-machine flag, so that no machine acts on
// the answered event.
class CGetGeoPointEvent : public CEvent {
    ZOZODI_CLASS(CGetGeoPointEvent)
public:
    CGetGeoPointEvent() { m_Flags |= flagStateMachine; }
    float m_Lat = 0;
    float m_Lon = 0;
};

// Made on first use and kept to exit.
CRefPtr<CScrollingEvent> scrolling_event_instance();
CRefPtr<CCursorBlinkingEvent> cursor_blinking_event_instance();

}  // namespace zozodi
