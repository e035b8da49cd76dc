/*
 * Registers the three animation and query event classes under their names and hands out single
 * shared scrolling and cursor-blinking events.
 */
#include "zozodi/framework/AnimationEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CScrollingEvent, CEvent, "zozodi.event.scrolling")
ZOZODI_REGISTER_CLASS(CCursorBlinkingEvent, CEvent, "zozodi.event.cursor.blinking")
ZOZODI_REGISTER_CLASS(CGetGeoPointEvent, CEvent, "zozodi.event.get_geo_point")

CRefPtr<CScrollingEvent> scrolling_event_instance() {
    CScrollingEvent::classInfo();  // outlives the instance
    // The function-local static is built once, on the first call; every caller gets the same
    // object and sees the others' field writes.
    static const CRefPtr<CScrollingEvent> instance(new CScrollingEvent());
    return instance;
}

CRefPtr<CCursorBlinkingEvent> cursor_blinking_event_instance() {
    CCursorBlinkingEvent::classInfo();
    static const CRefPtr<CCursorBlinkingEvent> instance(new CCursorBlinkingEvent());
    return instance;
}

}  // namespace zozodi
